// The Qt Multimedia player behind the audio player seam, on generated files:
// play, seek, pause and the end of a track, headless and without a sound server.

#include "tvn_audio_player.h"
#include "tvn_test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>

using namespace std::chrono_literals;

namespace {

// 16-bit mono PCM sine, `seconds` long.
QString writeSineWav(const QString &path, int seconds) {
  const int rate = 44100;
  const qint32 frames = rate * seconds;
  QByteArray data;
  data.resize(frames * 2);
  for (qint32 i = 0; i < frames; ++i) {
    const qint16 v = qint16(std::lround(8000.0 * std::sin(2 * M_PI * 440.0 * i / rate)));
    qToLittleEndian(v, data.data() + 2 * i);
  }
  QByteArray header;
  auto u32 = [&header](quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    header.append(b, 4);
  };
  auto u16 = [&header](quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    header.append(b, 2);
  };
  header.append("RIFF");
  u32(36 + quint32(data.size()));
  header.append("WAVEfmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  header.append("data");
  u32(quint32(data.size()));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(header + data);
  return path;
}

}  // namespace

class RealPlayerTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  void playsSeeksPausesAndEndsOnce() {
    QTemporaryDir dir;
    const QString file = writeSineWav(dir.filePath("tone.wav"), 20);
    auto player = tvn::audio::makeQtAudioPlayer();
    player->setStopAtEnd();
    QSignalSpy completions(player.get(), &TvnAudioPlayer::completed);
    player->setSource(file);
    player->setVolume(0.2);
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(player->state(), TvnAudioPlayer::State::Playing, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(player->position() > 200ms, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(player->duration() > 19s, 5000);

    // A seek while paused lands where asked (tolerance 50 ms) and pause holds it.
    player->pause();
    QTRY_COMPARE(player->state(), TvnAudioPlayer::State::Paused);
    player->seek(12345ms);
    QTRY_VERIFY_WITH_TIMEOUT(std::chrono::abs(player->position() - 12345ms) <= 50ms, 3000);
    const auto held = player->position();
    qInfo("seek to 12345 ms landed at %lld ms", static_cast<long long>(held.count() / 1000));
    QTest::qWait(400);
    QVERIFY(std::chrono::abs(player->position() - held) <= 20ms);

    // The end of the track is reported once.
    player->seek(19500ms);
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(completions.count(), 1, 8000);
    QTest::qWait(500);
    QCOMPARE(completions.count(), 1);
    QVERIFY(player->state() != TvnAudioPlayer::State::Playing);
    player->dispose();
  }
};

QObject *makeRealPlayerTest() { return new RealPlayerTest; }
#include "tst_real_player.moc"
