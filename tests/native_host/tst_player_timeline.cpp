// The player and the waveform agree on where a sound is. A cut is set on the
// waveform (FFmpeg's timeline); the coach hears it through the playback
// backend. What the backend plays is captured by a sink of this test, which
// GStreamer's automatic audio sink picks before any real one, and a click is
// looked for in it.

#include "audio_files.h"
#include "native_audio_analysis.h"
#include "tvn_audio_player.h"
#include "tvn_test_support.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include <gst/base/gstbasesink.h>
#include <gst/gst.h>

using namespace std::chrono_literals;

namespace {

constexpr int kRate = 44100;
constexpr int kClickSecond = 10;  // the click sits at exactly 10.000 s
constexpr auto kCutStart = 9000ms;
constexpr int kWaveformLength = 14000;  // about one value per millisecond

// What the capture sink was given to play, mixed to mono, clipped to the
// playing segment as a real audio sink clips it.
struct Capture {
  std::mutex mutex;
  std::vector<float> samples;
  int rate = 0;
  int channels = 0;

  void reset() {
    std::lock_guard lock(mutex);
    samples.clear();
    rate = channels = 0;
  }
  double seconds() {
    std::lock_guard lock(mutex);
    return rate > 0 ? double(samples.size()) / rate : 0.0;
  }
};

Capture &capture() {
  static Capture c;
  return c;
}

struct CaptureSink {
  GstBaseSink parent;
};
struct CaptureSinkClass {
  GstBaseSinkClass parent;
};

G_DEFINE_TYPE(CaptureSink, capture_sink, GST_TYPE_BASE_SINK)

gboolean captureSetCaps(GstBaseSink *, GstCaps *caps) {
  const GstStructure *s = gst_caps_get_structure(caps, 0);
  std::lock_guard lock(capture().mutex);
  gst_structure_get_int(s, "rate", &capture().rate);
  gst_structure_get_int(s, "channels", &capture().channels);
  return TRUE;
}

GstFlowReturn captureRender(GstBaseSink *sink, GstBuffer *buffer) {
  Capture &c = capture();
  std::lock_guard lock(c.mutex);
  if (c.rate <= 0 || c.channels <= 0) return GST_FLOW_ERROR;
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_FLOW_ERROR;
  const auto *data = reinterpret_cast<const float *>(map.data);
  const std::int64_t frames = std::int64_t(map.size / sizeof(float) / c.channels);
  std::int64_t first = 0;
  std::int64_t last = frames;
  const GstClockTime pts = GST_BUFFER_PTS(buffer);
  if (GST_CLOCK_TIME_IS_VALID(pts)) {
    const guint64 stop = pts + gst_util_uint64_scale(frames, GST_SECOND, c.rate);
    guint64 clippedStart = 0;
    guint64 clippedStop = 0;
    if (!gst_segment_clip(&sink->segment, GST_FORMAT_TIME, pts, stop, &clippedStart, &clippedStop)) {
      gst_buffer_unmap(buffer, &map);
      return GST_FLOW_OK;
    }
    first = std::int64_t(gst_util_uint64_scale(clippedStart - pts, c.rate, GST_SECOND));
    last = std::min(frames, std::int64_t(gst_util_uint64_scale(clippedStop - pts, c.rate, GST_SECOND)));
  }
  for (std::int64_t f = first; f < last; ++f) {
    float sum = 0;
    for (int ch = 0; ch < c.channels; ++ch) sum += data[f * c.channels + ch];
    c.samples.push_back(sum / float(c.channels));
  }
  gst_buffer_unmap(buffer, &map);
  return GST_FLOW_OK;
}

// A flushing seek leaves behind what was played before it: the cut is heard
// from the seek on (a player may start muted to learn a file's length first).
gboolean captureEvent(GstBaseSink *sink, GstEvent *event) {
  if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
    std::lock_guard lock(capture().mutex);
    capture().samples.clear();
  }
  return GST_BASE_SINK_CLASS(capture_sink_parent_class)->event(sink, event);
}

void capture_sink_class_init(CaptureSinkClass *klass) {
  static GstStaticPadTemplate pad = GST_STATIC_PAD_TEMPLATE(
      "sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-raw,format=F32LE,layout=interleaved"));
  auto *element = GST_ELEMENT_CLASS(klass);
  gst_element_class_add_static_pad_template(element, &pad);
  gst_element_class_set_static_metadata(element, "Test capture", "Sink/Audio", "Keeps what is played", "Tenvaro");
  auto *base = GST_BASE_SINK_CLASS(klass);
  base->set_caps = captureSetCaps;
  base->render = captureRender;
  base->event = captureEvent;
}

