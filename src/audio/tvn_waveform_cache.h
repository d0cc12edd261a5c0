#pragma once
// The waveform and spectrum of audio files, analysed once by the host program
// over "tvn/native_audio" and kept on disk (waveforms/<key>.json in the cache
// folder) and, for the six most recently used files, in memory, so no song is
// analysed twice and nothing is analysed on stage. Beside it, the pure functions
// that read a waveform: the drawing level of a range, the first audible point
// and the snapping of a live-tapped mark.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tvn::detail {
class WaveformLoad;
}

// The analysis of one audio file; an immutable value (copies share their data).
class TvnCachedAudioAnalysis {
 public:
  TvnCachedAudioAnalysis(QList<double> waveform, std::optional<QByteArray> spectrum, int spectrumBandCount,
                         int spectrumIntervalMs);

  // 8192 peak levels 0..1, normalised to the loudest sample of the file.
  const QList<double> &waveform() const { return m_waveform; }
  // Frames of spectrumBandCount bytes (level x 255), lowest band first; none when unknown.
  const std::optional<QByteArray> &spectrum() const { return m_spectrum; }
  int spectrumBandCount() const { return m_spectrumBandCount; }    // 18 from the host; 0 when unknown
  int spectrumIntervalMs() const { return m_spectrumIntervalMs; }  // 50 from the host; 0 when unknown

  // A spectrum with at least one whole frame and a known band count and interval.
  bool hasSpectrum() const;
  int spectrumFrameCount() const;

  // spectrumBandCount levels 0..1 at a playback position, interpolated between
  // the two nearest frames; positions before 0 give the first frame, positions
  // past the end the last. Empty without a spectrum.
  QList<double> spectrumAt(std::chrono::microseconds position) const;

 private:
  QList<double> m_waveform;
  std::optional<QByteArray> m_spectrum;
  int m_spectrumBandCount = 0;
  int m_spectrumIntervalMs = 0;
};

// Drawing level 0..1 of the waveform between two fractions of its length.
double tvnWaveformVisualLevelForRange(const QList<double> &levels, double startFraction, double endFraction);

// The first point of a track where sound holds for about 90 ms; none for an
// empty or silent waveform or a duration that is not positive.
std::optional<std::chrono::microseconds> tvnWaveformAudioStart(const QList<double> &levels,
                                                               std::chrono::microseconds duration);

// Moves a live-tapped mark to the strongest onset up to 180 ms before or 30 ms
// after it; the tapped position when there is none.
std::chrono::microseconds tvnSnapLiveMarkToWaveform(std::chrono::microseconds duration, const QList<double> &levels,
                                                    std::chrono::microseconds tapped);

class TvnWaveformCache {
 public:
  using PreviewListener = std::function<void(const QList<double> &)>;

  static constexpr int kWaveformLength = 8192;
  static constexpr int kCacheVersion = 4;
  static constexpr int kMemoryEntries = 6;

  // The one cache of the process, created on first use and kept to its end.
  static TvnWaveformCache &instance();
  // A cache with its own empty memory over the same cache folder, as a new
  // process would see it; for tools and tests.
  static std::unique_ptr<TvnWaveformCache> createIsolated();

  ~TvnWaveformCache();
  TvnWaveformCache(const TvnWaveformCache &) = delete;
  TvnWaveformCache &operator=(const TvnWaveformCache &) = delete;

  // The analysis of the audio file at `path`, from memory, the cache file or the
  // host program; none for a missing, empty or unreadable file or a failed
  // analysis. Concurrent calls for one file share one load. `onPreview` is kept
  // while the file's load runs; the host delivers only whole analyses, so it is
  // never called.
  QCoro::Task<std::optional<TvnCachedAudioAnalysis>> loadAnalysis(QString path, PreviewListener onPreview = {});
  // Only the 8192 waveform levels of loadAnalysis.
  QCoro::Task<std::optional<QList<double>>> load(QString path, PreviewListener onPreview = {});
  // True when the file's analysis (or its failure) is in memory or its cache file
  // exists; false for a path that is not a usable file.
  QCoro::Task<bool> isPrepared(QString path);

  // Where the cache files live: waveforms/ in the application cache folder.
  static QString cacheFolder();

  struct State;

 private:
  TvnWaveformCache();

  struct Source {
    QString requestPath;  // absolute, as given otherwise
    QString key;          // SHA-256 of the key text, lower-case hex
  };
  // Blocking (a stat); run on a worker.
  static std::optional<Source> sourceFor(const QString &path);
  static QCoro::Task<> runLoad(std::shared_ptr<State> state, Source source,
                               std::shared_ptr<tvn::detail::WaveformLoad> load);
  static QCoro::Task<std::optional<TvnCachedAudioAnalysis>> loadOrExtract(Source source);
  // Blocking; run on a worker.
  static std::optional<TvnCachedAudioAnalysis> readCache(const QString &file);
  static void writeCache(const QString &file, const TvnCachedAudioAnalysis &analysis) noexcept;
  static std::optional<TvnCachedAudioAnalysis> analysisFromReply(const QVariant &reply);
  static std::optional<QList<double>> sanitize(QList<double> values);

  std::shared_ptr<State> m_state;
};
