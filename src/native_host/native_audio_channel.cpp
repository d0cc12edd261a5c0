/*
 * Answers audio method calls by running each analysis on a worker thread. The calling thread
 * checks the method name and the arguments, so that only a valid request is queued; the worker
 * then analyses the file, packs the outcome into a map and answers through its captured result
 * object. Pool and stop flag live in one function-local static that the workers share, and its
 * destructor ends the work at process exit.
 */
#include "native_audio_channel.h"

#include "tvn_numbers.h"

#include "native_audio_analysis.h"

#include <QThreadPool>
#include <limits>
#include <atomic>

namespace tvn::host {

namespace {

// Analyses run on their own pool so a few long files never hold up the short
// file work of the application on the global pool. When the process ends, the
// running analyses are told to stop and are waited for.
struct AnalysisPool {
  QThreadPool pool;
  std::atomic_bool stopping{false};
  AnalysisPool() { pool.setObjectName(QStringLiteral("tvn-audio-analysis")); }
  // The flag has to be set before the wait, or the wait would last as long as the longest file.
  // Waiting in the body also keeps the flag alive while workers still read it, since members are
  // destroyed only afterwards.
  ~AnalysisPool() {
    stopping = true;
    pool.waitForDone();
  }
};

AnalysisPool &analysisPool() {
  static AnalysisPool instance;
  return instance;
}

QVariantMap successReply(AudioAnalysis &&analysis) {
  QVariantList waveform;
  waveform.reserve(qsizetype(analysis.waveform.size()));
  for (double v : analysis.waveform) waveform.append(v);
  // Frees the doubles once they are in the list, so both copies are not held while the rest is
  // built.
  analysis.waveform = {};
  QVariantMap reply;
  reply.insert(QStringLiteral("waveform"), waveform);
  reply.insert(QStringLiteral("spectrum"), analysis.spectrum);
  reply.insert(QStringLiteral("spectrumBandCount"), kSpectrumBandCount);
  reply.insert(QStringLiteral("spectrumIntervalMs"), kSpectrumIntervalMs);
  return reply;
}

}  // namespace

std::optional<WaveformRequest> readWaveformRequest(const QVariant &arguments) {
  QVariantMap map;
  if (arguments.typeId() == QMetaType::QVariantMap)
    map = arguments.toMap();
  else if (arguments.typeId() == QMetaType::QVariantHash) {
    const QVariantHash hash = arguments.toHash();
    for (auto it = hash.begin(); it != hash.end(); ++it) map.insert(it.key(), it.value());
  } else {
    return std::nullopt;
  }
  const QVariant path = map.value(QStringLiteral("path"));
  if (path.typeId() != QMetaType::QString || path.toString().isEmpty()) return std::nullopt;
  const QVariant count = map.value(QStringLiteral("sampleCount"));
  if (!tvn::isIntegerVariant(count)) return std::nullopt;
  std::int64_t sampleCount = 0;
  // An unsigned count above the signed maximum would turn negative and be refused below, so it is
  // capped: 2^63 becomes 2^63 - 1.
  if (count.typeId() == QMetaType::ULongLong || count.typeId() == QMetaType::ULong) {
    const qulonglong u = count.toULongLong();
    sampleCount = u > qulonglong(std::numeric_limits<std::int64_t>::max()) ? std::numeric_limits<std::int64_t>::max()
                                                                           : std::int64_t(u);
  } else {
    sampleCount = count.toLongLong();
  }
  if (sampleCount <= 0) return std::nullopt;
  return WaveformRequest{path.toString(), sampleCount};
}

void handleNativeAudioCall(const TvnMethodCall &call, const TvnMethodResult &result) {
  if (call.method != QLatin1String("getWaveform")) {
    result.notImplemented();
    return;
  }
  const std::optional<WaveformRequest> request = readWaveformRequest(call.arguments);
  if (!request) {
    // Unusable arguments get an empty success, not an error.
    result.success();
    return;
  }
  AnalysisPool &pool = analysisPool();
  // Request and result are captured by value because this function returns before the worker is
  // done. The pool may go by reference: its destructor waits for this task.
  pool.pool.start([request = *request, result, &pool] {
    // Every outcome ends in exactly one answer; nothing may escape the worker.
    try {
      result.success(successReply(analyzeAudioFile(request.path, request.sampleCount, &pool.stopping)));
    } catch (const AudioAnalysisError &e) {
      result.error(QStringLiteral("audio_analysis_failed"), e.description);
    } catch (const std::bad_alloc &) {
      result.error(QStringLiteral("audio_analysis_failed"),
                   QStringLiteral("Der Audiopuffer konnte nicht erstellt werden."));
    } catch (const std::exception &e) {
      result.error(QStringLiteral("audio_analysis_failed"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
      result.error(QStringLiteral("audio_analysis_failed"), QStringLiteral("Unbekannter Fehler der Audioanalyse."));
    }
  });
}

void installNativeAudioChannel() {
  TvnMethodChannels::instance().setHandler(QString::fromLatin1(kTvnNativeAudioChannel), handleNativeAudioCall);
}

}  // namespace tvn::host
