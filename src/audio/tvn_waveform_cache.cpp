/*
 * Finds or makes the waveform and spectrum of an audio file, and keeps them in memory and as JSON
 * on disk. A path becomes a key built from the file's location, size and modification time. The
 * key is looked up in memory, then among the running loads; failing both, a new load reads the
 * cache file or asks a method channel and writes the answer back. Callers with the same key share
 * one load and wait for its signal. File checks, reads and writes run on worker threads. Separate
 * pure functions read a waveform for drawing, finding the first sound and snapping a tapped mark.
 */
#include "tvn_waveform_cache.h"

#include "tvn_async.h"
#include "tvn_files.h"
#include "tvn_json.h"
#include "tvn_method_channel.h"
#include "tvn_numbers.h"
#include "tvn_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <sys/stat.h>
#include <vector>

using std::chrono::microseconds;

// ---------------------------------------------------------------------------
// The analysis value

TvnCachedAudioAnalysis::TvnCachedAudioAnalysis(QList<double> waveform, std::optional<QByteArray> spectrum,
                                               int spectrumBandCount, int spectrumIntervalMs)
    : m_waveform(std::move(waveform)),
      m_spectrum(std::move(spectrum)),
      m_spectrumBandCount(spectrumBandCount),
      m_spectrumIntervalMs(spectrumIntervalMs) {}

// True when there is at least one whole frame and a usable interval. spectrumAt relies on this for
// its division by the interval and for its last frame index.
bool TvnCachedAudioAnalysis::hasSpectrum() const {
  return m_spectrum && !m_spectrum->isEmpty() && m_spectrumBandCount > 0 && m_spectrumIntervalMs > 0 &&
         m_spectrum->size() >= m_spectrumBandCount;
}

int TvnCachedAudioAnalysis::spectrumFrameCount() const {
  if (!m_spectrum || m_spectrumBandCount <= 0) return 0;
  // The integer division leaves out an incomplete last frame: 100 bytes of 18 bands make 5 frames.
  return int(m_spectrum->size() / m_spectrumBandCount);
}

QList<double> TvnCachedAudioAnalysis::spectrumAt(microseconds position) const {
  if (!hasSpectrum()) return {};
  const int frames = spectrumFrameCount();
  // Before the start there is nothing to interpolate towards: the first frame.
  const double x = std::max(0.0, double(position.count()) / (double(m_spectrumIntervalMs) * 1000.0));
  const double whole = std::floor(x);
  // Clamped while still a double, because a position far past the end would not fit an int. With
  // an interval of 50 ms, 120 ms gives x = 2.4, which blends 60 % of frame 2 with 40 % of frame 3.
  // Past the end both indices stay on the last frame, so the blend changes nothing.
  const int i0 = int(std::clamp(whole, 0.0, double(frames - 1)));
  const int i1 = std::clamp(i0 + 1, 0, frames - 1);
  const double t = std::clamp(x - whole, 0.0, 1.0);
  // Read as unsigned bytes, since levels above 127 would come out negative through a signed char.
  const auto *bytes = reinterpret_cast<const quint8 *>(m_spectrum->constData());
  QList<double> levels;
  levels.reserve(m_spectrumBandCount);
  for (int b = 0; b < m_spectrumBandCount; ++b) {
    const double a = bytes[qsizetype(i0) * m_spectrumBandCount + b] / 255.0;
    const double c = bytes[qsizetype(i1) * m_spectrumBandCount + b] / 255.0;
    levels.append(a + (c - a) * t);
  }
  return levels;
}

// ---------------------------------------------------------------------------
// Pure waveform readers

