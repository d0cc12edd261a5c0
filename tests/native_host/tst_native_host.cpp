// The host program: its window placement, the method channels it answers and
// the native audio analysis behind "tvn/native_audio". Every audio file is made
// here: WAV bytes written directly, compressed formats through FFmpeg's encoders.

#include "main_window.h"
#include "native_audio_analysis.h"
#include "native_audio_channel.h"
#include "tvn_method_channel.h"
#include "tvn_test_support.h"
#include "audio_files.h"

#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent>
#include <cmath>
#include <functional>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

using tvn::test::Signal;
using tvn::test::encodeAudio;
using tvn::test::writeWav;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A tone whose loudness follows a few steps and ramps, so a waveform has a shape.
Signal envelopeTone(int rate, double hz) {
  // The channel is ignored, so all channels carry the same samples.
  return [rate, hz](std::int64_t f, int) {
    const double t = double(f) / rate;
    // Steps of 0.2 and 0.9 for half a second each, a ramp from 0.9 down to 0.3, a near silence of
    // 0.05 up to 2 s, then 0.6. The peak of 0.9 is what the analysis scales to 1.
    const double envelope = t < 0.5 ? 0.2 : t < 1.0 ? 0.9 : t < 1.5 ? 0.9 - (t - 1.0) * 1.2 : t < 2.0 ? 0.05 : 0.6;
    return envelope * std::sin(2.0 * kPi * hz * t);
  };
}

// The reply in typed form. The spectrum holds one byte per band, frame after frame, so band b of
// frame n is at n * bandCount + b.
struct Analysis {
  QList<double> waveform;
  QByteArray spectrum;
  int bandCount = 0;
  int intervalMs = 0;
};

// Installs the handler before each call, so no test depends on another having run first. An error
// reply leaves waitFor as an exception, while an empty success returns an invalid QVariant.
QVariant callGetWaveform(const QVariant &arguments) {
  tvn::host::installNativeAudioChannel();
  return tvn::test::waitFor(TvnMethodChannels::instance().invokeMethod("tvn/native_audio", "getWaveform", arguments));
}

// Keys missing from the reply turn into empty lists and zeros, so a test has to check sizes before
// it relies on the values.
Analysis toAnalysis(const QVariant &reply) {
  const QVariantMap map = reply.toMap();
  Analysis a;
  for (const QVariant &v : map.value("waveform").toList()) a.waveform.append(v.toDouble());
  a.spectrum = map.value("spectrum").toByteArray();
  a.bandCount = map.value("spectrumBandCount").toInt();
  a.intervalMs = map.value("spectrumIntervalMs").toInt();
  return a;
}

Analysis analyse(const QString &path, int sampleCount = 8192) {
  return toAnalysis(callGetWaveform(QVariantMap{{"path", path}, {"sampleCount", sampleCount}, {"requestId", "t"}}));
}