void capture_sink_init(CaptureSink *self) { gst_base_sink_set_sync(GST_BASE_SINK(self), TRUE); }

// A quiet tone with one loud sample at 10.000 s; 14 s long.
tvn::test::Signal clickTrackAt(int rate) {
  return [rate](std::int64_t frame, int) {
    if (frame == std::int64_t(kClickSecond) * rate) return 0.95;
    return 0.05 * std::sin(2.0 * 3.14159265358979323846 * 220.0 * double(frame) / rate);
  };
}
const tvn::test::Signal clickTrack = clickTrackAt(kRate);

// Runs a command-line encoder; what went wrong, or nothing.
QString runTool(const QString &program, const QStringList &arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForStarted(10000)) return program + QStringLiteral(" did not start (scripts/install-deps.sh installs it)");
  if (!process.waitForFinished(60000)) return program + QStringLiteral(" did not finish");
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
  return {};
}

template <typename Samples>
std::size_t loudest(const Samples &samples, std::size_t from) {
  std::size_t best = from;
  for (std::size_t i = from; i < samples.size(); ++i)
    if (std::abs(samples[i]) > std::abs(samples[best])) best = i;
  return best;
}

// Plays `player` from the cut's start until 1.5 s were heard; where the click
// was heard, in milliseconds of the file. The capture is reset before the
// source is set: the sink learns the format as the file opens.
double playCutAndHearClick(TvnAudioPlayer &player) {
  player.seek(kCutStart);
  player.play();
  if (!QTest::qWaitFor([] { return capture().seconds() >= 1.5; }, 15000)) return -1;
  std::vector<float> heard;
  int rate = 0;
  {
    std::lock_guard lock(capture().mutex);
    heard = capture().samples;
    rate = capture().rate;
  }
  // The decoder's first frames after a seek ring; the click is far later.
  const std::size_t click = loudest(heard, std::size_t(rate / 5));
  return double(kCutStart.count()) + double(click) * 1000.0 / rate;
}

}  // namespace

class PlayerTimelineTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    gst_init(nullptr, nullptr);
    QVERIFY(gst_element_register(nullptr, "tvncapturesink", GST_RANK_PRIMARY + 100, capture_sink_get_type()));
    tvn::audio::playerTimelineProbe() = tvn::host::playerTimeline;
  }
  void cleanupTestCase() { tvn::audio::playerTimelineProbe() = {}; }

  // A cut from 9.000 s: the click the waveform shows at 10.000 s is heard
  // 1,000 ms after the cut's first sample, for every format coaches bring.
  // MP3s differ in what the playing decoder keeps of the encoder's priming
  // samples, which the waveform's decoder always drops: a LAME tag written by
  // the LAME encoder makes GStreamer drop them too, one written by FFmpeg does
  // not. Without any header the player learns the file's length late, and a
  // seek made as it opens must still land.
  void cutHearsTheClickWhereTheWaveformShowsIt_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rate");
    // "wav": the WAV itself; "encoder": FFmpeg's library with `muxer` and
    // `encoder`; else a command line, %1 the WAV and %2 the file made.
    QTest::addColumn<QString>("maker");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("muxer");
    QTest::addColumn<QByteArray>("encoder");
    const QStringList none;
    const QStringList ffmpegWithoutHeader = {"-loglevel", "error", "-y", "-i", "%1", "-c:a", "libmp3lame", "-b:a", "128k",
                                             "-write_xing", "0", "%2"};
    QTest::newRow("wav") << "click.wav" << kRate << "wav" << none << QByteArray() << QByteArray();
    QTest::newRow("m4a") << "click.m4a" << kRate << "encoder" << none << QByteArray("ipod") << QByteArray("aac");
    QTest::newRow("mp3 FFmpeg libmp3lame") << "click.mp3" << kRate << "encoder" << none << QByteArray("mp3")
                                           << QByteArray("libmp3lame");
    QTest::newRow("mp3 FFmpeg without header") << "click.mp3" << kRate << "ffmpeg" << ffmpegWithoutHeader << QByteArray()
                                               << QByteArray();
    QTest::newRow("mp3 lame CBR 44.1 kHz") << "click.mp3" << 44100 << "lame"
                                           << QStringList{"--quiet", "-b", "128", "%1", "%2"} << QByteArray() << QByteArray();
    QTest::newRow("mp3 lame VBR 44.1 kHz") << "click.mp3" << 44100 << "lame"
                                           << QStringList{"--quiet", "-V", "2", "%1", "%2"} << QByteArray() << QByteArray();
    QTest::newRow("mp3 lame CBR 48 kHz") << "click.mp3" << 48000 << "lame"
                                         << QStringList{"--quiet", "-b", "160", "%1", "%2"} << QByteArray() << QByteArray();
    QTest::newRow("mp3 lame VBR 48 kHz") << "click.mp3" << 48000 << "lame"
                                         << QStringList{"--quiet", "-V", "4", "%1", "%2"} << QByteArray() << QByteArray();
    QTest::newRow("mp3 lame without header") << "click.mp3" << 44100 << "lame"
                                             << QStringList{"--quiet", "-t", "-b", "128", "%1", "%2"} << QByteArray()
                                             << QByteArray();
  }
  void cutHearsTheClickWhereTheWaveformShowsIt() {
    QFETCH(QString, name);
    QFETCH(int, rate);
    QFETCH(QString, maker);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, muxer);
    QFETCH(QByteArray, encoder);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const std::int64_t frames = 14 * std::int64_t(rate);
    if (maker == "wav") {
      tvn::test::writeWav(path, rate, 1, frames, clickTrackAt(rate));
      if (QTest::currentTestFailed()) return;
    } else if (maker == "encoder") {
      const QString error = tvn::test::encodeAudio(path, muxer.constData(), encoder.constData(), rate, 1, 128000,
                                                   frames, clickTrackAt(rate));
      QVERIFY2(error.isEmpty(), qPrintable(error));
    } else {
      const QString wav = dir.filePath("source.wav");
      tvn::test::writeWav(wav, rate, 1, frames, clickTrackAt(rate));
      if (QTest::currentTestFailed()) return;
      for (QString &argument : arguments) argument.replace("%1", wav).replace("%2", path);
      const QString error = runTool(maker, arguments);
      QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    const auto analysis = tvn::host::analyzeAudioFile(path, kWaveformLength);

    capture().reset();
    auto player = tvn::audio::makeQtAudioPlayer();
    player->setSource(path);
    const double heardMs = playCutAndHearClick(*player);
    QVERIFY2(heardMs >= 0, "the cut was not played");
    // The timeline draws the waveform over the player's length.
    const double durationMs = double(player->duration().count()) / 1000.0;
    const double waveformMs = (double(loudest(analysis.waveform, 0)) + 0.5) / kWaveformLength * durationMs;
    player->dispose();

    qInfo("%s: click heard at %.2f ms, shown at %.2f ms", qPrintable(QTest::currentDataTag()), heardMs, waveformMs);
    QVERIFY2(std::abs(heardMs - waveformMs) <= 5.0,
             qPrintable(QStringLiteral("%1: the click is heard %2 ms from where the waveform shows it")
                            .arg(QString::fromLatin1(QTest::currentDataTag()))
                            .arg(heardMs - waveformMs, 0, 'f', 2)));
  }

  // Reading the lead-in opens the file: setting a source must not wait for it,
  // and a seek made before it is known lands where the lead-in puts it.
  void setSourceLeavesTheLeadInToAWorker() {
    QTemporaryDir dir;
    const QString path = dir.filePath("click.wav");
    tvn::test::writeWav(path, kRate, 1, 14 * kRate, clickTrack);
    if (QTest::currentTestFailed()) return;
    struct Gate {
      QSemaphore open;
      std::atomic<bool> asked = false, answered = false;
    };
    auto gate = std::make_shared<Gate>();
    constexpr auto kLeadIn = 200ms;
    tvn::audio::playerTimelineProbe() = [gate](const QString &) -> TvnPlayerTimeline {
      gate->asked = true;
      // Bounded, so a player that waits here fails the test rather than hangs it.
      gate->open.tryAcquire(1, 20000);
      gate->answered = true;
      return {.leadIn = kLeadIn};
    };
    auto restore = qScopeGuard([] { tvn::audio::playerTimelineProbe() = tvn::host::playerTimeline; });

    capture().reset();
    auto player = tvn::audio::makeQtAudioPlayer();
    player->setSource(path);
    QVERIFY2(!gate->answered, "setSource waited for the lead-in");
    QTRY_VERIFY(gate->asked);
    player->seek(kCutStart);
    QVERIFY(player->sourceLoading());
    QCOMPARE(player->position(), std::chrono::microseconds(kCutStart));
    gate->open.release();
    // The held seek is turned into the backend's time with the lead-in that
    // arrived after it: the click at 10 s is heard where the shift puts it.
    const double heardMs = playCutAndHearClick(*player);
    player->dispose();
    const double expectedMs = 10000.0 - double(std::chrono::milliseconds(kLeadIn).count());
    QVERIFY2(std::abs(heardMs - expectedMs) <= 5.0,
             qPrintable(QStringLiteral("the click is heard at %1 ms, not %2 ms").arg(heardMs).arg(expectedMs)));
  }
};

QObject *makePlayerTimelineTest() { return new PlayerTimelineTest; }
#include "tst_player_timeline.moc"