double tvnWaveformVisualLevelForRange(const QList<double> &levels, double startFraction, double endFraction) {
  if (levels.isEmpty()) return 0.0;
  const qsizetype n = levels.size();
  const double start = tvn::clampFinite(startFraction, 0.0, 1.0);
  const double end = tvn::clampFinite(endFraction, 0.0, 1.0);
  // Rounds the start down and the end up, so levels the range partly covers are counted. With 1000
  // levels, 0.1234 to 0.1236 reads level 123 alone. An empty or reversed range still reads one
  // level, which keeps the mean below from dividing by zero.
  const qsizetype first = std::clamp<qsizetype>(qsizetype(std::floor(start * double(n))), 0, n - 1);
  const qsizetype last = std::clamp<qsizetype>(qsizetype(std::ceil(end * double(n))), first + 1, n);
  double peak = 0.0;
  double sumSquares = 0.0;
  for (qsizetype i = first; i < last; ++i) {
    const double v = tvn::clampFinite(levels[i], 0.0, 1.0);
    peak = std::max(peak, v);
    sumSquares += v * v;
  }
  const double meanSquare = sumSquares / double(last - first);
  // The weights add up to 1, so a steady range keeps its level, while a lone peak among quiet
  // levels counts for little more than 22 % of its height. The power then pushes low levels down
  // for contrast: 0.5 becomes about 0.11, and 1 stays 1.
  const double level = std::clamp(0.78 * std::sqrt(meanSquare) + 0.22 * peak, 0.0, 1.0);
  return std::clamp(std::pow(level, 3.2), 0.0, 1.0);
}

std::optional<microseconds> tvnWaveformAudioStart(const QList<double> &levels, microseconds duration) {
  if (levels.isEmpty() || duration.count() <= 0) return std::nullopt;
  const qsizetype n = levels.size();
  const double loudest = *std::max_element(levels.begin(), levels.end());
  if (!(loudest > 0.0)) return std::nullopt;
  // Relative to the loudest level, with a floor for quiet recordings: a loudest level of 0.8 gives
  // 0.02, and below 0.6 the floor of 0.015 applies.
  const double threshold = std::max(0.025 * loudest, 0.015);
  const double seconds = double(duration.count()) / 1e6;
  // The number of levels that span 90 ms, rounded up: 1000 levels over 4 s give 22.5, so 23. The
  // next line limits it before the cast, because a very short duration makes it huge, and asks for
  // at least 2 so that one level cannot confirm itself.
  const double windowLevels = std::ceil(double(n) * 0.09 / seconds);
  const qsizetype window = std::max<qsizetype>(2, qsizetype(std::min(windowLevels, double(n) + 1.0)));
  for (qsizetype i = 0; i < n; ++i) {
    if (!(levels[i] >= threshold)) continue;
    const qsizetype end = std::min(n, i + window);
    qsizetype held = 0;
    for (qsizetype j = i; j < end; ++j)
      if (levels[j] >= threshold / 2) ++held;
    // The sound must hold at half the threshold for more than half of the window, so a lone click
    // is passed over: a window of 23 needs 12 such levels. Near the end of the list the majority
    // is taken of the levels that are left.
    if (double(held) > double(end - i) / 2.0)
      return microseconds(tvn::roundHalfAwayFromZero(double(duration.count()) * double(i) / double(n)));
  }
  return std::nullopt;
}

microseconds tvnSnapLiveMarkToWaveform(microseconds duration, const QList<double> &levels, microseconds tapped) {
  const qsizetype n = levels.size();
  // A candidate slot needs four levels before it and three from itself on, so fewer than 8 levels
  // leave none to try.
  if (n < 8 || duration.count() <= 0) return tapped;
  const double d = double(duration.count());
  // Slots as 64-bit integers, clamped first: a tap far outside the track finds no candidate.
  const auto toSlot = [](double v) { return std::int64_t(tvn::clampFinite(v, -1.0e15, 1.0e15)); };
  const std::int64_t c = std::clamp<std::int64_t>(tvn::roundHalfAwayFromZero(double(tapped.count()) * double(n) / d),
                                                  -std::int64_t(1e15), std::int64_t(1e15));
  // The search reaches 180 ms back but 30 ms forward, with at least one slot on either side. With
  // 1000 levels over 20 s a slot is 20 ms, so before is 9 and after is 2; a tap at 10 s is slot
  // 500 and the candidates are 491 to 502.
  const std::int64_t before = std::max<std::int64_t>(1, toSlot(std::ceil(double(n) * 180000.0 / d)));
  const std::int64_t after = std::max<std::int64_t>(1, toSlot(std::ceil(double(n) * 30000.0 / d)));
  // These two limits keep the reads at i - 4 and i + 2 below inside the list.
  const std::int64_t from = std::max<std::int64_t>(c - before, 4);
  const std::int64_t to = std::min<std::int64_t>(std::int64_t(n) - 3, c + after + 1);
  if (from >= to) return tapped;

  std::int64_t winner = -1;
  double bestScore = 0.0;
  double winnerRise = 0.0;
  for (std::int64_t i = from; i < to; ++i) {
    const double previous = (levels[i - 4] + levels[i - 3] + levels[i - 2] + levels[i - 1]) / 4.0;
    const double next = (levels[i] + levels[i + 1] + levels[i + 2]) / 3.0;
    const double rise = next - previous;
    // The rise counts most, the loudness after it adds a little, and distance from the tap breaks
    // near ties. With before at 9, a slot 9 away loses 0.025 and a neighbouring slot about 0.003.
    const double score = 0.08 * next + rise - 0.025 * double(std::llabs(i - c)) / double(before);
    // The first candidate is taken whatever its score, as scores can be negative. Equal scores
    // keep the earlier slot.
    if (winner < 0 || score > bestScore) {
      winner = i;
      bestScore = score;
      winnerRise = rise;
    }
  }
  // Judged by the rise and not by the score, so loudness alone cannot move a mark. Without a clear
  // enough rise the tap stays where it was.
  if (!(winnerRise >= 0.055)) return tapped;
  const std::int64_t snapped = tvn::roundHalfAwayFromZero(d * double(winner) / double(n));
  return microseconds(std::clamp<std::int64_t>(snapped, 0, duration.count()));
}