// Pearson correlation: 1 means the same shape whatever the scale or offset. Both lists need the
// same length. A constant list has no variance and gives 0, so a flat waveform fails the
// similarity checks instead of producing a NaN.
double correlation(const QList<double> &a, const QList<double> &b) {
  const qsizetype n = a.size();
  double ma = 0, mb = 0;
  for (qsizetype i = 0; i < n; ++i) ma += a[i], mb += b[i];
  ma /= double(n), mb /= double(n);
  double sab = 0, saa = 0, sbb = 0;
  for (qsizetype i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

// The largest difference between the loudest values of each of `blocks` equal parts.
double blockPeakDifference(const QList<double> &a, const QList<double> &b, int blocks) {
  // Comparing block peaks hides shifts of a few slots, except near a block's edge. 8192 values in
  // 64 blocks give 128 per block; a remainder at the end would be ignored, and fewer values than
  // blocks would leave nothing to take a maximum of.
  double worst = 0;
  const qsizetype per = a.size() / blocks;
  for (int k = 0; k < blocks; ++k) {
    const auto pa = *std::max_element(a.begin() + k * per, a.begin() + (k + 1) * per);
    const auto pb = *std::max_element(b.begin() + k * per, b.begin() + (k + 1) * per);
    worst = std::max(worst, std::fabs(pa - pb));
  }
  return worst;
}

double meanAbsDifference(const QList<double> &a, const QList<double> &b) {
  double sum = 0;
  for (qsizetype i = 0; i < a.size(); ++i) sum += std::fabs(a[i] - b[i]);
  return sum / double(a.size());
}

}  // namespace

// All tests write into one temporary directory, which is removed with the test object. Data rows
// reuse file names, so each row writes its file before analysing it.
class NativeHostTest : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;
  QString file(const QString &name) const { return m_dir.filePath(name); }

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  void unknownMethodsAreNotImplemented() {
    // With the handler in place the exception can come only from the unknown method, not from a
    // channel that nobody answers.
    tvn::host::installNativeAudioChannel();
    QVERIFY_THROWS_EXCEPTION(TvnMissingPluginException,
                             tvn::test::waitFor(TvnMethodChannels::instance().invokeMethod(
                                 "tvn/native_audio", "getSomethingElse", QVariantMap{{"path", "/x"}})));
  }

  void badArgumentsGetAnEmptySuccess_data() {
    QTest::addColumn<QVariant>("arguments");
    // The path does not exist on purpose: a request that got as far as the analysis would answer
    // with an error. An empty success therefore shows that the arguments were turned down first.
    const QString path = "/does/not/matter.wav";
    QTest::newRow("not a map") << QVariant(QVariantList{path, 8192});
    QTest::newRow("no arguments") << QVariant();
    QTest::newRow("path missing") << QVariant(QVariantMap{{"sampleCount", 8192}});
    QTest::newRow("path empty") << QVariant(QVariantMap{{"path", ""}, {"sampleCount", 8192}});
    QTest::newRow("path not text") << QVariant(QVariantMap{{"path", 12}, {"sampleCount", 8192}});
    QTest::newRow("count missing") << QVariant(QVariantMap{{"path", path}});
    QTest::newRow("count zero") << QVariant(QVariantMap{{"path", path}, {"sampleCount", 0}});
    QTest::newRow("count negative") << QVariant(QVariantMap{{"path", path}, {"sampleCount", -5}});
    // A floating 8192.0 is refused although its value is whole; the count has to arrive as an
    // integer.
    QTest::newRow("count floating") << QVariant(QVariantMap{{"path", path}, {"sampleCount", 8192.0}});
    QTest::newRow("count text") << QVariant(QVariantMap{{"path", path}, {"sampleCount", "8192"}});
  }
  void badArgumentsGetAnEmptySuccess() {
    QFETCH(QVariant, arguments);
    const QVariant reply = callGetWaveform(arguments);
    QVERIFY(!reply.isValid());
  }

  void unreadableFilesAnswerTheAnalysisError_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "missing.wav" << QByteArray() << "No such file or directory";
    // The empty expected message means that the text is not compared, just required to be there.
    QTest::newRow("not audio") << "text.mp3" << QByteArray("just some words, no audio here\n").repeated(40) << "";
    // A name that FFmpeg would otherwise take for a network protocol is read as a local file.
    QTest::newRow("protocol-like name") << "http://127.0.0.1:9/song.mp3" << QByteArray() << "No such file or directory";
  }
  void unreadableFilesAnswerTheAnalysisError() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    // The protocol-like name must reach the analysis unchanged. Placed under the temporary
    // directory it would begin with a plain path and no longer look like a protocol.
    QString path = name.contains(':') ? name : file(name);
    // Rows without content create no file, which is what makes them missing.
    if (!content.isEmpty()) {
      QFile out(path);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(content);
    }
    try {
      analyse(path);
      // Reached when no exception came; without it a successful analysis would pass unnoticed.
      QFAIL("an unreadable file must give the error reply");
    } catch (const TvnPlatformException &e) {
      QCOMPARE(e.code, QStringLiteral("audio_analysis_failed"));
      QVERIFY(!e.message.isEmpty());
      if (!message.isEmpty()) QCOMPARE(e.message, message);
      QVERIFY(!e.details.isValid());
    }
  }

  // Channels are mixed to mono before the peak: the same signal in one or two
  // channels gives one waveform, opposite phases cancel.
  void channelsAreMixedBeforeThePeak() {
    // The file variants share one tone, so a difference between their results can come only from
    // the channel handling.
    const int rate = 44100;
    const auto tone = envelopeTone(rate, 440);
    writeWav(file("mono.wav"), rate, 1, rate * 3, tone);
    writeWav(file("stereo.wav"), rate, 2, rate * 3, tone);
    writeWav(file("opposite.wav"), rate, 2, rate * 3,
             [&](std::int64_t f, int c) { return c == 0 ? tone(f, 0) : -tone(f, 0); });
    writeWav(file("silent.wav"), rate, 2, rate * 3, [](std::int64_t, int) { return 0.0; });

    // Four channels in the quad layout (not the default layout of four channels):
    // mixed as they are, never remixed to another layout on the way.
    const AVChannelLayout quad = AV_CHANNEL_LAYOUT_QUAD;
    // The bit rate is 0 because PCM has a fixed one, given by rate, channels and sample size.
    const QString made = encodeAudio(file("quad.wav"), "wav", "pcm_s16le", rate, 4, 0, rate * 3, tone, &quad);
    QVERIFY2(made.isEmpty(), qPrintable(made));

    const Analysis mono = analyse(file("mono.wav"));
    const Analysis stereo = analyse(file("stereo.wav"));
    const Analysis fourChannels = analyse(file("quad.wav"));
    QCOMPARE(mono.waveform.size(), 8192);
    QCOMPARE(mono.bandCount, 18);
    QCOMPARE(mono.intervalMs, 50);
    // Exact equality is right here: the mean of two or four equal samples is that sample, so no
    // tolerance is needed.
    QCOMPARE(stereo.waveform, mono.waveform);
    QCOMPARE(stereo.spectrum, mono.spectrum);
    QCOMPARE(fourChannels.waveform, mono.waveform);
    QCOMPARE(fourChannels.spectrum, mono.spectrum);
    // The waveform is scaled so that its loudest slot is 1, although the tone peaks at 0.9.
    QCOMPARE(*std::max_element(mono.waveform.begin(), mono.waveform.end()), 1.0);
    QVERIFY(std::all_of(mono.waveform.begin(), mono.waveform.end(), [](double v) { return v >= 0 && v <= 1; }));
    QVERIFY(mono.spectrum.count('\0') < mono.spectrum.size());
    // The quiet first half second peaks near 0.2 / 0.9 of the loudest stretch.
    QVERIFY(std::fabs(mono.waveform[600] - 0.2 / 0.9) < 0.01);

    for (const QString name : {"opposite.wav", "silent.wav"}) {
      const Analysis quiet = analyse(file(name));
      // The peak is 0 here, so scaling to the loudest slot has to leave zeros and must not divide
      // by it.
      QCOMPARE(quiet.waveform, QList<double>(8192, 0.0));
      // Silence still yields its frames: 3 s at 20 per second, with 18 bytes of 0 each.
      QCOMPARE(quiet.spectrum.size(), 60 * 18);
      QCOMPARE(quiet.spectrum.count('\0'), quiet.spectrum.size());
    }
  }

  // 1000 frames in 8192 slots: frame n lands in slot floor(8192 n / 1000); the
  // others stay 0, and the file is too short for a spectrum frame.
  void shortFileFillsOnlyItsSlots() {
    writeWav(file("short.wav"), 44100, 1, 1000, [](std::int64_t, int) { return 0.5; });
    const Analysis a = analyse(file("short.wav"));
    QCOMPARE(a.waveform.size(), 8192);
    QList<double> expected(8192, 0.0);
    // Frame 1 goes to slot 8, frame 2 to 16 and frame 999 to 8183. The constant 0.5 is the loudest
    // value, so it is scaled to 1.
    for (int n = 0; n < 1000; ++n) expected[8192 * n / 1000] = 1.0;
    QCOMPARE(a.waveform, expected);
    QVERIFY(a.spectrum.isEmpty());
    QCOMPARE(a.bandCount, 18);
  }

  // One frame every 50 ms worth of whole samples, the first once the window of
  // 1024 samples is full; never padded to the duration.
  void spectrumFramesFollowTheHop_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("expectedSpectrumFrames");
    QTest::newRow("10 s at 44.1 kHz") << 44100 << 441000 << 200;  // hop 2205
    QTest::newRow("10 s at 48 kHz") << 48000 << 480000 << 200;    // hop 2400
    QTest::newRow("1 s at 22.05 kHz") << 22050 << 22050 << 20;    // hop 1102 (1102.5 rounded down)
    QTest::newRow("1 s at 8 kHz") << 8000 << 8000 << 18;          // hop 400: at 1024, 1424, ..., 7824
    // One sample short of the first full window, so there is no frame at all.
    QTest::newRow("1023 frames") << 8000 << 1023 << 0;
  }
  void spectrumFramesFollowTheHop() {
    QFETCH(int, rate);
    QFETCH(int, frames);
    QFETCH(int, expectedSpectrumFrames);
    writeWav(file("hop.wav"), rate, 1, frames,
             [rate](std::int64_t f, int) { return 0.3 * std::sin(2 * kPi * 500 * double(f) / rate); });
    // The sample count sets the waveform slots, not the spectrum, so a small one will do.
    const Analysis a = analyse(file("hop.wav"), 100);
    // From 1024 samples on, the number of frames is 1 + (frames - 1024) / hop, rounded down. At 8
    // kHz that is 1 + 6976 / 400, so 18.
    QCOMPARE(a.spectrum.size(), expectedSpectrumFrames * 18);
  }

  void bandEdgesAt44100() {
    // First and last bin of each band, 40 Hz to 16 kHz.
    const int first[18] = {1, 1, 1, 2, 3, 4, 6, 9, 13, 18, 25, 36, 50, 70, 98, 136, 190, 266};
    // A bin is 44100 / 1024, about 43 Hz wide. The edges grow by an equal factor from band to band
    // and are rounded down to a bin: band 9 starts at 800 Hz, bin 18.6, and ends at 1116 Hz, bin
    // 25.9, which gives 18 and 25. Neighbours share the bin at their border, and the first band
    // starts at bin 1 because 40 Hz would fall into bin 0, the constant part.
    const int last[18] = {1, 1, 2, 3, 4, 6, 9, 13, 18, 25, 36, 50, 70, 98, 136, 190, 266, 371};
    const auto bands = tvn::host::spectrumBands(44100);
    for (int b = 0; b < 18; ++b) {
      QCOMPARE(bands[b].firstBin, first[b]);
      QCOMPARE(bands[b].lastBin, last[b]);
    }
    QCOMPARE(tvn::host::spectrumHop(44100), 2205);
    QCOMPARE(tvn::host::spectrumHop(48000), 2400);
  }

  void bandLevelsMapToBytes_data() {
    QTest::addColumn<double>("level");
    QTest::addColumn<int>("byte");
    QTest::newRow("nothing") << 0.0 << 0;
    // This level is -120 dB, far below the -66 dB where the scale begins. A level of 0 has no
    // logarithm, so it needs a lower bound to end up at 0 as well.
    QTest::newRow("at the floor") << 0.000001 << 0;
    QTest::newRow("-66 dB") << std::pow(10.0, -66.0 / 20) << 0;
    // The scale is y = (dB + 66) / 54, and the byte is y * 255 rounded down. At -39 dB that is 27
    // / 54 = 0.5, so 127.5 becomes 127.
    QTest::newRow("-39 dB") << std::pow(10.0, -39.0 / 20) << 127;  // y = 0.5
    // Here y is 0.959 and 0.959 * 255 = 244.5, so the plain formula already gives 244. At -12 dB y
    // would be 1 and the byte 255; the cap holds it at 244.
    QTest::newRow("just below the cap") << std::pow(10.0, (0.959 * 54 - 66) / 20) << 244;
    QTest::newRow("-12 dB") << std::pow(10.0, -12.0 / 20) << 244;
    QTest::newRow("full scale") << 1.0 << 244;
    QTest::newRow("above full scale") << 40.0 << 244;
  }
  void bandLevelsMapToBytes() {
    QFETCH(double, level);
    QFETCH(int, byte);
    QCOMPARE(int(tvn::host::spectrumByte(level)), byte);
  }

  // A full-scale 1 kHz sine lies in band 9 (bins 18-25 at 44.1 kHz): that band
  // reaches the cap of 244 and no byte goes above it.
  void fullScaleSineTopsOutAt244() {
    writeWav(file("sine.wav"), 44100, 2, 44100,
             [](std::int64_t f, int) { return std::sin(2 * kPi * 1000 * double(f) / 44100); });
    const Analysis a = analyse(file("sine.wav"));
    QCOMPARE(a.spectrum.size(), 20 * 18);
    for (int frame = 0; frame < 20; ++frame) {
      for (int b = 0; b < 18; ++b) {
        // QByteArray holds char, which is signed on common platforms: without the cast 244 would
        // read as -12 and pass the upper limit unnoticed.
        const int byte = quint8(a.spectrum[frame * 18 + b]);
        QVERIFY2(byte <= 244, qPrintable(QStringLiteral("frame %1 band %2: %3").arg(frame).arg(b).arg(byte)));
        if (b == 9) QCOMPARE(byte, 244);
        // The outermost bands are far from 1 kHz and must stay below the cap, so a spectrum that
        // is saturated throughout fails.
        if (b == 0 || b == 17) QVERIFY(byte < 244);
      }
    }
  }

  // Every extension of the audio set decodes, and each gives the shape of the
  // signal it was made from.
  void everyAudioFormatDecodes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("muxer");
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<int>("rate");
    QTest::newRow("mp3") << "song.mp3"
                         << "mp3"
                         << "libmp3lame" << 44100;
    QTest::newRow("mpeg") << "song.mpeg"
                          << "mpeg"
                          << "mp2" << 44100;
    QTest::newRow("mpg") << "song.mpg"
                         << "mpeg"
                         << "mp2" << 48000;
    QTest::newRow("wav") << "song.wav"
                         << "wav"
                         << "pcm_s16le" << 44100;
    QTest::newRow("wav, 32-bit float") << "float.wav"
                                       << "wav"
                                       << "pcm_f32le" << 44100;
    QTest::newRow("m4a") << "song.m4a"
                         << "ipod"
                         << "aac" << 44100;
    // An ADTS stream has no header with the total length, so a reader has to estimate the duration
    // or count the frames. This row exposes a waveform laid out over a wrong length.
    QTest::newRow("aac") << "song.aac"
                         << "adts"
                         << "aac" << 44100;
    QTest::newRow("ogg") << "song.ogg"
                         << "ogg"
                         << "libvorbis" << 44100;
    QTest::newRow("flac") << "song.flac"
                          << "flac"
                          << "flac" << 44100;
    // Opus works at 48 kHz and its encoder does not take 44.1 kHz, hence the other rate.
    QTest::newRow("opus") << "song.opus"
                          << "opus"
                          << "libopus" << 48000;
  }
  void everyAudioFormatDecodes() {
    QFETCH(QString, name);
    QFETCH(QString, muxer);
    QFETCH(QString, encoder);
    QFETCH(int, rate);
    const int seconds = 3;
    const auto tone = envelopeTone(rate, 1000);
    writeWav(file("reference.wav"), rate, 2, std::int64_t(rate) * seconds, tone);
    // The Latin-1 copies of the names are temporaries that live until the call returns, which is
    // as long as encodeAudio uses the pointers.
    const QString made = encodeAudio(file(name), muxer.toLatin1(), encoder.toLatin1(), rate, 2, 160000,
                                     std::int64_t(rate) * seconds, tone);
    QVERIFY2(made.isEmpty(), qPrintable(made));

    const Analysis reference = analyse(file("reference.wav"), 300);
    const Analysis decoded = analyse(file(name), 300);
    QCOMPARE(decoded.waveform.size(), 300);
    QCOMPARE(decoded.bandCount, 18);
    const int frames = int(decoded.spectrum.size() / 18);
    QVERIFY2(std::abs(frames - seconds * 20) <= 2, qPrintable(QString::number(frames)));
    // Lossy codecs and encoder delay move a slot or two; the shape stays, and the
    // rise at 2 s sits where it is in the original (a length guessed from the bit
    // rate would stretch it by several slots).
    auto riseAfterTwoSeconds = [](const QList<double> &w) {
      // 300 slots over 3 s make 100 per second, so the rise belongs at slot 200. The search starts
      // at 160, inside the quiet stretch scaled to about 0.06, because the ramp before it still
      // ends at 0.33, above the threshold. If nothing rises, the result is 300 and the comparison
      // fails.
      return std::find_if(w.begin() + 160, w.end(), [](double v) { return v >= 0.3; }) - w.begin();
    };
    QVERIFY2(std::abs(riseAfterTwoSeconds(decoded.waveform) - riseAfterTwoSeconds(reference.waveform)) <= 3,
             qPrintable(QString::number(riseAfterTwoSeconds(decoded.waveform))));
    const double difference = meanAbsDifference(decoded.waveform, reference.waveform);
    const double similarity = correlation(decoded.waveform, reference.waveform);
    QVERIFY2(difference < 0.05 && similarity > 0.95,
             qPrintable(QStringLiteral("%1 %2").arg(difference).arg(similarity)));
  }

  // Two lossy formats of one signal land on nearly the same full-length waveform.
  void mp3AndM4aGiveNearlyTheSameWaveform() {
    // Over 12 s a slot covers about 65 frames, nearly three cycles of 2 kHz. Each slot then
    // contains a crest, and its peak follows the envelope instead of the phase, which the encoders
    // shift differently.
    const int rate = 44100;
    const std::int64_t frames = rate * 12;
    const auto tone = envelopeTone(rate, 2000);
    QString made = encodeAudio(file("same.mp3"), "mp3", "libmp3lame", rate, 2, 192000, frames, tone);
    QVERIFY2(made.isEmpty(), qPrintable(made));
    made = encodeAudio(file("same.m4a"), "ipod", "aac", rate, 2, 192000, frames, tone);
    QVERIFY2(made.isEmpty(), qPrintable(made));
    const Analysis mp3 = analyse(file("same.mp3"));
    const Analysis m4a = analyse(file("same.m4a"));
    QCOMPARE(mp3.waveform.size(), 8192);
    QCOMPARE(m4a.waveform.size(), 8192);
    const double difference = meanAbsDifference(mp3.waveform, m4a.waveform);
    const double similarity = correlation(mp3.waveform, m4a.waveform);
    const double coarse = blockPeakDifference(mp3.waveform, m4a.waveform, 64);
    QVERIFY2(difference < 0.04 && similarity > 0.95 && coarse < 0.06,
             qPrintable(QStringLiteral("%1 %2 %3").arg(difference).arg(similarity).arg(coarse)));
    // The codecs' delay and padding may add or remove up to two spectrum frames of 18 bytes.
    QVERIFY2(std::abs(mp3.spectrum.size() - m4a.spectrum.size()) <= 18 * 2,
             qPrintable(QStringLiteral("%1 %2").arg(mp3.spectrum.size()).arg(m4a.spectrum.size())));
  }

  // Analyses run side by side on the pool and share one transform plan; each
  // gives what it gives alone.
  void concurrentAnalysesMatchSingleOnes() {
    const int rate = 44100;
    QStringList paths;
    for (int i = 0; i < 6; ++i) {
      paths << file(QStringLiteral("parallel-%1.wav").arg(i));
      // Each file has its own pitch, from 300 to 1550 Hz, so results swapped between two requests
      // would show up.
      writeWav(paths.last(), rate, 2, rate * 2, envelopeTone(rate, 300.0 + 250.0 * i));
    }
    QList<Analysis> alone;
    for (const QString &p : paths) alone << analyse(p);

    tvn::host::installNativeAudioChannel();
    QList<Analysis> together(paths.size());
    int answeredOnUiThread = 0;
    // The coroutine uses the captured variables after it has been suspended. They and this named
    // lambda must outlive all the tasks, which holds because the test waits for them below.
    auto run = [&](int i) -> QCoro::Task<> {
      // Named values only: GCC 12 may destroy temporaries of a co_await expression twice.
      const QVariantMap arguments{{QStringLiteral("path"), paths[i]}, {QStringLiteral("sampleCount"), 8192}};
      const QString channel = QStringLiteral("tvn/native_audio");
      const QString method = QStringLiteral("getWaveform");
      QCoro::Task<QVariant> call = TvnMethodChannels::instance().invokeMethod(channel, method, arguments);
      const QVariant reply = co_await call;
      // A plain counter is enough, since it is touched only on the UI thread. An answer resumed
      // elsewhere is not counted and makes the total too small.
      if (QThread::currentThread() == qApp->thread()) ++answeredOnUiThread;
      together[i] = toAnalysis(reply);
    };
    tvn::test::waitFor([&]() -> QCoro::Task<> {
      std::vector<QCoro::Task<>> tasks;
      // QCoro tasks start when they are created, so all requests are under way before the first is
      // awaited. Awaiting inside this loop would run them one after another and test nothing new.
      for (int i = 0; i < paths.size(); ++i) tasks.push_back(run(i));
      for (auto &t : tasks) co_await t;
    }());
    QCOMPARE(answeredOnUiThread, paths.size());
    for (int i = 0; i < paths.size(); ++i) {
      // Compared exactly: the shared plan is read by all analyses, and any state leaking between
      // them would change some values.
      QCOMPARE(together[i].waveform, alone[i].waveform);
      QCOMPARE(together[i].spectrum, alone[i].spectrum);
    }
  }

  void channelAnswersArriveOnTheUiThread() {
    auto &channels = TvnMethodChannels::instance();
    channels.setHandler("test/worker", [](const TvnMethodCall &call, const TvnMethodResult &result) {
      (void)QtConcurrent::run([call, result] {
        // The pause lets invokeMethod return before the answer exists. Call and result are
        // captured by copy because the handler's references are gone by then.
        QThread::msleep(20);
        if (call.method == QLatin1String("fail"))
          result.error("bad_file", "kaputt", 7);
        else
          result.success(call.arguments.toInt() * 2);
        result.success(-1);  // a second answer is ignored
      });
    });
    // The worker answers 42 and then -1; reading 42 here also shows that the first answer counts.
    const QVariant doubled = tvn::test::waitFor(channels.invokeMethod("test/worker", "double", 21));
    QCOMPARE(doubled.toInt(), 42);
    try {
      tvn::test::waitFor(channels.invokeMethod("test/worker", "fail"));
      QFAIL("an error answer must raise");
    } catch (const TvnPlatformException &e) {
      QCOMPARE(e.code, QStringLiteral("bad_file"));
      QCOMPARE(e.message, QStringLiteral("kaputt"));
      QCOMPARE(e.details.toInt(), 7);
    }
    // An empty handler removes the channel, after which a call fails like an unknown method does.
    channels.setHandler("test/worker", {});
    QVERIFY(!channels.hasHandler("test/worker"));
    QVERIFY_THROWS_EXCEPTION(TvnMissingPluginException,
                             tvn::test::waitFor(channels.invokeMethod("test/worker", "double", 1)));
  }

  void windowFillsTheAvailableGeometry() {
    QWindow window;
    // A small start size makes sure the window does not match the screen's available area by
    // chance.
    window.resize(300, 200);
    MainPlimsaWindow::fillAvailableGeometry(&window);
    // The frame geometry includes the window decorations, so title bar and borders have to fit
    // into the available area too.
    QCOMPARE(window.frameGeometry(), window.screen()->availableGeometry());
    // The test does not show the window itself, so the placement has to.
    QVERIFY(window.isVisible());
  }

  void placementOfAGoneWindowDoesNothing() {
    // The pointer becomes null by itself when the window is destroyed at the end of the inner
    // block. This is the case of a delayed placement that runs after the window was closed.
    QPointer<QWindow> gone;
    {
      QWindow window;
      gone = &window;
    }
    MainPlimsaWindow::fillAvailableGeometry(gone);  // must not crash
    QVERIFY(gone.isNull());
  }

  void lastWindowClosedQuits() {
    // Quitting with the last window is Qt's default as well, so this guards against install
    // switching it off.
    AppDelegate::install();
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
  }
};

// Factories for tests whose classes are defined elsewhere: the runner needs only a QObject, so
// their declarations are not needed here.
QObject *makeProgramDialogsTest();
QObject *makePlayerTimelineTest();

TVN_TEST_MAIN(new NativeHostTest, makeProgramDialogsTest(), makePlayerTimelineTest())
#include "tst_native_host.moc"
