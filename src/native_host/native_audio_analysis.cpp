#include "native_audio_analysis.h"

#include <QFile>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

extern "C" {
#include <fftw3.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

namespace tvn::host {

AudioAnalysisError::AudioAnalysisError(int c, const QString &text)
    : std::runtime_error(text.toStdString()), code(c), description(text) {}

namespace {

constexpr double kPi = 3.14159265358979323846;

[[noreturn]] void fail(int code) {
  switch (code) {
    case AudioAnalysisError::kNoReadableTrack:
      throw AudioAnalysisError(code, QStringLiteral("Die Audiodatei enthält keine lesbare Tonspur."));
    case AudioAnalysisError::kBufferUnavailable:
      throw AudioAnalysisError(code, QStringLiteral("Der Audiopuffer konnte nicht erstellt werden."));
    case AudioAnalysisError::kNoFloatData:
      throw AudioAnalysisError(code, QStringLiteral("Das Audioformat konnte nicht gelesen werden."));
    default:
      throw AudioAnalysisError(AudioAnalysisError::kCancelled, QStringLiteral("Die Analyse wurde abgebrochen."));
  }
}

// Errors of the decoder itself keep FFmpeg's own description.
[[noreturn]] void failWithAvError(int averror) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(averror, text, sizeof text);
  throw AudioAnalysisError(0, QString::fromUtf8(text));
}

// The planner is not thread-safe, execution with other buffers is: one plan is
// made once per process and every analysis brings its own aligned buffers.
// The plan is never destroyed, as analyses may still run while the process ends.
fftw_plan sharedForwardPlan() {
  static std::once_flag once;
  static fftw_plan plan = nullptr;
  std::call_once(once, [] {
    fftw_complex *in = fftw_alloc_complex(kSpectrumWindow);
    fftw_complex *out = fftw_alloc_complex(kSpectrumWindow);
    // Input preserved: the imaginary parts are set to 0 once per analysis.
    if (in && out) plan = fftw_plan_dft_1d(kSpectrumWindow, in, out, FFTW_FORWARD, FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
    fftw_free(in);
    fftw_free(out);
  });
  return plan;
}

const std::array<double, kSpectrumWindow> &hannWindow() {
  static const std::array<double, kSpectrumWindow> window = [] {
    std::array<double, kSpectrumWindow> w{};
    for (int i = 0; i < kSpectrumWindow; ++i) w[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * i / double(kSpectrumWindow - 1));
    return w;
  }();
  return window;
}

void quietFfmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

struct FftwBuffer {
  fftw_complex *data = nullptr;
  FftwBuffer() : data(fftw_alloc_complex(kSpectrumWindow)) {
    if (!data) throw std::bad_alloc();
    std::fill_n(&data[0][0], 2 * kSpectrumWindow, 0.0);
  }
  ~FftwBuffer() { fftw_free(data); }
  FftwBuffer(const FftwBuffer &) = delete;
  FftwBuffer &operator=(const FftwBuffer &) = delete;
};

// The state of one analysis: the waveform peaks, the ring of the newest mono
// samples and the spectrum bytes. Frames come in one block at a time.
class Accumulator {
 public:
  Accumulator(std::int64_t sampleCount, std::int64_t totalFrames, int channels, double sampleRate)
      : m_sampleCount(sampleCount),
        m_total(std::max<std::int64_t>(totalFrames, 1)),
        m_channels(channels),
        m_hop(spectrumHop(sampleRate)),
        m_bands(spectrumBands(sampleRate)),
        m_peaks(size_t(sampleCount), 0.0) {
    for (const SpectrumBand &band : m_bands) {
      m_firstBin = std::min(m_firstBin, band.firstBin);
      m_lastBin = std::max(m_lastBin, band.lastBin);
    }
    advanceSlot();
  }

  // Frames are handled in runs that stay in one waveform slot and end at the
  // next spectrum frame, so the inner loop only mixes, limits and stores.
  // Interleaved frames come in plane 0; planar ones one plane per channel.
  void addFrames(const float *const *planes, bool planar, int frames) {
    std::int64_t done = 0;
    while (done < frames) {
      if (m_n >= m_nextSlotAt) advanceSlot();
      // Samples until the ring is full and a hop has passed, counting this one.
      const std::int64_t untilFrame = std::max<std::int64_t>(kSpectrumWindow - m_fill, m_hop - m_sinceFrame);
      const std::int64_t run = std::min({frames - done, m_nextSlotAt - m_n, std::max<std::int64_t>(untilFrame, 1)});
      const double peak = planar ? mixRun<true>(planes, done, int(run)) : mixRun<false>(planes, done, int(run));
      double &slotPeak = m_peaks[size_t(m_slot)];
      if (peak > slotPeak) slotPeak = peak;
      done += run;
      m_n += run;
      m_fill = int(std::min<std::int64_t>(kSpectrumWindow, m_fill + run));
      m_sinceFrame += run;
      if (m_fill == kSpectrumWindow && m_sinceFrame >= m_hop) {
        appendSpectrumFrame();
        m_sinceFrame = 0;
      }
    }
  }

  AudioAnalysis finish() {
    AudioAnalysis result;
    const double loudest = m_peaks.empty() ? 0.0 : *std::max_element(m_peaks.begin(), m_peaks.end());
    if (loudest > 0.0)
      for (double &p : m_peaks) p = std::min(p / loudest, 1.0);
    result.waveform = std::move(m_peaks);
    result.spectrum = std::move(m_spectrum);
    return result;
  }

 private:
  template <bool Planar>
  double mixRun(const float *const *planes, std::int64_t offset, int count) {
    // The ring is written in contiguous pieces up to its end.
    double peak = 0.0;
    while (count > 0) {
      const int piece = std::min(count, kSpectrumWindow - m_write);
      double *ring = m_ring.data() + m_write;
      double piecePeak;
      switch (m_channels) {
        case 1:
          piecePeak = mixPiece<Planar, 1>(planes, offset, piece, ring);
          break;
        case 2:
          piecePeak = mixPiece<Planar, 2>(planes, offset, piece, ring);
          break;
        default:
          piecePeak = mixPiece<Planar, 0>(planes, offset, piece, ring);
          break;
      }
      peak = std::max(peak, piecePeak);
      m_write = (m_write + piece) & (kSpectrumWindow - 1);
      offset += piece;
      count -= piece;
    }
    return peak;
  }

  // Mono value of each frame (the channel mean, limited to -1..1; a value that
  // is not a number counts as silence) into `ring`; returns the largest
  // magnitude. Channels = 0 means "any count". One or two channels, the usual
  // case, go two frames at a time through SSE2 with the same double arithmetic,
  // so the results are identical to the plain loop.
  template <bool Planar, int Channels>
  double mixPiece(const float *const *planes, std::int64_t offset, int count, double *ring) const {
    const int c = Channels > 0 ? Channels : m_channels;
    int f = 0;
    double peak = 0.0;
#if defined(__SSE2__)
    if constexpr (Channels == 1 || Channels == 2) {
      const __m128d half = _mm_set1_pd(0.5);
      const __m128d low = _mm_set1_pd(-1.0);
      const __m128d high = _mm_set1_pd(1.0);
      const __m128d signBit = _mm_set1_pd(-0.0);
      __m128d peaks = _mm_setzero_pd();
      const auto twoFloats = [](const float *at) {
        return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(at))));
      };
      for (; f + 2 <= count; f += 2) {
        const std::int64_t at = offset + f;
        __m128d m;
        if constexpr (Channels == 1) {
          m = twoFloats(planes[0] + at);
        } else if constexpr (Planar) {
          m = _mm_mul_pd(_mm_add_pd(twoFloats(planes[0] + at), twoFloats(planes[1] + at)), half);
        } else {
          const __m128d first = twoFloats(planes[0] + at * 2);       // L0 R0
          const __m128d second = twoFloats(planes[0] + at * 2 + 2);  // L1 R1
          m = _mm_mul_pd(_mm_add_pd(_mm_unpacklo_pd(first, second), _mm_unpackhi_pd(first, second)), half);
        }
        m = _mm_and_pd(m, _mm_cmpord_pd(m, m));  // not a number -> 0
        const __m128d v = _mm_min_pd(_mm_max_pd(m, low), high);
        _mm_storeu_pd(ring + f, v);
        peaks = _mm_max_pd(peaks, _mm_andnot_pd(signBit, v));
      }
      peak = std::max(_mm_cvtsd_f64(peaks), _mm_cvtsd_f64(_mm_unpackhi_pd(peaks, peaks)));
    }
#endif
    const auto sample = [&](std::int64_t frame, int channel) {
      return double(Planar ? planes[channel][frame] : planes[0][frame * c + channel]);
    };
    for (; f < count; ++f) {
      const std::int64_t at = offset + f;
      double m;
      if constexpr (Channels == 1) {
        m = sample(at, 0);
      } else if constexpr (Channels == 2) {
        m = (sample(at, 0) + sample(at, 1)) * 0.5;  // the same as / 2, exactly
      } else {
        m = 0.0;
        for (int ch = 0; ch < c; ++ch) m += sample(at, ch);
        m /= double(c);
      }
      if (m != m) m = 0.0;
      const double v = m < -1.0 ? -1.0 : (m > 1.0 ? 1.0 : m);
      ring[f] = v;
      peak = std::max(peak, std::fabs(v));
    }
    return peak;
  }

  // Frame n belongs to slot floor(sampleCount * n / total), capped at the last
  // slot. Exact integer arithmetic, recomputed only where the slot changes.
  void advanceSlot() {
    using Wide = __int128;
    const Wide slot = Wide(m_sampleCount) * Wide(m_n) / Wide(m_total);
    if (slot >= Wide(m_sampleCount - 1)) {
      m_slot = m_sampleCount - 1;
      m_nextSlotAt = std::numeric_limits<std::int64_t>::max();
      return;
    }
    m_slot = std::int64_t(slot);
    // The first n with sampleCount * n >= (slot + 1) * total.
    const Wide need = (slot + 1) * Wide(m_total);
    m_nextSlotAt = std::int64_t((need + Wide(m_sampleCount) - 1) / Wide(m_sampleCount));
  }

  void appendSpectrumFrame() {
    char bytes[kSpectrumBandCount] = {};
    computeFrame(bytes);
    m_spectrum.append(bytes, kSpectrumBandCount);
  }

  void computeFrame(char *bytes) {
    const auto &window = hannWindow();
    if (!m_in) {
      m_in = std::make_unique<FftwBuffer>();
      m_out = std::make_unique<FftwBuffer>();
    }
    // Oldest sample first: the write index points at it.
    fftw_complex *in = m_in->data;
    double peak = 0.0;
    for (int i = 0; i < kSpectrumWindow; ++i) {
      const double s = m_ring[size_t((m_write + i) & (kSpectrumWindow - 1))];
      in[i][0] = window[size_t(i)] * s;
      peak = std::max(peak, std::fabs(s));
    }
    // Silence gives zeros. The mean square only matters once the peak is tiny.
    if (peak < 0.0002) {
      double sumSquares = 0.0;
      for (int i = 0; i < kSpectrumWindow; ++i) {
        const double s = m_ring[size_t((m_write + i) & (kSpectrumWindow - 1))];
        sumSquares += s * s;
      }
      if (std::sqrt(sumSquares / kSpectrumWindow) < 0.0001) return;
    }
    const fftw_plan plan = sharedForwardPlan();
    if (!plan) return;
    fftw_complex *out = m_out->data;
    fftw_execute_dft(plan, in, out);

    // Neighbouring bands share bins: each magnitude is taken once. The values
    // stay far from overflow, so the square root of the sum of squares serves
    // where hypot would be several times slower.
    for (int k = m_firstBin; k <= m_lastBin; ++k)
      m_magnitudes[size_t(k)] = std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1]) / 512.0;
    for (int b = 0; b < kSpectrumBandCount; ++b) {
      const SpectrumBand band = m_bands[size_t(b)];
      double bandPeak = 0.0;
      double sum = 0.0;
      for (int k = band.firstBin; k <= band.lastBin; ++k) {
        const double a = m_magnitudes[size_t(k)];
        bandPeak = std::max(bandPeak, a);
        sum += a * a;
      }
      const double meanSquare = sum / double(band.lastBin - band.firstBin + 1);
      const double level = 0.72 * bandPeak + 0.58 * std::sqrt(meanSquare);
      bytes[b] = char(spectrumByte(level));
    }
  }

  const std::int64_t m_sampleCount;
  const std::int64_t m_total;
  const int m_channels;
  const std::int64_t m_hop;
  const std::array<SpectrumBand, kSpectrumBandCount> m_bands;
  std::vector<double> m_peaks;
  std::int64_t m_n = 0;
  std::int64_t m_slot = 0;
  std::int64_t m_nextSlotAt = 0;

  std::array<double, kSpectrumWindow> m_ring{};
  std::array<double, kSpectrumWindow / 2> m_magnitudes{};
  int m_firstBin = kSpectrumWindow / 2 - 1;
  int m_lastBin = 0;
  int m_write = 0;
  int m_fill = 0;
  std::int64_t m_sinceFrame = 0;
  std::unique_ptr<FftwBuffer> m_in;
  std::unique_ptr<FftwBuffer> m_out;
  QByteArray m_spectrum;
};

