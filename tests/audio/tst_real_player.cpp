// The Qt Multimedia player behind the audio player seam, on generated files:
// play, seek, pause and the end of a track, headless and without a sound server.
// Coaches bring WAV, MP3 and M4A; the compressed ones are made from the same
// WAV with ffmpeg, since each format has its own parser and seek path.

#include "tvn_audio_player.h"
#include "tvn_test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>

using namespace std::chrono_literals;

namespace {

// How far a paused seek may land from where it was asked, for every format.
constexpr auto kSeekTolerance = 50ms;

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

// Encodes `wav` into `target` with the given ffmpeg codec arguments; an empty
// string on success, else what went wrong.
QString encodeWithFfmpeg(const QString &ffmpeg, const QString &wav, const QStringList &codecArgs,
                         const QString &target) {
  QProcess proc;
  proc.setProcessChannelMode(QProcess::MergedChannels);
  proc.start(ffmpeg, QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", wav} + codecArgs +
                         QStringList{target});
  if (!proc.waitForFinished(60000)) return QStringLiteral("ffmpeg did not finish: %1").arg(proc.errorString());
  if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
    return QStringLiteral("ffmpeg failed (%1): %2").arg(proc.exitCode()).arg(QString::fromLocal8Bit(proc.readAll()));
  return {};
}

}  // namespace

class RealPlayerTest : public QObject {
  Q_OBJECT

  // A 20 s tone in the current row's format; empty (and the row skipped or
  // failed) when it cannot be made.
  QString rowTone(const QTemporaryDir &dir) {
    QFETCH(QString, suffix);
    QFETCH(QStringList, codecArgs);
    const QString wav = writeSineWav(dir.filePath("tone.wav"), 20);
    if (codecArgs.isEmpty()) return wav;
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty()) {
      QTest::qSkip("ffmpeg is not installed; it makes the compressed files (scripts/install-deps.sh)", __FILE__,
                   __LINE__);
      return {};
    }
    const QString encoded = dir.filePath("tone." + suffix);
    const QString error = encodeWithFfmpeg(ffmpeg, wav, codecArgs, encoded);
    if (!error.isEmpty()) {
      QTest::qFail(qPrintable(error), __FILE__, __LINE__);
      return {};
    }
    return encoded;
  }

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  void playsSeeksPausesAndEndsOnce_data() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("codecArgs");  // empty: play the WAV itself
    QTest::newRow("wav") << "wav" << QStringList{};
    QTest::newRow("mp3") << "mp3" << QStringList{"-c:a", "libmp3lame", "-b:a", "128k"};
    QTest::newRow("m4a") << "m4a" << QStringList{"-c:a", "aac", "-b:a", "128k"};
  }

  void playsSeeksPausesAndEndsOnce() {
    QFETCH(QString, suffix);
    QTemporaryDir dir;
    const QString file = rowTone(dir);
    if (file.isEmpty()) return;

    auto player = tvn::audio::makeQtAudioPlayer();
    player->setStopAtEnd();
    QSignalSpy completions(player.get(), &TvnAudioPlayer::completed);
    player->setSource(file);
    player->setVolume(0.2);
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(player->state(), TvnAudioPlayer::State::Playing, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(player->position() > 200ms, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(player->duration() > 19s, 5000);

    // A seek while paused lands where asked and pause holds it. Until the
    // pipeline has prerolled at the new place, Qt answers with the position it
    // was asked for, so the landing is read after pause has held a while: that
    // one comes from the sink. It is logged on a pass too, per format.
    player->pause();
    QTRY_COMPARE(player->state(), TvnAudioPlayer::State::Paused);
    const auto target = 12345ms;
    player->seek(target);
    QTRY_VERIFY_WITH_TIMEOUT(std::chrono::abs(player->position() - target) <= kSeekTolerance, 3000);
    const auto held = player->position();
    QTest::qWait(400);  // a paused position must hold over time; nothing marks that it does
    const auto landed = player->position();
    const auto off = std::chrono::duration_cast<std::chrono::milliseconds>(landed - target).count();
    qInfo("%s: seek to %lld ms landed at %lld ms (%+lld ms)", qPrintable(suffix),
          static_cast<long long>(target.count()), static_cast<long long>(landed.count() / 1000),
          static_cast<long long>(off));
    QVERIFY2(std::chrono::abs(landed - target) <= kSeekTolerance,
             qPrintable(QStringLiteral("%1 seek landed %2 ms off, allowed %3 ms")
                            .arg(suffix)
                            .arg(off)
                            .arg(std::chrono::milliseconds(kSeekTolerance).count())));
    QVERIFY(std::chrono::abs(landed - held) <= 20ms);

    // The end of the track is reported once.
    player->seek(19500ms);
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(completions.count(), 1, 8000);
    QTest::qWait(500);  // a second report that must not come has no event to wait for
    QCOMPARE(completions.count(), 1);
    QVERIFY(player->state() != TvnAudioPlayer::State::Playing);
    player->dispose();
  }

  // A seek and a play asked for at once after the source was set, while the
  // backend still opens the file (a coach's first cut): the sound starts at
  // the seek, and no report ever shows the track's beginning.
  void seekAndPlayWhileOpening() {
    QTemporaryDir dir;
    const QString file = rowTone(dir);
    if (file.isEmpty()) return;

    auto player = tvn::audio::makeQtAudioPlayer();
    QList<std::chrono::microseconds> reports;
    connect(player.get(), &TvnAudioPlayer::positionChanged, this,
            [&reports](std::chrono::microseconds p) { reports << p; });
    player->setStopAtEnd();
    player->setSource(file);
    QVERIFY(player->sourceLoading());
    player->seek(5s);
    player->setVolume(0.2);
    player->play();
    QCOMPARE(player->position(), 5s);
    QTRY_VERIFY_WITH_TIMEOUT(player->position() > 5500ms, 8000);
    QVERIFY(player->state() == TvnAudioPlayer::State::Playing);
    QVERIFY(!reports.isEmpty());
    QStringList seen;
    for (const auto &p : reports) seen << QString::number(p.count() / 1000);
    QVERIFY2(std::chrono::abs(reports.first() - 5s) <= kSeekTolerance, qPrintable("reports: " + seen.join(' ')));
    for (const auto &p : reports) QVERIFY2(p >= 5s - kSeekTolerance, qPrintable("reports: " + seen.join(' ')));
    QVERIFY(player->sourceError().isEmpty());
    player->dispose();
  }
  void seekAndPlayWhileOpening_data() { playsSeeksPausesAndEndsOnce_data(); }

  // A file the backend cannot open says why; held commands are dropped, and
  // the same path opens once a real file lies there.
  void unreadableFileSaysWhy() {
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.wav");
    QFile broken(path);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("RIFF-not-really-audio");
    broken.close();

    auto player = tvn::audio::makeQtAudioPlayer();
    player->setSource(path);
    player->play();
    const QString error = tvn::test::waitFor(tvn::audio::waitForSource(player.get()));
    QVERIFY2(!error.isEmpty(), "a broken file opened");
    QVERIFY(!player->sourceLoading());
    QVERIFY(player->state() != TvnAudioPlayer::State::Playing);

    writeSineWav(path, 2);
    player->setSource(path);
    QCOMPARE(tvn::test::waitFor(tvn::audio::waitForSource(player.get())), QString());
    QVERIFY(player->duration() > 1500ms);
    player->dispose();
  }
};

QObject *makeRealPlayerTest() { return new RealPlayerTest; }
#include "tst_real_player.moc"