// ---------------------------------------------------------------------------
// The cache
//
// GCC 12 may destroy a temporary of a co_await expression twice, so every
// awaited future, task or signal below is a named local and no temporary with a
// destructor appears in a co_await expression.

namespace tvn::detail {

// One running load of a key, awaited by every caller of that key.
class WaveformLoad : public QObject {
  Q_OBJECT
 public:
  // Set before the signal is sent. A caller must look at it before waiting, because the signal is
  // not repeated for one that comes late.
  bool done = false;
  std::optional<TvnCachedAudioAnalysis> result;
  // Rethrown to the callers waiting on this load.
  std::exception_ptr error;
 signals:
  void finished();
};

}  // namespace tvn::detail

using tvn::detail::WaveformLoad;

// Held through shared pointers by the cache and by its running coroutines, so a load can finish
// its bookkeeping after the cache object is gone.
struct TvnWaveformCache::State {
  QHash<QString, std::shared_ptr<WaveformLoad>> inFlight;
  // Oldest first; a failed load is remembered as none like a result.
  std::vector<std::pair<QString, std::optional<TvnCachedAudioAnalysis>>> memory;
  // Filled by the callers of a key and dropped together when that key's load ends.
  QHash<QString, QList<PreviewListener>> previewListeners;

  auto find(const QString &key) {
    return std::find_if(memory.begin(), memory.end(), [&](const auto &entry) { return entry.first == key; });
  }
  // Looks without changing the order, so asking about a key does not keep it in memory longer;
  // touch does.
  bool inMemory(const QString &key) { return find(key) != memory.end(); }

  // The entry of a key, made the most recently used; std::nullopt when absent.
  std::optional<std::optional<TvnCachedAudioAnalysis>> touch(const QString &key) {
    // The outer optional tells whether the key was found, the inner one whether it has an
    // analysis. A remembered failure therefore comes back as a found but empty entry.
    const auto it = find(key);
    if (it == memory.end()) return std::nullopt;
    auto entry = std::move(*it);
    memory.erase(it);
    memory.push_back(entry);
    return entry.second;
  }

  void remember(const QString &key, const std::optional<TvnCachedAudioAnalysis> &entry) {
    // Removing an older entry first keeps a key from appearing twice and puts the new one at the
    // recent end. The loop below then drops entries from the oldest end.
    if (const auto it = find(key); it != memory.end()) memory.erase(it);
    memory.emplace_back(key, entry);
    while (memory.size() > size_t(kMemoryEntries)) memory.erase(memory.begin());
  }
};