struct FormatCloser {
  void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct CodecFreer {
  void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
  void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct FrameFreer {
  void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct SwrFreer {
  void operator()(SwrContext *s) const { swr_free(&s); }
};

// A layout the converter accepts: the given one, or the default order of its
// channel count (or of `fallbackChannels`) when it names no order.
void usableLayout(const AVChannelLayout &given, int fallbackChannels, AVChannelLayout &out) {
  if (given.nb_channels > 0 && given.order != AV_CHANNEL_ORDER_UNSPEC && av_channel_layout_copy(&out, &given) == 0)
    return;
  av_channel_layout_default(&out, given.nb_channels > 0 ? given.nb_channels : fallbackChannels);
}

// Converts whatever the decoder produces to interleaved 32-bit float with the
// file's channel count and rate, filling blocks of kReadBlockFrames frames.
// The rate and layout stay the same in every ordinary file, so no resampling or
// remixing happens; a stream that changes them midway is brought back to the
// first ones.
class FloatBlockReader {
 public:
  FloatBlockReader(const AVChannelLayout &layout, int sampleRate, Accumulator &sink, const std::atomic_bool *cancel)
      : m_channels(layout.nb_channels), m_rate(sampleRate), m_sink(sink), m_cancel(cancel) {
    // The output keeps the file's own layout, so the converter never remixes.
    usableLayout(layout, m_channels, m_outLayout);
    try {
      m_block.assign(size_t(kReadBlockFrames) * size_t(m_channels), 0.0f);
    } catch (const std::bad_alloc &) {
      fail(AudioAnalysisError::kBufferUnavailable);
    }
  }
  ~FloatBlockReader() {
    av_channel_layout_uninit(&m_outLayout);
    av_channel_layout_uninit(&m_inLayout);
  }

  void push(const AVFrame *frame) {
    if (frame->nb_samples <= 0) return;
    AVChannelLayout layout{};
    usableLayout(frame->ch_layout, m_channels, layout);
    const int rate = frame->sample_rate > 0 ? frame->sample_rate : m_rate;
    // Most decoders already give 32-bit float in the file's layout and rate: that
    // frame is analysed where it is, without a copy (after what came before it).
    const bool planarFloat = frame->format == AV_SAMPLE_FMT_FLTP;
    if ((planarFloat || frame->format == AV_SAMPLE_FMT_FLT) && rate == m_rate &&
        av_channel_layout_compare(&layout, &m_outLayout) == 0) {
      av_channel_layout_uninit(&layout);
      if (m_swr) {
        convert(nullptr, 0);
        m_swr.reset();
        m_inFormat = -1;
      }
      flushBlock();
      checkCancel();
      m_sink.addFrames(reinterpret_cast<const float *const *>(frame->extended_data), planarFloat, frame->nb_samples);
      return;
    }
    if (!m_swr || frame->format != m_inFormat || rate != m_inRate ||
        av_channel_layout_compare(&layout, &m_inLayout) != 0) {
      if (m_swr) convert(nullptr, 0);
      configure(layout, AVSampleFormat(frame->format), rate);
    }
    av_channel_layout_uninit(&layout);
    convert(const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
  }

  void finish() {
    if (m_swr) convert(nullptr, 0);
    flushBlock();
  }

 private:
  void configure(const AVChannelLayout &layout, AVSampleFormat format, int rate) {
    SwrContext *raw = nullptr;
    AVChannelLayout *in = const_cast<AVChannelLayout *>(&layout);  // FFmpeg 5.1 only reads it
    if (swr_alloc_set_opts2(&raw, &m_outLayout, AV_SAMPLE_FMT_FLT, m_rate, in, format, rate, 0, nullptr) < 0 || !raw) {
      swr_free(&raw);
      fail(AudioAnalysisError::kNoFloatData);
    }
    m_swr.reset(raw);
    if (swr_init(raw) < 0) fail(AudioAnalysisError::kNoFloatData);
    av_channel_layout_uninit(&m_inLayout);
    av_channel_layout_copy(&m_inLayout, &layout);
    m_inFormat = format;
    m_inRate = rate;
  }

  // With input: converts all of it. Without: drains what the converter holds.
  void convert(const uint8_t **in, int inCount) {
    for (;;) {
      uint8_t *out = reinterpret_cast<uint8_t *>(m_block.data() + size_t(m_filled) * size_t(m_channels));
      const int got = swr_convert(m_swr.get(), &out, kReadBlockFrames - m_filled, in, inCount);
      if (got < 0) fail(AudioAnalysisError::kNoFloatData);
      m_filled += got;
      if (m_filled < kReadBlockFrames) return;  // room left: nothing is held back
      checkCancel();
      flushBlock();
      in = nullptr;  // then pull what did not fit
      inCount = 0;
    }
  }

  void flushBlock() {
    if (m_filled == 0) return;
    const float *plane = m_block.data();
    m_sink.addFrames(&plane, false, m_filled);
    m_filled = 0;
  }

  void checkCancel() const {
    if (m_cancel && m_cancel->load(std::memory_order_relaxed)) fail(AudioAnalysisError::kCancelled);
  }

  const int m_channels;
  const int m_rate;
  Accumulator &m_sink;
  const std::atomic_bool *m_cancel;
  AVChannelLayout m_outLayout{};
  AVChannelLayout m_inLayout{};
  int m_inFormat = -1;
  int m_inRate = 0;
  std::unique_ptr<SwrContext, SwrFreer> m_swr;
  std::vector<float> m_block;
  int m_filled = 0;
};

// The encoder's priming samples at the start of an MP3 (its LAME header's
// delay), which FFmpeg's decoder drops and reports as the stream's start; zero
// for every other stream. GStreamer plays them unless the LAME encoder wrote
// the header (see playerLeadIn); it honours the edit list that skips an AAC
// file's priming, as FFmpeg does.
std::int64_t encoderDelayFrames(const AVStream *stream, int rate) {
  if (stream->codecpar->codec_id != AV_CODEC_ID_MP3 || stream->start_time == AV_NOPTS_VALUE ||
      stream->start_time <= 0)
    return 0;
  return av_rescale_q(stream->start_time, stream->time_base, AVRational{1, rate});
}

// Opens a "file:" URL; the whitelist keeps every nested open (playlists,
// references inside a container) on local files too.
std::unique_ptr<AVFormatContext, FormatCloser> openInput(const QByteArray &url) {
  AVDictionary *options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext *raw = nullptr;
  const int opened = avformat_open_input(&raw, url.constData(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) failWithAvError(opened);
  return std::unique_ptr<AVFormatContext, FormatCloser>(raw);
}

// The frames of one stream as the sum of its packet durations; std::nullopt when
// a packet does not tell its duration.
std::optional<std::int64_t> countFramesByPackets(const QByteArray &url, int streamIndex, int rate,
                                                 const std::atomic_bool *cancel) {
  auto format = openInput(url);
  if (avformat_find_stream_info(format.get(), nullptr) < 0 || streamIndex >= int(format->nb_streams))
    return std::nullopt;
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (int(i) != streamIndex) format->streams[i]->discard = AVDISCARD_ALL;
  const AVRational timeBase = format->streams[streamIndex]->time_base;
  std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  if (!packet) return std::nullopt;
  std::int64_t sum = 0;
  for (std::int64_t read = 0;; ++read) {
    if ((read & 1023) == 0 && cancel && cancel->load(std::memory_order_relaxed)) fail(AudioAnalysisError::kCancelled);
    const int r = av_read_frame(format.get(), packet.get());
    if (r == AVERROR_EOF) break;
    if (r < 0) return std::nullopt;
    const bool ours = packet->stream_index == streamIndex;
    const std::int64_t duration = packet->duration;
    av_packet_unref(packet.get());
    if (!ours) continue;
    if (duration <= 0) return std::nullopt;
    sum += duration;
  }
  const std::int64_t frames = av_rescale_q(sum, timeBase, AVRational{1, rate});
  return frames > 0 ? std::optional<std::int64_t>(frames) : std::nullopt;
}

// The length in frames the waveform spans, taken once before reading; at
// least 1. Compressed formats may decode to a few frames more or less, which
// land in the last slot or leave the last slots empty.
std::int64_t timelineFrames(const AVFormatContext *format, const AVStream *stream, int streamIndex, int rate,
                            const QByteArray &url, const std::atomic_bool *cancel) {
  std::int64_t total = 0;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    total = av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate});
  else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
    total = av_rescale_q(format->duration, AV_TIME_BASE_Q, AVRational{1, rate});
  // A length guessed from the bit rate (raw AAC, some MP3s) can be several
  // percent off, which would stretch the waveform against the audio: count the
  // packets instead, which reads the file but decodes nothing.
  if (format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
    if (const auto counted = countFramesByPackets(url, streamIndex, rate, cancel)) total = *counted;
  // The length counts the priming samples the decoder drops: without them the
  // waveform spans what is heard, as the player's length does.
  return std::max<std::int64_t>(total - encoderDelayFrames(stream, rate), 1);
}

}  // namespace

std::array<SpectrumBand, kSpectrumBandCount> spectrumBands(double sampleRate) {
  std::array<SpectrumBand, kSpectrumBandCount> bands{};
  const double top = std::min(0.48 * sampleRate, 16000.0);
  const double ratio = top / 40.0;
  for (int b = 0; b < kSpectrumBandCount; ++b) {
    const double low = 40.0 * std::pow(ratio, double(b) / kSpectrumBandCount);
    const double high = 40.0 * std::pow(ratio, double(b + 1) / kSpectrumBandCount);
    const double lowBin = low * kSpectrumWindow / sampleRate;
    const double highBin = high * kSpectrumWindow / sampleRate;
    const int first = std::max(1, int(std::clamp(lowBin, 0.0, 1.0e6)));
    const int last = std::min(std::max(int(std::clamp(highBin, 0.0, 1.0e6)), first), kSpectrumWindow / 2 - 1);
    bands[size_t(b)] = {std::min(first, last), last};
  }
  return bands;
}

std::int64_t spectrumHop(double sampleRate) {
  const double hop = sampleRate * kSpectrumIntervalMs / 1000.0;
  if (!(hop >= 1.0)) return 1;
  return hop >= 1.0e15 ? std::int64_t(1.0e15) : std::int64_t(hop);
}

std::uint8_t spectrumByte(double level) {
  if (!(level > 0.000001)) return 0;
  const double y = (20.0 * std::log10(level) + 66.0) / 54.0;
  const double value = y < 0.96 ? std::max(y, 0.0) * 255.0 : 0.96 * 255.0;
  return std::uint8_t(std::clamp(int(value), 0, 255));
}

AudioAnalysis analyzeAudioFile(const QString &path, std::int64_t sampleCount, const std::atomic_bool *cancel) {
  if (sampleCount <= 0) throw std::invalid_argument("sampleCount must be positive");
  quietFfmpegLog();

  // The path is always a local file: the "file:" prefix keeps FFmpeg from
  // reading a name such as "http:…" or "concat:…" as a protocol.
  const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
  auto format = openInput(url);

  if (const int found = avformat_find_stream_info(format.get(), nullptr); found < 0) failWithAvError(found);
  const AVCodec *codec = nullptr;
  const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (streamIndex < 0 || !codec) fail(AudioAnalysisError::kNoReadableTrack);
  AVStream *stream = format->streams[streamIndex];
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (int(i) != streamIndex) format->streams[i]->discard = AVDISCARD_ALL;

  std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
  if (!decoder) fail(AudioAnalysisError::kBufferUnavailable);
  if (avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) fail(AudioAnalysisError::kNoReadableTrack);
  decoder->pkt_timebase = stream->time_base;
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) fail(AudioAnalysisError::kNoReadableTrack);

  const int channels = decoder->ch_layout.nb_channels;
  const int rate = decoder->sample_rate;
  if (channels <= 0 || rate <= 0) fail(AudioAnalysisError::kNoReadableTrack);

  const std::int64_t total = timelineFrames(format.get(), stream, streamIndex, rate, url, cancel);

  std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
  if (!packet || !frame) fail(AudioAnalysisError::kBufferUnavailable);

  Accumulator accumulator(sampleCount, total, channels, double(rate));
  FloatBlockReader reader(decoder->ch_layout, rate, accumulator, cancel);

  auto drainDecoder = [&] {
    for (;;) {
      const int received = avcodec_receive_frame(decoder.get(), frame.get());
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
      if (received == AVERROR_INVALIDDATA) continue;  // one damaged frame is skipped, as players do
      if (received < 0) failWithAvError(received);
      reader.push(frame.get());
      av_frame_unref(frame.get());
    }
  };

  for (;;) {
    const int read = av_read_frame(format.get(), packet.get());
    if (read == AVERROR_EOF) break;
    if (read < 0) failWithAvError(read);
    if (packet->stream_index == streamIndex) {
      const int sent = avcodec_send_packet(decoder.get(), packet.get());
      av_packet_unref(packet.get());
      if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) failWithAvError(sent);
      drainDecoder();
    } else {
      av_packet_unref(packet.get());
    }
  }
  avcodec_send_packet(decoder.get(), nullptr);
  drainDecoder();
  reader.finish();
  return accumulator.finish();
}

}  // namespace tvn::host

