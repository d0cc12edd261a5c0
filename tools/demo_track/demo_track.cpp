/*
 * Synthesizes the song sample by sample and writes it as one WAV file. Each sample is computed
 * from its time alone, apart from the hi-hat noise, which comes from a generator that moves on
 * once per frame. The section gain scales the mix before it is limited and stored. The samples are
 * built before the header, because two header fields need their byte count.
 */
#include "demo_track.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <cmath>
#include <cstdint>
#include <random>

namespace tvn::demo {

namespace {
// Loudness of the section that holds `t` seconds, 0..1.
double sectionGain(double t, double length) {
  // The position is relative, so the sections stretch with the song: at 180 s the intro ends at
  // 10.8 s and the first drop starts at 54 s.
  const double phase = t / length;
  if (phase < 0.06) return 0.18 + phase / 0.06 * 0.2;  // quiet intro
  if (phase < 0.25) return 0.75;
  if (phase < 0.30) return 0.45 + (phase - 0.25) / 0.05 * 0.5;  // build
  if (phase < 0.50) return 1.0;                                 // drop
  if (phase < 0.56) return 0.28;                                // break
  if (phase < 0.80) return 0.9;
  if (phase < 0.93) return 1.0;
  return std::max(0.0, 1.0 - (phase - 0.93) / 0.07);  // outro
}
}  // namespace

bool writeDemoTrack(const QString &path, double seconds, int sampleRate) {
  const auto frames = std::int64_t(std::llround(seconds * sampleRate));
  QByteArray data(qsizetype(frames * 2), Qt::Uninitialized);
  // The fixed seed makes repeated runs of one build produce the same hiss, so renders stay
  // comparable.
  std::mt19937 noise(20261216);
  std::uniform_real_distribution<double> white(-1.0, 1.0);
  const double beat = 60.0 / 128.0;
  const double bassNotes[] = {55.0, 55.0, 65.41, 49.0};
  for (std::int64_t i = 0; i < frames; ++i) {
    const double t = double(i) / sampleRate;
    const double inBeat = std::fmod(t, beat);
    const auto beatIndex = std::int64_t(t / beat);
    // Kick: a falling sine with a fast decay.
    const double kick = std::sin(2 * M_PI * (50 + 90 * std::exp(-inBeat * 30)) * inBeat) * std::exp(-inBeat * 9);
    // Hi-hat on the off-beat.
    const double off = std::fmod(t + beat / 2, beat);
    // `off` is zero half a beat after the kick, about 0.234 s into a beat of 0.469 s, so the noise
    // burst peaks there.
    const double hat = white(noise) * std::exp(-off * 60) * 0.35;
    // Bass: one note per bar of four beats.
    const double note = bassNotes[(beatIndex / 4) % 4];
    const double bass = std::sin(2 * M_PI * note * t) * 0.35 * (0.6 + 0.4 * std::exp(-inBeat * 4));
    // A chord pad that swells with the sections.
    const double pad = (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 277.18 * t) + std::sin(2 * M_PI * 329.63 * t)) * 0.06;
    const double gain = sectionGain(t, seconds);
    // tanh bends loud sums smoothly into -1..1. With the factor 0.9 the result stays within about
    // 29490 of 32767, so the 16-bit cast cannot overflow.
    const double sample = std::tanh((kick * 0.9 + hat + bass + pad) * gain * 1.1) * 0.9;
    qToLittleEndian(std::int16_t(std::lround(sample * 32767)), data.data() + 2 * i);
  }
  QByteArray header("RIFF");
  auto u32 = [&header](quint32 v) {
    char bytes[4];
    qToLittleEndian(v, bytes);
    header.append(bytes, 4);
  };
  auto u16 = [&header](quint16 v) {
    char bytes[2];
    qToLittleEndian(v, bytes);
    header.append(bytes, 2);
  };
  // The RIFF size leaves out its own first 8 bytes: 44 header bytes minus 8 is 36, plus the
  // samples.
  u32(36 + quint32(data.size()));
  header.append("WAVEfmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(quint32(sampleRate));
  // Bytes per second: one channel of two bytes per sample, 44100 at the default rate.
  u32(quint32(sampleRate * 2));
  u16(2);
  u16(16);
  header.append("data");
  u32(quint32(data.size()));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(header);
  file.write(data);
  // QSaveFile remembers a failed write, so commit() reports errors of both writes above and
  // replaces the target only when they succeeded.
  return file.commit();
}

}  // namespace tvn::demo
