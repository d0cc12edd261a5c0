// The native audio analysis against FFmpeg decoding alone, on a 3-minute stereo
// 44.1 kHz MP3 at 192 kbps that this program encodes itself. The decode is the
// floor: the goal is an analysis at most 1.3 times as long, with a peak memory
// that does not grow with the length of the file (a 1-minute file is measured too).
//   build/bench/tvn-bench-audio-analysis

#include "native_audio_analysis.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace {

// Generates synthetic tracks, encodes them into a temporary folder, then times the analysis and a
// bare decode of the longer one in this process. The registered benchmarks report through
// RecordingReporter, which keeps the "min" figures that main divides into the final ratio. Memory
// is measured apart: analysisPeakKb starts this same program again with --measure-peak, and the
// child prints two numbers that the parent subtracts. Both files must therefore be encoded before
// the benchmarks and the child processes run.
constexpr int kRate = 44100;

// Something like music: a few drifting tones, a beat and a little noise.
float sampleAt(std::int64_t frame, int channel) {
  const double t = double(frame) / kRate;
  // Jumps to 1 every half second and decays to exp(-4), about 0.018, just before the next beat.
  const double beat = std::exp(-8.0 * std::fmod(t, 0.5));
  // The generator's state carries over between calls, so a sample depends on the order of calls as
  // well as on frame and channel. The two channels get different hiss, and the one-minute file is
  // not an exact prefix of the longer one.
  static std::uint32_t noise = 12345;
  noise = noise * 1664525u + 1013904223u;
  // The top 24 bits give a value in [0, 1), so the hiss stays within ±0.025.
  const double hiss = (double(noise >> 8) / double(1 << 24) - 0.5) * 0.05;
  const double v = 0.25 * std::sin(2 * M_PI * (220 + 20 * std::sin(t * 0.3)) * t) +
                   0.15 * std::sin(2 * M_PI * (660 + channel * 3) * t) + 0.3 * beat * std::sin(2 * M_PI * 60 * t) +
                   hiss;
  return float(std::clamp(v, -1.0, 1.0));
}

