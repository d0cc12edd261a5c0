// The cut studio timeline's painter on a 3-minute made-up song with its real
// analysis (the program's own native analysis): 600 frames 16.7 ms apart, as
// while playing, at zoom levels -3, 0 and 4, 1280 and 430 wide. Prints the
// median and the 99th percentile of one frame and that percentile as a share
// of a 16.7 ms frame (the goal: at most 0.5 at 1280 wide). Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/tvn-bench-timeline

#include "cut_studio_timeline_painter.h"
#include "demo_track.h"
#include "native_audio_channel.h"
#include "tvn_async.h"
#include "tvn_waveform_cache.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace std::chrono_literals;
using us = std::chrono::microseconds;

namespace {

struct Size {
  int width, height;
  bool compact;
};

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto index = std::size_t(std::clamp(std::ceil(p * double(values.size())) - 1, 0.0, double(values.size() - 1)));
  return values[index];
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
  QGuiApplication app(argc, argv);

  const QString track = home.filePath("demo-track.wav");
  if (!tvn::demo::writeDemoTrack(track, 180.0)) {
    std::fprintf(stderr, "cannot write the demo track\n");
    return 1;
  }
  tvn::host::installNativeAudioChannel();
  const auto analysis = tvn::runToEnd(TvnWaveformCache::instance().loadAnalysis(track));
  if (!analysis) {
    std::fprintf(stderr, "the analysis failed\n");
    return 1;
  }
  const us duration = 180s;
  auto levels = std::make_shared<const QList<double>>(analysis->waveform());
  const auto audioStart = tvnWaveformAudioStart(*levels, duration);

  // Six cuts and an eight every 3.75 s over the whole song.
  TvnSegments cuts;
  const double bounds[] = {0, 11.25, 33.75, 52.5, 71.25, 90, 140};
  const char *names[] = {"Intro", "Standing Tumbling", "Stunts", "Pyramide", "Jumps", "Dance"};
  for (int i = 0; i < 6; ++i) {
    TvnSegment cut;
    cut.name = QString::fromLatin1(names[i]);
    cut.start = bounds[i];
    cut.end = bounds[i + 1];
    cuts.push_back(cut);
  }
  std::vector<us> anchors;
  for (int i = 3; i < 46; ++i) anchors.push_back(us(std::llround(i * 3.75e6)));

  std::printf("| Size | Zoom | Median | p99 | p99 / 16.7 ms |\n|---|---|---|---|---|\n");
  for (const Size size : {Size{1280, 250, false}, Size{430, 168, true}}) {
    for (const int zoom : {-3, 0, 4}) {
      const double base = size.compact ? 24.0 : 40.0;
      const double window = std::clamp(base * std::pow(1.5, -zoom), 6.0, 120.0);
      TvnCutStudioTimelinePaintInputs in;
      in.duration = duration;
      in.segments = std::make_shared<const TvnSegments>(cuts);
      in.compact = size.compact;
      in.windowDuration = us(std::llround(window * 1000.0) * 1000);
      in.cuePosition = 64s;
      in.waveformLevels = levels;
      in.audioStart = audioStart;
      in.eightCountAnchors = std::make_shared<const std::vector<us>>(anchors);
      QImage image(size.width, size.height, QImage::Format_ARGB32_Premultiplied);
      std::vector<double> frameMs;
      frameMs.reserve(600);
      QElapsedTimer timer;
      for (int frame = 0; frame < 600; ++frame) {
        in.position = 30s + us(std::llround(frame * 16700.0));
        timer.start();
        image.fill(Qt::transparent);
        {
          QPainter painter(&image);
          paintCutStudioTimeline(painter, QSizeF(size.width, size.height), in);
        }
        frameMs.push_back(double(timer.nsecsElapsed()) / 1e6);
      }
      const double median = percentile(frameMs, 0.5), p99 = percentile(frameMs, 0.99);
      std::printf("| %dx%d | %d | %.2f ms | %.2f ms | %.2f |\n", size.width, size.height, zoom, median, p99, p99 / 16.7);
    }
  }
  return 0;
}