namespace {

// Converting a double outside the range of int is undefined, hence the clamp first. It does not
// deal with NaN, so callers must rule that out.
int clampToInt(double v) {
  return int(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// A count as an integer, numbers truncated; 0 when missing; std::nullopt for
// anything else (a text, a flag, a number that is not finite).
std::optional<int> countFrom(const QVariant &value) {
  if (!value.isValid() || value.isNull()) return 0;
  if (!tvn::isNumberVariant(value)) return std::nullopt;
  // Unsigned values are handled apart, because one beyond the signed 64-bit range would not
  // survive toLongLong below. Too large a count becomes the largest int.
  if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong)
    return int(std::min<qulonglong>(value.toULongLong(), qulonglong(std::numeric_limits<int>::max())));
  if (tvn::isIntegerVariant(value)) {
    const qlonglong v = value.toLongLong();
    return int(std::clamp<qlonglong>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  }
  const double d = value.toDouble();
  if (!std::isfinite(d)) return std::nullopt;
  // Cuts towards zero: 2.7 becomes 2 and -2.7 becomes -2.
  return clampToInt(std::trunc(d));
}

// Follows the same rules for values read from a cache file, so a count means the same from either
// origin.
std::optional<int> countFrom(const tvn::Json &value) {
  if (value.is_null()) return 0;
  // Must be tested before is_number_integer, which is true for unsigned numbers as well and would
  // read a very large one as negative.
  if (value.is_number_unsigned())
    return int(std::min<std::uint64_t>(value.get<std::uint64_t>(), std::uint64_t(std::numeric_limits<int>::max())));
  if (value.is_number_integer()) {
    const std::int64_t v = value.get<std::int64_t>();
    return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return clampToInt(std::trunc(d));
  }
  return std::nullopt;
}

// The numbers of a reply list as doubles; other entries are dropped.
// std::nullopt when the value is present but not a list.
std::optional<QList<double>> numbersFrom(const QVariant &value) {
  if (!value.isValid() || value.isNull()) return QList<double>{};
  // Text and bytes are refused by their type, whatever canConvert says of them.
  if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray ||
      !value.canConvert<QVariantList>())
    return std::nullopt;
  const QVariantList list = value.toList();
  QList<double> numbers;
  numbers.reserve(list.size());
  // A list of the right length with an unusable entry ends up too short here, and sanitize then
  // refuses it.
  for (const QVariant &entry : list)
    if (tvn::isNumberVariant(entry)) numbers.append(entry.toDouble());
  return numbers;
}

// The spectrum of a reply: typed bytes, or a list of integers (each taken
// modulo 256); anything else is no spectrum.
std::optional<QByteArray> spectrumFrom(const QVariant &value) {
  if (value.typeId() == QMetaType::QByteArray) return value.toByteArray();
  if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
  const QVariantList list = value.toList();
  QByteArray bytes;
  bytes.reserve(list.size());
  for (const QVariant &entry : list) {
    // One wrong entry refuses the whole spectrum: leaving it out would shift the bands of the
    // frames after it. The waveform of the same reply can still be used.
    if (!tvn::isIntegerVariant(entry)) return std::nullopt;
    // Keeps the low eight bits: 256 becomes 0, 300 becomes 44 and -1 becomes 255.
    bytes.append(char(quint8(entry.toLongLong() & 0xff)));
  }
  return bytes;
}

// A reply may arrive as a map or as a hash; copying the hash over lets the caller look names up in
// one way.
QVariantMap mapFrom(const QVariant &value) {
  if (value.typeId() == QMetaType::QVariantMap) return value.toMap();
  QVariantMap map;
  const QVariantHash hash = value.toHash();
  for (auto it = hash.begin(); it != hash.end(); ++it) map.insert(it.key(), it.value());
  return map;
}

// A cache file is only ever replaced whole; a failure leaves the old one
// and costs nothing but a later recomputation.
bool replaceFile(const QString &file, const QByteArray &bytes) {
  // FileError ends here; another exception passes on to writeCache, which swallows it.
  try {
    tvn::files::writeFileAtomic(file, bytes);
    return true;
  } catch (const tvn::files::FileError &) {
    return false;
  }
}

// Gives QtConcurrent::run a function with a single signature, as QFile::exists is overloaded.
bool cacheFileExists(const QString &file) { return QFile::exists(file); }

// The key is a hex digest, so it can serve as a file name without escaping.
QString cacheFileOf(const QString &key) {
  return TvnWaveformCache::cacheFolder() + QLatin1Char('/') + key + QStringLiteral(".json");
}

}  // namespace

TvnWaveformCache::TvnWaveformCache() : m_state(std::make_shared<State>()) {}

TvnWaveformCache::~TvnWaveformCache() = default;

TvnWaveformCache &TvnWaveformCache::instance() {
  // Never destroyed: loads still running at exit keep their own state alive.
  static TvnWaveformCache *cache = new TvnWaveformCache();
  return *cache;
}

std::unique_ptr<TvnWaveformCache> TvnWaveformCache::createIsolated() {
  // Has its own memory and running loads, but shares the cache folder on disk with the common
  // instance.
  return std::unique_ptr<TvnWaveformCache>(new TvnWaveformCache());
}

QString TvnWaveformCache::cacheFolder() { return tvn::paths::cacheRoot() + QStringLiteral("/waveforms"); }

std::optional<TvnWaveformCache::Source> TvnWaveformCache::sourceFor(const QString &path) {
  const QString trimmed = path.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  struct stat status {};
  if (::stat(QFile::encodeName(trimmed).constData(), &status) != 0) return std::nullopt;
  // Folders, pipes and empty files have no analysis, so they get no key and callers answer with
  // none.
  if (!S_ISREG(status.st_mode) || status.st_size <= 0) return std::nullopt;
  const QString absolute = QDir::isAbsolutePath(trimmed) ? trimmed : QDir::currentPath() + QLatin1Char('/') + trimmed;
  // Whole milliseconds, the rest cut off: 12 s and 345678901 ns give 12345.
  const std::int64_t modifiedMs = std::int64_t(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
  // Size and modification time are part of the key, so a changed file misses its old entries. The
  // path is tidied for the key: /a/../b.mp3 and /b.mp3 share one. Symbolic links are not resolved,
  // so a link has a key of its own. Changing the version or the waveform length makes earlier
  // cache files unreachable.
  const QString keyText = QStringLiteral("%1|%2|%3|%4|%5|linux")
                              .arg(kCacheVersion)
                              .arg(QDir::cleanPath(absolute))
                              .arg(qint64(status.st_size))
                              .arg(qint64(modifiedMs))
                              .arg(kWaveformLength);
  const QString key =
      QString::fromLatin1(QCryptographicHash::hash(keyText.toUtf8(), QCryptographicHash::Sha256).toHex());
  return Source{absolute, key};
}

QCoro::Task<std::optional<TvnCachedAudioAnalysis>> TvnWaveformCache::loadAnalysis(QString path,
                                                                                  PreviewListener onPreview) {
  // A copy of the shared pointer, because the cache object may be gone once an await resumes.
  const std::shared_ptr<State> state = m_state;
  // The file check can block on a slow disk, so it runs on a worker.
  QFuture<std::optional<Source>> checking = QtConcurrent::run(&TvnWaveformCache::sourceFor, path);
  const std::optional<Source> source = co_await checking;
  if (!source) co_return std::nullopt;
  // The entry may itself be empty: a file that gave no analysis is not tried again while it is
  // remembered.
  if (auto entry = state->touch(source->key)) co_return *entry;
  // Added before the load is joined or started, so the listener is in place from the load's first
  // step.
  if (onPreview) state->previewListeners[source->key].append(std::move(onPreview));

  std::shared_ptr<WaveformLoad> load = state->inFlight.value(source->key);
  if (!load) {
    load = std::make_shared<WaveformLoad>();
    // Entered before the load starts, and with no await since the lookup, so another caller
    // resuming later finds this load instead of starting a second one.
    state->inFlight.insert(source->key, load);
    tvn::startDetached(runLoad(state, *source, load), QStringLiteral("waveform load"));
  }
  // A load can already be over at this point, and waiting for its signal would then last forever.
  if (!load->done) {
    auto finished = qCoro(load.get(), &WaveformLoad::finished);
    co_await finished;
  }
  if (load->error) std::rethrow_exception(load->error);
  // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return, which
  // would empty the result for the other callers sharing this load.
  std::optional<TvnCachedAudioAnalysis> result = load->result;
  co_return result;
}

// Runs one load to its end whoever waits for it, so a caller that goes away
// never leaves the others of its key waiting.
QCoro::Task<> TvnWaveformCache::runLoad(std::shared_ptr<State> state, Source source,
                                        std::shared_ptr<WaveformLoad> load) {
  try {
    QCoro::Task<std::optional<TvnCachedAudioAnalysis>> loading = loadOrExtract(source);
    load->result = co_await loading;
    // Remembered before the key leaves inFlight below, with no await between, so a later caller
    // finds it in one place or the other.
    state->remember(source.key, load->result);
  } catch (...) {
    // Handed to the waiting callers but not remembered, so the next request for this key starts a
    // new load.
    load->error = std::current_exception();
  }
  // Clears the key's entries if they still belong to this load, and not those of another one.
  if (state->inFlight.value(source.key) == load) {
    state->inFlight.remove(source.key);
    state->previewListeners.remove(source.key);
  }
  // The result, the maps and this flag are settled before the signal, as waiting callers may
  // resume while it is being sent.
  load->done = true;
  emit load->finished();
}

QCoro::Task<std::optional<QList<double>>> TvnWaveformCache::load(QString path, PreviewListener onPreview) {
  // Shares memory, running loads and cache files with loadAnalysis, and merely leaves the spectrum
  // out of the answer.
  QCoro::Task<std::optional<TvnCachedAudioAnalysis>> loading = loadAnalysis(path, onPreview);
  const std::optional<TvnCachedAudioAnalysis> analysis = co_await loading;
  if (!analysis) co_return std::nullopt;
  co_return analysis->waveform();
}

QCoro::Task<bool> TvnWaveformCache::isPrepared(QString path) {
  const std::shared_ptr<State> state = m_state;
  QFuture<std::optional<Source>> checking = QtConcurrent::run(&TvnWaveformCache::sourceFor, path);
  const std::optional<Source> source = co_await checking;
  if (!source) co_return false;
  // An entry in memory answers at once; otherwise the presence of the cache file decides, without
  // reading it.
  if (state->inMemory(source->key)) co_return true;
  const QString file = cacheFileOf(source->key);
  QFuture<bool> looking = QtConcurrent::run(&cacheFileExists, file);
  const bool exists = co_await looking;
  co_return exists;
}

QCoro::Task<std::optional<TvnCachedAudioAnalysis>> TvnWaveformCache::loadOrExtract(Source source) {
  const QString file = cacheFileOf(source.key);
  QFuture<std::optional<TvnCachedAudioAnalysis>> reading = QtConcurrent::run(&TvnWaveformCache::readCache, file);
  std::optional<TvnCachedAudioAnalysis> cached = co_await reading;
  if (cached) co_return cached;

  // From here on every failure (an error reply, no handler, a malformed reply)
  // means "no analysis", which the caller remembers.
  const QVariantMap arguments{{QStringLiteral("path"), source.requestPath},
                              {QStringLiteral("sampleCount"), kWaveformLength},
                              {QStringLiteral("requestId"), source.key}};
  const QString channel = QString::fromLatin1(kTvnNativeAudioChannel);
  const QString method = QStringLiteral("getWaveform");
  QVariant reply;
  try {
    QCoro::Task<QVariant> asking = TvnMethodChannels::instance().invokeMethod(channel, method, arguments);
    reply = co_await asking;
  } catch (...) {
    // An invalid reply is neither a map nor a hash, so analysisFromReply turns it into no
    // analysis.
    reply = QVariant();
  }
  std::optional<TvnCachedAudioAnalysis> analysis = analysisFromReply(reply);
  if (!analysis) co_return std::nullopt;
  QFuture<void> writing = QtConcurrent::run(&TvnWaveformCache::writeCache, file, *analysis);
  // Waits for the write, so the file is in place before the load counts as finished. writeCache
  // lets no exception out, so a failed write still returns the analysis.
  co_await writing;
  co_return analysis;
}

// A wrong waveform or count refuses the whole reply, while a wrong spectrum is simply left out. A
// missing count reads as 0, which makes hasSpectrum false.
std::optional<TvnCachedAudioAnalysis> TvnWaveformCache::analysisFromReply(const QVariant &reply) {
  if (reply.typeId() != QMetaType::QVariantMap && reply.typeId() != QMetaType::QVariantHash) return std::nullopt;
  const QVariantMap map = mapFrom(reply);
  const std::optional<QList<double>> numbers = numbersFrom(map.value(QStringLiteral("waveform")));
  if (!numbers) return std::nullopt;
  std::optional<QList<double>> waveform = sanitize(*numbers);
  if (!waveform) return std::nullopt;
  const std::optional<int> bandCount = countFrom(map.value(QStringLiteral("spectrumBandCount")));
  const std::optional<int> intervalMs = countFrom(map.value(QStringLiteral("spectrumIntervalMs")));
  if (!bandCount || !intervalMs) return std::nullopt;
  return TvnCachedAudioAnalysis(std::move(*waveform), spectrumFrom(map.value(QStringLiteral("spectrum"))), *bandCount,
                                *intervalMs);
}

std::optional<QList<double>> TvnWaveformCache::sanitize(QList<double> values) {
  // NaN would pass through the clamp unchanged, so values that are not finite are set to 0 first;
  // this holds for infinity too. 1.3 becomes 1 and -0.2 becomes 0.
  for (double &v : values) v = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
  if (values.size() != kWaveformLength) return std::nullopt;
  return values;
}

// Tells damaged files from merely unsuitable ones. Broken JSON, fields of a wrong type and bad
// Base64 remove the file; a document that is no object, or a waveform of another length, leaves it
// for writeCache to replace.
std::optional<TvnCachedAudioAnalysis> TvnWaveformCache::readCache(const QString &file) {
  if (!QFile::exists(file)) return std::nullopt;
  // An unreadable or damaged file is removed so the next load analyses again.
  auto discard = [&file]() -> std::optional<TvnCachedAudioAnalysis> {
    QFile::remove(file);
    return std::nullopt;
  };
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return discard();
  const QByteArray bytes = in.readAll();
  if (in.error() != QFileDevice::NoError) return discard();
  in.close();
  const std::optional<tvn::Json> parsed = tvn::parseJson(QByteArrayView(bytes));
  if (!parsed) return discard();
  if (!parsed->is_object()) return std::nullopt;
  const tvn::Json &doc = *parsed;

  QList<double> numbers;
  // An absent or null waveform leaves the list empty, and the length check in sanitize then ends
  // the read without removing the file.
  if (const auto it = doc.find("waveform"); it != doc.end() && !it->is_null()) {
    if (!it->is_array()) return discard();
    numbers.reserve(qsizetype(it->size()));
    for (const tvn::Json &v : *it)
      if (v.is_number()) numbers.append(v.get<double>());
  }
  std::optional<QList<double>> waveform = sanitize(std::move(numbers));
  if (!waveform) return std::nullopt;  // e.g. another length: left for the next analysis to replace

  std::optional<QByteArray> spectrum;
  // A missing, empty or non-text spectrum is no damage: the waveform is still returned, without a
  // spectrum.
  if (const auto it = doc.find("spectrum"); it != doc.end() && it->is_string()) {
    const std::string &text = it->get_ref<const std::string &>();
    if (!text.empty()) {
      // Strict decoding, because the default skips illegal characters, which would shift the bytes
      // behind them into other bands.
      auto decoded =
          QByteArray::fromBase64Encoding(QByteArray::fromStdString(text), QByteArray::AbortOnBase64DecodingErrors);
      if (!decoded) return discard();
      spectrum = *decoded;
    }
  }
  const auto countAt = [&doc](const char *name) {
    const auto it = doc.find(name);
    // An absent count reads as 0, the same as an explicit null, while a count of a wrong type
    // discards the file below.
    return it == doc.end() ? std::optional<int>(0) : countFrom(*it);
  };
  const std::optional<int> bandCount = countAt("spectrumBandCount");
  const std::optional<int> intervalMs = countAt("spectrumIntervalMs");
  if (!bandCount || !intervalMs) return discard();
  return TvnCachedAudioAnalysis(std::move(*waveform), std::move(spectrum), *bandCount, *intervalMs);
}

// The try block spans the whole body, so running out of memory while building the document also
// ends quietly and cannot fail the load that waits for it.
void TvnWaveformCache::writeCache(const QString &file, const TvnCachedAudioAnalysis &analysis) noexcept try {
  // Creates the missing parent folders as well, and succeeds when the folder is already there.
  if (!QDir().mkpath(QFileInfo(file).absolutePath())) return;
  tvn::Json doc = tvn::Json::object();
  tvn::Json waveform = tvn::Json::array();
  waveform.get_ref<tvn::Json::array_t &>().reserve(size_t(analysis.waveform().size()));
  for (double v : analysis.waveform()) waveform.push_back(v);
  doc["waveform"] = std::move(waveform);
  // hasSpectrum also guarantees that there are bytes to dereference. Without a usable spectrum the
  // counts are still written, and readCache accepts such a file.
  if (analysis.hasSpectrum()) doc["spectrum"] = analysis.spectrum()->toBase64().toStdString();
  doc["spectrumBandCount"] = analysis.spectrumBandCount();
  doc["spectrumIntervalMs"] = analysis.spectrumIntervalMs();
  replaceFile(file, tvn::jsonToBytes(doc));
} catch (...) {
  // A cache file that cannot be written only costs a later analysis.
}

#include "tvn_waveform_cache.moc"