bool encodeMp3(const QString &path, int seconds) {
  const AVCodec *codec = avcodec_find_encoder_by_name("libmp3lame");
  if (!codec) return false;
  const QByteArray file = QFile::encodeName(path);
  AVFormatContext *oc = nullptr;
  if (avformat_alloc_output_context2(&oc, nullptr, "mp3", file.constData()) < 0) return false;
  AVStream *stream = avformat_new_stream(oc, nullptr);
  AVCodecContext *enc = avcodec_alloc_context3(codec);
  enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
  enc->sample_rate = kRate;
  av_channel_layout_default(&enc->ch_layout, 2);
  enc->bit_rate = 192000;
  enc->time_base = AVRational{1, kRate};
  // The order matters: the stream takes its parameters from the opened encoder, and the header
  // needs an open output. The first failure skips the rest and the encoding loop, but still
  // reaches the cleanup below.
  bool ok = avcodec_open2(enc, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, enc) >= 0 &&
            avio_open(&oc->pb, file.constData(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(oc, nullptr) >= 0;
  AVPacket *packet = av_packet_alloc();
  AVFrame *frame = av_frame_alloc();
  auto drain = [&] {
    while (avcodec_receive_packet(enc, packet) >= 0) {
      // Packets are stamped in units of 1/44100 s, while the muxer may have chosen another time
      // base for the stream when the header was written.
      av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
      packet->stream_index = stream->index;
      av_interleaved_write_frame(oc, packet);
    }
  };
  const std::int64_t total = std::int64_t(seconds) * kRate;
  // frame_size is known only once the encoder is open. With MP3's 1152 samples, 180 s is 7,938,000
  // samples: 6890 full frames and a last one of 720.
  for (std::int64_t at = 0; ok && at < total; at += enc->frame_size) {
    // The encoder may still hold a reference to the previous buffers, so each round drops ours and
    // allocates new ones. This also resets the fields, which is why they are all set again.
    av_frame_unref(frame);
    frame->nb_samples = int(std::min<std::int64_t>(enc->frame_size, total - at));
    frame->format = enc->sample_fmt;
    frame->sample_rate = kRate;
    av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
    ok = av_frame_get_buffer(frame, 0) >= 0;
    for (int c = 0; ok && c < 2; ++c)
      for (int i = 0; i < frame->nb_samples; ++i) reinterpret_cast<float *>(frame->data[c])[i] = sampleAt(at + i, c);
    frame->pts = at;
    ok = ok && avcodec_send_frame(enc, frame) >= 0;
    drain();
  }
  // A null frame ends the input, so the drain after it collects the packets the encoder was
  // holding back; they must be written before the trailer.
  avcodec_send_frame(enc, nullptr);
  drain();
  if (ok) ok = av_write_trailer(oc) >= 0;
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&enc);
  if (oc->pb) avio_closep(&oc->pb);
  avformat_free_context(oc);
  return ok;
}

// FFmpeg alone: demux and decode to float PCM on one thread, nothing else.
std::int64_t decodeOnly(const QString &path) {
  // The explicit protocol keeps a path containing a colon from being read as some other URL
  // scheme.
  const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
  AVFormatContext *format = nullptr;
  // Abort, since an early return would be timed as a very fast decode and spoil the ratio.
  if (avformat_open_input(&format, url.constData(), nullptr, nullptr) < 0) std::abort();
  avformat_find_stream_info(format, nullptr);
  const AVCodec *codec = nullptr;
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  AVCodecContext *dec = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(dec, format->streams[index]->codecpar);
  dec->thread_count = 1;
  if (avcodec_open2(dec, codec, nullptr) < 0) std::abort();
  if (dec->sample_fmt != AV_SAMPLE_FMT_FLTP && dec->sample_fmt != AV_SAMPLE_FMT_FLT)
    std::abort();  // MP3: float already
  AVPacket *packet = av_packet_alloc();
  AVFrame *frame = av_frame_alloc();
  std::int64_t frames = 0;
  auto drain = [&] {
    while (avcodec_receive_frame(dec, frame) >= 0) {
      frames += frame->nb_samples;
      benchmark::DoNotOptimize(frame->extended_data[0][0]);
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index) avcodec_send_packet(dec, packet);
    av_packet_unref(packet);
    // Emptying the decoder after each packet leaves it ready to accept the next one.
    drain();
  }
  avcodec_send_packet(dec, nullptr);
  drain();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&dec);
  avformat_close_input(&format);
  return frames;
}

QTemporaryDir &scratch() {
  // Created at first use and deleted with its files at exit, so the parent must outlive the
  // children that read them.
  static QTemporaryDir dir;
  return dir;
}
QString threeMinutes() { return scratch().filePath(QStringLiteral("three-minutes.mp3")); }
QString oneMinute() { return scratch().filePath(QStringLiteral("one-minute.mp3")); }

void BM_AnalyseMp3(benchmark::State &state) {
  for (auto _ : state) {
    auto analysis = tvn::host::analyzeAudioFile(threeMinutes(), 8192);
    benchmark::DoNotOptimize(analysis.spectrum.data());
  }
}
// The best of the repetitions is the figure least disturbed by other work on the machine.
double fastest(const std::vector<double> &times) { return *std::min_element(times.begin(), times.end()); }