namespace tvn::host {

TvnPlayerTimeline playerTimeline(const QString &path) {
  quietFfmpegLog();
  TvnPlayerTimeline timeline;
  try {
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    auto format = openInput(url);
    // The stream the analysis reads, with the length it finds for it.
    if (avformat_find_stream_info(format.get(), nullptr) < 0) return {};
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (streamIndex < 0) return {};
    const AVStream *stream = format->streams[streamIndex];
    const int rate = stream->codecpar->sample_rate;
    if (rate > 0)
      timeline.length = std::chrono::microseconds(
          av_rescale(timelineFrames(format.get(), stream, streamIndex, rate, url, nullptr), 1000000, rate));
    // The playing decoder drops the priming samples itself when the file's
    // LAME tag names the LAME encoder: then both timelines start alike. A tag
    // written by another encoder (FFmpeg's "Lavc...") it does not trust, and
    // plays them.
    const AVDictionaryEntry *encoder = av_dict_get(stream->metadata, "encoder", nullptr, 0);
    const bool lameTag = stream->codecpar->codec_id == AV_CODEC_ID_MP3 && encoder && encoder->value &&
                         std::strncmp(encoder->value, "LAME", 4) == 0;
    if (!lameTag) timeline.leadIn = std::chrono::microseconds(encoderDelayFrames(stream, 1000000));
  } catch (const AudioAnalysisError &) {
    // A file the analysis cannot open has no waveform to agree with.
    return {};
  }
  return timeline;
}

}  // namespace tvn::host
