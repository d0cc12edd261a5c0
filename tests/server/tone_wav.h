/*
 * Computes a 440 Hz sine in memory, then writes it behind a 44-byte RIFF header, creating the
 * folder first.
 */
#pragma once
// A generated WAV file for the tests that start the real program.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cmath>

// A mono 16-bit WAV tone of `seconds`.
inline void writeToneWav(const QString &path, int seconds) {
  const int rate = 22050;
  QByteArray data(rate * seconds * 2, Qt::Uninitialized);
  for (int i = 0; i < rate * seconds; ++i) {
    const qint16 v = qint16(std::lround(5000.0 * std::sin(2 * M_PI * 440.0 * i / rate)));
    // Low byte first, as WAV requires, whatever the machine's own byte order.
    data[2 * i] = char(v & 0xff);
    data[2 * i + 1] = char((v >> 8) & 0xff);
  }
  QByteArray head("RIFF");
  auto u32 = [&head](quint32 v) { for (int k = 0; k < 4; ++k) head.append(char((v >> (8 * k)) & 0xff)); };
  auto u16 = [&head](quint16 v) { for (int k = 0; k < 2; ++k) head.append(char((v >> (8 * k)) & 0xff)); };
  // Counts all that follows this field: 36 header bytes plus the samples, so 40 seconds give
  // 1764000 + 36 = 1764036.
  u32(36 + quint32(data.size()));
  head.append("WAVEfmt ");
  u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
  head.append("data");
  u32(quint32(data.size()));
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(head + data);
}