// Each repetition yields the mean of its three iterations, and "min" picks the lowest of the five
// means. RecordingReporter looks for that exact name.
BENCHMARK(BM_AnalyseMp3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

void BM_DecodeOnlyMp3(benchmark::State &state) {
  for (auto _ : state) benchmark::DoNotOptimize(decodeOnly(threeMinutes()));
}
BENCHMARK(BM_DecodeOnlyMp3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

// Kilobytes from /proc/self/status.
long statusKb(const char *field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  // For "VmRSS:   5120 kB" and the field "VmRSS:", the rest is trimmed and split, giving 5120.
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
  return -1;
}

// The growth of the resident set during one analysis, in a fresh process of
// this program so nothing freed earlier hides it: the high-water mark is reset
// (Linux clear_refs 5) after start-up, then read after the analysis.
int measurePeakHere(const QString &path) {
  QFile reset(QStringLiteral("/proc/self/clear_refs"));
  if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1) return 1;
  // The write is buffered, so closing is what delivers the reset to the kernel before the first
  // reading.
  reset.close();
  const long before = statusKb("VmRSS:");
  auto analysis = tvn::host::analyzeAudioFile(path, 8192);
  benchmark::DoNotOptimize(analysis.spectrum.data());
  // analysisPeakKb expects exactly two numbers with one space between them on standard output.
  std::printf("%ld %ld\n", before, statusKb("VmHWM:"));
  return 0;
}

long analysisPeakKb(const QString &path) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure-peak"), path});
  if (!child.waitForFinished(120000) || child.exitCode() != 0) return -1;
  const QList<QByteArray> numbers = child.readAllStandardOutput().trimmed().split(' ');
  // An output of "20480 26624" gives a growth of 6144; other shapes give -1.
  return numbers.size() == 2 ? numbers[1].toLong() - numbers[0].toLong() : -1;
}

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  // Keyed by the bare function name, without the suffixes for iterations and repetitions. The
  // values are milliseconds only because both benchmarks set that unit.
  std::map<std::string, double> realMs, cpuMs;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      if (run.aggregate_name == "min") {
        realMs[run.run_name.function_name] = run.GetAdjustedRealTime();
        cpuMs[run.run_name.function_name] = run.GetAdjustedCPUTime();
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  // The child leaves here, before encoding or benchmarking could raise its memory use.
  if (argc == 3 && qstrcmp(argv[1], "--measure-peak") == 0) return measurePeakHere(QString::fromLocal8Bit(argv[2]));
  std::printf("Encoding the test files (3 min and 1 min, stereo, 44.1 kHz, 192 kbps MP3)...\n");
  if (!encodeMp3(threeMinutes(), 180) || !encodeMp3(oneMinute(), 60)) {
    std::fprintf(stderr, "cannot encode the MP3 files (libmp3lame missing?)\n");
    return 1;
  }
  // Warm up once so the transform plan and the file cache do not count.
  tvn::host::analyzeAudioFile(threeMinutes(), 8192);

  // The two benchmarks take turns, so a change of load on the machine hits both alike.
  std::vector<char *> args(argv, argv + argc);
  // args keeps a pointer into this string, so it must stay alive while the arguments are parsed.
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // A benchmark left out by a command-line filter has no entry and reads as 0, which the ratios
  // below guard against.
  const double analysis = reporter.realMs["BM_AnalyseMp3"];
  const double decode = reporter.realMs["BM_DecodeOnlyMp3"];
  const double analysisCpu = reporter.cpuMs["BM_AnalyseMp3"];
  const double decodeCpu = reporter.cpuMs["BM_DecodeOnlyMp3"];
  const long peakOneMinute = analysisPeakKb(oneMinute());
  const long peakThreeMinutes = analysisPeakKb(threeMinutes());
  std::printf("\nbest of 5 x 3 runs       wall time     CPU time\n");
  std::printf("analysis:             %8.1f ms  %8.1f ms\n", analysis, analysisCpu);
  std::printf("decode only:          %8.1f ms  %8.1f ms\n", decode, decodeCpu);
  std::printf("ratio:                %8.3f     %8.3f    (goal: at most 1.3)\n", decode > 0 ? analysis / decode : 0.0,
              decodeCpu > 0 ? analysisCpu / decodeCpu : 0.0);
  std::printf("peak memory of one analysis (resident growth): 3 min %ld KiB, 1 min %ld KiB\n", peakThreeMinutes,
              peakOneMinute);
  return 0;
}
