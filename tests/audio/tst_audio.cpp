// The waveform and spectrum cache over a fake "tvn/native_audio" handler, and
// the pure functions that read a waveform.

#include "tvn_json.h"
#include "tvn_method_channel.h"
#include "tvn_test_support.h"
#include "tvn_waveform_cache.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent>
#include <atomic>
#include <cmath>

using std::chrono::microseconds;
using std::chrono::milliseconds;
using Analysis = std::optional<TvnCachedAudioAnalysis>;

namespace {

// A stand-in for the host program: counts the requests and answers with a
// fixed reply, on the UI thread or, when asked, later from a worker.
struct FakeNativeAudio {
  // Kept apart from the fake and held by a shared pointer, because the handler keeps its own
  // reference and must find this data valid however long the registry holds it.
  struct Shared {
    // Counts calls of "getWaveform", including those answered with an error. The tests tell by it
    // whether a result came from the host or from a cache.
    std::atomic_int requests{0};
    QList<QVariantMap> arguments;  // touched on the UI thread only
    QVariant reply;
    QString errorCode;  // answer with this error when set
    // When set, the reply arrives from another thread after 40 ms, which leaves a request open
    // long enough for other loads to overlap it.
    bool fromWorker = false;
  };
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();

  FakeNativeAudio() { install(); }
  // The handler registry belongs to the whole process, so a fake that goes out of scope takes its
  // handler along.
  ~FakeNativeAudio() { TvnMethodChannels::instance().setHandler(kTvnNativeAudioChannel, {}); }

  void install() {
    TvnMethodChannels::instance().setHandler(
        kTvnNativeAudioChannel, [s = shared](const TvnMethodCall &call, const TvnMethodResult &result) {
          if (call.method != QLatin1String("getWaveform")) return result.notImplemented();
          // Counted and recorded before answering, so a test that has its result can already see
          // the request that led to it.
          ++s->requests;
          s->arguments.append(call.arguments.toMap());
          // Copies the reply and the error code now. A later change by the test does not alter an
          // answer under way, and the worker thread never touches the shared data.
          auto answer = [result, reply = s->reply, code = s->errorCode] {
            if (!code.isEmpty())
              result.error(code, QStringLiteral("Die Audiodatei enthält keine lesbare Tonspur."));
            else
              result.success(reply);
          };
          // The returned future is dropped on purpose, since the answer travels through the result
          // object.
          if (s->fromWorker)
            (void)QtConcurrent::run([answer] {
              QThread::msleep(40);
              answer();
            });
          else
            answer();
        });
  }
  int requests() const { return shared->requests; }
  // The request ID is the cache key, so cacheFile() turns it into the path of the file written for
  // that request. There must have been at least one request.
  QString lastRequestId() const { return shared->arguments.last().value("requestId").toString(); }
};

// A sawtooth from 0 to the scale that starts again after 100 values: with scale 1, index 0 gives
// 0, index 99 gives 1 and index 100 gives 0 again. Tests can thus work out the level expected at
// an index.
QVariantList waveformValues(double scale, int count = TvnWaveformCache::kWaveformLength) {
  QVariantList values;
  values.reserve(count);
  for (int i = 0; i < count; ++i) values.append(scale * double(i % 100) / 99.0);
  return values;
}

// A complete, valid reply: 72 spectrum bytes in 18 bands make 4 frames of 50 ms. The byte values
// run from 0 to 213, so they also cover the range where a signed char turns negative.
QVariantMap hostReply(double scale = 1.0) {
  QByteArray spectrum;
  for (int i = 0; i < 18 * 4; ++i) spectrum.append(char(i * 3));
  return {{"waveform", waveformValues(scale)},
          {"spectrum", spectrum},
          {"spectrumBandCount", 18},
          {"spectrumIntervalMs", 50}};
}

// Also serves tasks without a result, as a function returning void may return a void expression.
template <typename T>
T wait(QCoro::Task<T> &&task) {
  return tvn::test::waitFor(std::move(task));
}

QString cacheFile(const QString &key) { return TvnWaveformCache::cacheFolder() + "/" + key + ".json"; }

// A file that cannot be opened gives no bytes, and the check that follows on the content then
// fails.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Has to return void, as QVERIFY and QCOMPARE leave the function with a plain return. Truncating
// keeps no tail of a longer old file, and the destructor of the QFile flushes the bytes before a
// cache reads them.
void writeAll(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(f.write(bytes), bytes.size());
}

QList<double> constantLevels(int n, double v) { return QList<double>(n, v); }

}  // namespace

// Each test builds its own isolated cache, and often several in a row: they share the cache folder
// on disk but not their memory, so a second one acts like a newly started program.
class AudioTest : public QObject {
  Q_OBJECT
  QTemporaryDir m_songs;
  // Never reset, so no two songs of a run share a path and none can be answered from an entry made
  // for another.
  int m_made = 0;

  // A fresh non-empty "audio" file: the cache keys it by its status only and
  // never reads it.
  QString song(const QByteArray &content = "ID3 not really audio") {
    // The number is raised first, so the names begin with song-1.mp3. Empty content still creates
    // the file, with a size of 0, which unusableFilesAreNeverAnalysed() relies on.
    const QString path = m_songs.filePath(QStringLiteral("song-%1.mp3").arg(++m_made));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(content);
    return path;
  }

 private slots:
  void init() {
    tvn::test::failOnQmlWarnings();
    // The folder on disk outlives a test, so without this a load could be served from an earlier
    // test's file and never reach the fake host.
    QDir(TvnWaveformCache::cacheFolder()).removeRecursively();
    TvnMethodChannels::instance().setHandler(kTvnNativeAudioChannel, {});
  }

  // The first load asks the host and writes the cache file; the second comes
  // from memory; a new process reads the file and never asks.
  void loadsFromHostThenMemoryThenDisk() {
    // Three sources can give the result, and the request count tells them apart: it goes to 1 with
    // the first load and must stay there to the end.
    FakeNativeAudio host;
    host.shared->reply = hostReply();
    auto cache = TvnWaveformCache::createIsolated();
    const QString path = song();

    const Analysis first = wait(cache->loadAnalysis(path));
    QVERIFY(first);
    QCOMPARE(host.requests(), 1);
    const QVariantMap args = host.shared->arguments.first();
    QCOMPARE(args.value("path").toString(), path);
    QCOMPARE(args.value("sampleCount").toInt(), 8192);
    const QString key = args.value("requestId").toString();
    // The key is 64 lowercase hex digits and serves as the name of the cache file too.
    QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(key).hasMatch());
    QCOMPARE(first->waveform().size(), 8192);
    // Index 99 of the sawtooth is 99 / 99, the first full level.
    QCOMPARE(first->waveform()[99], 1.0);
    QCOMPARE(first->spectrumBandCount(), 18);
    QCOMPARE(first->spectrumIntervalMs(), 50);
    QCOMPARE(first->spectrumFrameCount(), 4);

    // The file: the keys in their order, the spectrum in Base64, no temporary left.
    const auto doc = tvn::parseJson(QByteArrayView(readAll(cacheFile(key))));
    QVERIFY(doc && doc->is_object());
    QStringList keys;
    for (auto it = doc->begin(); it != doc->end(); ++it) keys << QString::fromStdString(it.key());
    // "waveform" comes first although it would be last in alphabetical order, so the writer has to
    // keep the order of insertion.
    QCOMPARE(keys, (QStringList{"waveform", "spectrum", "spectrumBandCount", "spectrumIntervalMs"}));
    QCOMPARE((*doc)["waveform"].size(), size_t(8192));
    QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString((*doc)["spectrum"].get<std::string>())),
             *first->spectrum());
    // Exactly one file, named after the key: a temporary file left from writing would show up in
    // this list.
    QCOMPARE(QDir(TvnWaveformCache::cacheFolder()).entryList(QDir::Files), QStringList{key + ".json"});

    const Analysis again = wait(cache->loadAnalysis(path));
    QCOMPARE(host.requests(), 1);
    // QList shares its data between copies until one is changed, so equal addresses mean that
    // memory handed out the same entry. constData() is used because non-const access could detach
    // the copy.
    QCOMPARE(again->waveform().constData(), first->waveform().constData());  // the very same data
    QVERIFY(wait(cache->load(path)));

    // With no handler left, a request could not succeed any more, so the loads below can only come
    // from the file.
    TvnMethodChannels::instance().setHandler(kTvnNativeAudioChannel, {});
    auto nextProcess = TvnWaveformCache::createIsolated();
    // Asked before anything is loaded, when the new cache has nothing in memory: the file on disk
    // is enough to count as prepared.
    QVERIFY(wait(nextProcess->isPrepared(path)));
    const Analysis fromDisk = wait(nextProcess->loadAnalysis(path));
    QVERIFY(fromDisk);
    QCOMPARE(fromDisk->waveform(), first->waveform());
    QCOMPARE(fromDisk->spectrum(), first->spectrum());
    QCOMPARE(fromDisk->spectrumBandCount(), 18);
    QCOMPARE(fromDisk->spectrumIntervalMs(), 50);
    QCOMPARE(host.requests(), 1);
  }

  // Loads of one file that overlap share one request and one result, also when
  // the answer comes from another thread; preview listeners are kept but never called.
  void concurrentLoadsOfOneFileShareOneRequest() {
    FakeNativeAudio host;
    host.shared->reply = hostReply();
    // The delayed answer is what makes the loads overlap. A host answering at once could finish
    // the first load before the second begins.
    host.shared->fromWorker = true;
    auto cache = TvnWaveformCache::createIsolated();
    const QString path = song();
    const QString other = song("another song");

    int previews = 0;
    Analysis a, b, c;
    std::optional<QList<double>> waveformOnly;
    // QCoro tasks start running when they are created, so all four loads are under way before the
    // first co_await. The lambda is a temporary that lives until wait() returns, which keeps its
    // captured references usable throughout.
    wait([&]() -> QCoro::Task<> {
      auto ta = cache->loadAnalysis(path, [&](const QList<double> &) { ++previews; });
      auto tb = cache->loadAnalysis(path);
      auto tw = cache->load(path, [&](const QList<double> &) { ++previews; });
      auto tc = cache->loadAnalysis(other);
      a = co_await ta;
      b = co_await tb;
      waveformOnly = co_await tw;
      c = co_await tc;
    }());
    // Three of the four loads are for the same path and join one request, and the fourth makes the
    // second.
    QCOMPARE(host.requests(), 2);  // one per file
    QVERIFY(a && b && c && waveformOnly);
    QCOMPARE(a->waveform().constData(), b->waveform().constData());
    // load() gives the waveform alone but joins the same analysis as loadAnalysis().
    QCOMPARE(*waveformOnly, a->waveform());
    QCOMPARE(previews, 0);
  }

  // At most six files stay in memory, the least recently used leaves first.
  void memoryKeepsTheSixMostRecentlyUsed() {
    FakeNativeAudio host;
    host.shared->reply = hostReply();
    auto cache = TvnWaveformCache::createIsolated();
    QStringList songs;
    for (int i = 0; i < 7; ++i) songs << song(QByteArray("song ") + QByteArray::number(i));
    // Fills the memory to its limit with six requests, songs[0] being the oldest entry.
    for (int i = 0; i < 6; ++i) QVERIFY(wait(cache->loadAnalysis(songs[i])));
    QVERIFY(wait(cache->loadAnalysis(songs[0])));  // now the most recent: songs[1] is the oldest
    QVERIFY(wait(cache->loadAnalysis(songs[6])));  // evicts songs[1]
    // Six first loads and one for songs[6]. The repeated load of songs[0] came from memory and
    // only moved it to the front.
    QCOMPARE(host.requests(), 7);

    // Without the files on disk, only the evicted song has to be analysed again.
    QVERIFY(QDir(TvnWaveformCache::cacheFolder()).removeRecursively());
    // These loads change the order of use but add no entry, so none of the six can push out
    // another.
    for (int i : {0, 2, 3, 4, 5, 6}) {
      QVERIFY(wait(cache->isPrepared(songs[i])));
      QVERIFY(wait(cache->loadAnalysis(songs[i])));
    }
    QCOMPARE(host.requests(), 7);
    // Only asks and does not start an analysis: the count below rises by one, and that one belongs
    // to the load.
    QVERIFY(!wait(cache->isPrepared(songs[1])));
    QVERIFY(wait(cache->loadAnalysis(songs[1])));
    QCOMPARE(host.requests(), 8);
  }

  // A failed analysis is remembered as none: no second request, and it counts
  // as prepared; nothing is written to disk.
  void failedAnalysisIsRememberedAsNone_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("error reply") << "error";
    QTest::newRow("empty success") << "empty";
    QTest::newRow("no handler") << "none";
  }
  void failedAnalysisIsRememberedAsNone() {
    QFETCH(QString, how);
    // Optional, because the "no handler" row must have no fake at all: init() has removed the
    // handler and none is installed. The "empty success" row keeps the default reply, an invalid
    // QVariant.
    std::optional<FakeNativeAudio> host;
    if (how != "none") {
      host.emplace();
      if (how == "error") host->shared->errorCode = "audio_analysis_failed";
    }
    auto cache = TvnWaveformCache::createIsolated();
    const QString path = song();
    QVERIFY(!wait(cache->loadAnalysis(path)));
    // The waveform-only load meets the same remembered failure, so the host is not asked again for
    // it either.
    QVERIFY(!wait(cache->load(path)));
    if (host) QCOMPARE(host->requests(), 1);
    // Prepared means that no analysis is left to do, not that there is a result.
    QVERIFY(wait(cache->isPrepared(path)));
    // The failure is kept in memory only, so a new cache will ask the host again.
    QVERIFY(QDir(TvnWaveformCache::cacheFolder()).entryList(QDir::Files).isEmpty());
  }

  // Paths that are not a usable file give none without asking the host, and
  // nothing is remembered for them.
  void unusableFilesAreNeverAnalysed_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << "   ";
    QTest::newRow("missing") << m_songs.filePath("missing.mp3");
    // A marker, replaced in the test by a real file of 0 bytes.
    QTest::newRow("empty file") << "EMPTY";
    QTest::newRow("folder") << m_songs.path();
  }
  void unusableFilesAreNeverAnalysed() {
    QFETCH(QString, path);
    if (path == "EMPTY") path = song("");
    FakeNativeAudio host;
    host.shared->reply = hostReply();
    auto cache = TvnWaveformCache::createIsolated();
    QVERIFY(!wait(cache->loadAnalysis(path)));
    // Unlike a failed analysis, these paths do not count as prepared. A file that turns up later
    // under the same path can therefore still be analysed.
    QVERIFY(!wait(cache->isPrepared(path)));
    QCOMPARE(host.requests(), 0);
  }

  // The path is trimmed; the host gets it absolute.
  void pathIsTrimmedAndMadeAbsolute() {
    FakeNativeAudio host;
    host.shared->reply = hostReply();
    auto cache = TvnWaveformCache::createIsolated();
    const QString path = song();
    const QString saved = QDir::currentPath();
    // The working directory belongs to the whole process. It is set back right after the load and
    // before any check, because a failing check leaves the function at once.
    QDir::setCurrent(m_songs.path());
    // Carries blanks in front, a line break behind and a relative name, so the cache has to trim
    // first and then resolve against the working directory.
    const Analysis analysis = wait(cache->loadAnalysis("  " + QFileInfo(path).fileName() + "\n"));
    QDir::setCurrent(saved);
    QVERIFY(analysis);
    QCOMPARE(host.shared->arguments.first().value("path").toString(), path);
    // The same file by its absolute path has the same key: served from memory.
    QVERIFY(wait(cache->loadAnalysis(path)));
    // Had the relative spelling led to another key, the second load would have asked the host
    // again.
    QCOMPARE(host.requests(), 1);
  }

  // A changed file gets a new key and a new analysis; the old cache file stays.
  void touchingAFileGivesANewAnalysis() {
    FakeNativeAudio host;
    host.shared->reply = hostReply();
    auto cache = TvnWaveformCache::createIsolated();
    const QString path = song();
    QVERIFY(wait(cache->loadAnalysis(path)));
    const QString oldKey = host.lastRequestId();
    {
      QFile f(path);
      // setFileTime() works on an open file only. The content stays as it was, so the new time
      // alone has to change the key.
      QVERIFY(f.open(QIODevice::ReadWrite));
      // A whole minute is far more than the resolution of file times, so the change cannot be lost
      // in rounding.
      QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    }
    QVERIFY(wait(cache->loadAnalysis(path)));
    QCOMPARE(host.requests(), 2);
    QVERIFY(host.lastRequestId() != oldKey);
    // Both keys have their file: the new analysis is stored beside the old one and does not
    // overwrite it.
    QVERIFY(QFile::exists(cacheFile(oldKey)));
    QVERIFY(QFile::exists(cacheFile(host.lastRequestId())));
  }

  // Replies are checked before use: numbers only, values limited to 0..1,
  // exactly 8192 of them; counts truncated; a spectrum as bytes or integers.
  void hostRepliesAreCheckedBeforeUse_data() {
    // In the rows that are not accepted, the columns after "accepted" are fillers, since the test
    // returns before it reads them.
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QList<double>>("firstLevels");
    QTest::addColumn<QByteArray>("spectrum");
    QTest::addColumn<int>("bandCount");
    QTest::addColumn<int>("intervalMs");

    QTest::newRow("not a map") << QVariant(QVariantList{1, 2}) << false << QList<double>{} << QByteArray() << 0 << 0;
    // One value too few, right below the required 8192. Such a waveform is refused and not padded.
    QTest::newRow("8191 values") << QVariant(QVariantMap{{"waveform", waveformValues(1, 8191)}}) << false
                                 << QList<double>{} << QByteArray() << 0 << 0;
    QTest::newRow("waveform missing") << QVariant(QVariantMap{{"spectrumBandCount", 18}}) << false << QList<double>{}
                                      << QByteArray() << 0 << 0;
    // The waveform is complete here, yet one count of the wrong type makes the whole reply
    // unusable.
    QTest::newRow("count is text") << QVariant(
                                          QVariantMap{{"waveform", waveformValues(1)}, {"spectrumBandCount", "18"}})
                                   << false << QList<double>{} << QByteArray() << 0 << 0;

    QVariantList messy = waveformValues(0.5);
    // Neither NaN nor infinity is a usable level and both become 0. Infinity is not limited to 1,
    // unlike the finite 7 at index 3.
    messy[0] = std::nan("");
    messy[1] = INFINITY;
    messy[2] = -0.5;
    messy[3] = 7;
    // Pushes the old index 4 to 5, and dropping the text moves it back, so index 4 is expected to
    // hold 0.5 * 4 / 99. With the invalid value appended below, 8194 entries come in and 8192
    // numbers remain.
    messy.insert(4, "loud");  // not a number: dropped, so 8192 numbers remain
    messy.append(QVariant());
    // Integers in the spectrum keep their lowest byte: 261 is 256 + 5 and gives 5, and -1 gives
    // 0xff. The expected bytes need an explicit length because they contain a zero. The counts are
    // cut and not rounded, so 2.9 becomes 2.
    QTest::newRow("sanitised, counts truncated")
        << QVariant(QVariantMap{{"waveform", messy},
                                {"spectrum", QVariantList{261, -1, 0, 7}},
                                {"spectrumBandCount", 2.9},
                                {"spectrumIntervalMs", 50.0}})
        << true << QList<double>{0, 0, 0, 1, 0.5 * 4 / 99.0} << QByteArray("\x05\xff\x00\x07", 4) << 2 << 50;
    // Text is not a form the spectrum may have in a reply, though the cache file stores it that
    // way. It is left out without refusing the reply, and missing counts become 0.
    QTest::newRow("no counts, spectrum as text")
        << QVariant(QVariantMap{{"waveform", waveformValues(1)}, {"spectrum", "AAEC"}}) << true
        << QList<double>{0, 1 / 99.0} << QByteArray() << 0 << 0;
  }
  void hostRepliesAreCheckedBeforeUse() {
    QFETCH(QVariant, reply);
    QFETCH(bool, accepted);
    QFETCH(QList<double>, firstLevels);
    QFETCH(QByteArray, spectrum);
    QFETCH(int, bandCount);
    QFETCH(int, intervalMs);
    FakeNativeAudio host;
    host.shared->reply = reply;
    auto cache = TvnWaveformCache::createIsolated();
    const Analysis analysis = wait(cache->loadAnalysis(song()));
    QCOMPARE(bool(analysis), accepted);
    if (!accepted) return;
    QCOMPARE(analysis->waveform().size(), 8192);
    for (int i = 0; i < firstLevels.size(); ++i) QCOMPARE(analysis->waveform()[i], firstLevels[i]);
    // A missing spectrum is compared as empty bytes, so the rows need no extra column for it.
    QCOMPARE(analysis->spectrum().value_or(QByteArray()), spectrum);
    QCOMPARE(analysis->spectrumBandCount(), bandCount);
    QCOMPARE(analysis->spectrumIntervalMs(), intervalMs);

    // What was written reads back the same; the spectrum only when it is usable.
    const QByteArray written = readAll(cacheFile(host.lastRequestId()));
    // The closing quote in the pattern matters, since "spectrumBandCount" and "spectrumIntervalMs"
    // begin with the same word.
    QCOMPARE(written.contains("\"spectrum\""), analysis->hasSpectrum());
    TvnMethodChannels::instance().setHandler(kTvnNativeAudioChannel, {});
    // The song was made inside the first load call, so its path is taken from the recorded
    // request. The temporary cache lives until the end of this full expression, which is after the
    // wait.
    const Analysis reread =
        wait(TvnWaveformCache::createIsolated()->loadAnalysis(host.shared->arguments[0]["path"].toString()));
    QVERIFY(reread);
    QCOMPARE(reread->waveform(), analysis->waveform());
    QCOMPARE(reread->spectrumBandCount(), bandCount);
    QCOMPARE(reread->hasSpectrum(), analysis->hasSpectrum());
  }

  // A cache file that cannot be used leads to a new analysis. A damaged one is
  // deleted; one that is only not what this version writes is left for the next
  // successful analysis to replace.
  void unusableCacheFilesAreAnalysedAgain_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("deleted");
    // Well-formed JSON with the right keys, but one level short: the case between damaged and
    // usable.
    const QByteArray shortWaveform =
        tvn::jsonToBytes(tvn::Json{{"waveform", std::vector<double>(8191, 0.5)}, {"spectrumBandCount", 18}});
    QTest::newRow("invalid JSON") << QByteArray("{\"waveform\": [0.1, 0.2") << true;
    QTest::newRow("invalid UTF-8") << QByteArray("{\"waveform\": \"\xff\xfe\"}") << true;
    // The waveform could be used here, but a spectrum that does not decode spoils the whole file.
    QTest::newRow("invalid Base64") << tvn::jsonToBytes(tvn::Json{{"waveform", std::vector<double>(8192, 0.5)},
                                                                  {"spectrum", "not base64!"},
                                                                  {"spectrumBandCount", 18}})
                                    << true;
    QTest::newRow("count not a number") << tvn::jsonToBytes(tvn::Json{{"waveform", std::vector<double>(8192, 0.5)},
                                                                      {"spectrumBandCount", "eighteen"}})
                                        << true;
    QTest::newRow("8191 values") << shortWaveform << false;
    QTest::newRow("not an object") << QByteArray("[0.5, 0.5]") << false;
  }
  void unusableCacheFilesAreAnalysedAgain() {
    QFETCH(QByteArray, content);
    QFETCH(bool, deleted);
    FakeNativeAudio host;
    host.shared->reply = hostReply();
    const QString path = song();
    // Run only to have a valid cache file written and to learn its key. Each load in this test
    // uses a new cache, as memory would otherwise answer and the file would not be read.
    QVERIFY(wait(TvnWaveformCache::createIsolated()->loadAnalysis(path)));
    const QString file = cacheFile(host.lastRequestId());
    writeAll(file, content);

    // The host fails this time, so the cache file shows what reading did to it.
    host.shared->errorCode = "audio_analysis_failed";
    // Two things must show: the file was not accepted, as the host was asked, and no result was
    // written over it, as the host failed.
    QVERIFY(!wait(TvnWaveformCache::createIsolated()->loadAnalysis(path)));
    QCOMPARE(host.requests(), 2);
    QCOMPARE(QFile::exists(file), !deleted);
    // A file that is kept must be untouched, byte for byte.
    if (!deleted) QCOMPARE(readAll(file), content);

    host.shared->errorCode.clear();
    // Another new cache, because the one before remembers the failure as none and would not ask
    // again.
    const Analysis analysis = wait(TvnWaveformCache::createIsolated()->loadAnalysis(path));
    QVERIFY(analysis);
    QCOMPARE(host.requests(), 3);
    const auto doc = tvn::parseJson(QByteArrayView(readAll(file)));
    QVERIFY(doc && doc->is_object());
    QCOMPARE((*doc)["waveform"].size(), size_t(8192));
    // The file is written under this temporary name first, and a finished write must not leave it
    // behind.
    QVERIFY(!QFile::exists(file + ".tmp"));
  }

  // A cache file written by hand is read leniently: numbers truncated, missing
  // counts 0, levels limited to 0..1.
  void handWrittenCacheFileIsRead() {
    FakeNativeAudio host;
    host.shared->reply = hostReply();
    const QString path = song();
    // Creates the cache file whose name is needed below. Its content is then replaced by the
    // handwritten one.
    QVERIFY(wait(TvnWaveformCache::createIsolated()->loadAnalysis(path)));
    std::vector<double> levels(8192, 0.25);
    levels[0] = 3.0;
    levels[1] = -1.0;
    // The interval is left out on purpose. Three bytes in three bands would make one whole frame,
    // but without an interval the spectrum cannot be placed in time and does not count.
    tvn::Json doc{{"waveform", levels},
                  {"spectrum", QByteArray("\x01\x02\x03", 3).toBase64().toStdString()},
                  {"spectrumBandCount", 3.7}};
    writeAll(cacheFile(host.lastRequestId()), tvn::jsonToBytes(doc));
    const Analysis analysis = wait(TvnWaveformCache::createIsolated()->loadAnalysis(path));
    // Still 1, so the levels checked below come from the handwritten file and not from a new
    // analysis.
    QCOMPARE(host.requests(), 1);
    QVERIFY(analysis);
    QCOMPARE(analysis->waveform()[0], 1.0);
    QCOMPARE(analysis->waveform()[1], 0.0);
    QCOMPARE(analysis->waveform()[2], 0.25);
    QCOMPARE(*analysis->spectrum(), QByteArray("\x01\x02\x03", 3));
    QCOMPARE(analysis->spectrumBandCount(), 3);
    QCOMPARE(analysis->spectrumIntervalMs(), 0);
    QVERIFY(!analysis->hasSpectrum());
    QVERIFY(analysis->spectrumAt(microseconds(0)).isEmpty());
  }

  void spectrumAtInterpolatesBetweenFrames_data() {
    QTest::addColumn<qint64>("positionMs");
    QTest::addColumn<QList<double>>("levels");
    QTest::newRow("start") << qint64(0) << QList<double>{0.0, 1.0};
    // 25 ms is half of a 50 ms frame, so each band lies halfway between its neighbours: from 0.0
    // to 0.4 gives 0.2, and from 1.0 to 0.2 gives 0.6.
    QTest::newRow("between frames 0 and 1") << qint64(25) << QList<double>{0.2, 0.6};
    QTest::newRow("frame 1") << qint64(50) << QList<double>{0.4, 0.2};
    QTest::newRow("before the start") << qint64(-15) << QList<double>{0.0, 1.0};
    QTest::newRow("far before the start") << qint64(-1000) << QList<double>{0.0, 1.0};
    // The last whole frame starts at 100 ms. It has no successor to blend with, so its levels hold
    // from there on, however late the position.
    QTest::newRow("inside the last frame") << qint64(125) << QList<double>{0.8, 0.0};
    QTest::newRow("past the end") << qint64(60000) << QList<double>{0.8, 0.0};
  }
  void spectrumAtInterpolatesBetweenFrames() {
    QFETCH(qint64, positionMs);
    QFETCH(QList<double>, levels);
    // Three frames of two bands and a partial fourth frame, which does not count.
    const TvnCachedAudioAnalysis analysis(constantLevels(8192, 0), QByteArray("\x00\xff\x66\x33\xcc\x00\x11", 7), 2,
                                          50);
    // Seven bytes in two bands give 7 / 2 = 3 frames, and the byte left over is ignored.
    QCOMPARE(analysis.spectrumFrameCount(), 3);
    const QList<double> got = analysis.spectrumAt(milliseconds(positionMs));
    QCOMPARE(got.size(), 2);
    // Interpolated values carry rounding errors, so they are compared with a small tolerance.
    for (int b = 0; b < 2; ++b) QVERIFY2(std::fabs(got[b] - levels[b]) < 1e-12, qPrintable(QString::number(got[b])));
  }

  void hasSpectrumNeedsAWholeFrame_data() {
    QTest::addColumn<QVariant>("spectrum");
    QTest::addColumn<int>("bandCount");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<bool>("has");
    QTest::addColumn<int>("frames");
    QTest::newRow("one frame") << QVariant(QByteArray(18, 'a')) << 18 << 50 << true << 1;
    QTest::newRow("none") << QVariant() << 18 << 50 << false << 0;
    QTest::newRow("empty") << QVariant(QByteArray()) << 18 << 50 << false << 0;
    QTest::newRow("shorter than a frame") << QVariant(QByteArray(17, 'a')) << 18 << 50 << false << 0;
    // Without bands there is no frame size, and the count is 0 instead of a division by zero.
    QTest::newRow("no band count") << QVariant(QByteArray(36, 'a')) << 0 << 50 << false << 0;
    // The frame count comes from the bytes and bands alone, 36 / 18 = 2. The interval matters only
    // for whether the spectrum can be used.
    QTest::newRow("no interval") << QVariant(QByteArray(36, 'a')) << 18 << 0 << false << 2;
  }
  void hasSpectrumNeedsAWholeFrame() {
    QFETCH(QVariant, spectrum);
    QFETCH(int, bandCount);
    QFETCH(int, intervalMs);
    QFETCH(bool, has);
    QFETCH(int, frames);
    // An invalid QVariant stands for no spectrum at all, which keeps that case apart from a
    // spectrum that is present but has no bytes.
    const std::optional<QByteArray> bytes =
        spectrum.isValid() ? std::optional<QByteArray>(spectrum.toByteArray()) : std::nullopt;
    // The waveform is empty, so it plays no part in whether there is a spectrum.
    const TvnCachedAudioAnalysis analysis({}, bytes, bandCount, intervalMs);
    QCOMPARE(analysis.hasSpectrum(), has);
    QCOMPARE(analysis.spectrumFrameCount(), frames);
    // spectrumAt() gives levels exactly when hasSpectrum() is true, so callers can test either.
    QCOMPARE(analysis.spectrumAt(microseconds(0)).isEmpty(), !has);
  }

  void visualLevelOfARange_data() {
    QTest::addColumn<QList<double>>("levels");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("expected");
    QTest::newRow("no levels") << QList<double>{} << 0.0 << 1.0 << 0.0;
    QTest::newRow("constant 1") << constantLevels(100, 1.0) << 0.2 << 0.6 << 1.0;
    QTest::newRow("all zero") << constantLevels(100, 0.0) << 0.0 << 1.0 << 0.0;
    // Start and end meet at 0.5 of four levels, which is index 2, the only loud one. A range
    // without width still takes in that level.
    QTest::newRow("empty range covers one level") << QList<double>{0, 0, 1, 0} << 0.5 << 0.5 << 1.0;
    // The range is limited to 0..1 and takes in both levels. 0.625 is the mean of their squares,
    // (0.25 + 1) / 2.
    QTest::newRow("fractions limited") << QList<double>{0.5, 1.0} << -3.0 << 7.0
                                       << std::pow(0.78 * std::sqrt(0.625) + 0.22, 3.2);
    // The levels become 1 and 0 before they are used, and the mean of their squares is 0.5.
    QTest::newRow("levels limited") << QList<double>{2.0, -1.0} << 0.0 << 1.0
                                    << std::pow(0.78 * std::sqrt(0.5) + 0.22, 3.2);
  }
  void visualLevelOfARange() {
    QFETCH(QList<double>, levels);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, expected);
    QVERIFY(std::fabs(tvnWaveformVisualLevelForRange(levels, start, end) - expected) < 1e-12);
  }

  void firstAudiblePoint_data() {
    QTest::addColumn<QList<double>>("levels");
    QTest::addColumn<qint64>("durationUs");
    QTest::addColumn<qint64>("expectedUs");  // -1: none

    // 1000 levels over 10 s: 10 ms each, a 90 ms window of 9 levels. The loudest
    // level is 0.4, so the threshold is the floor 0.015, not 0.01: the long
    // stretch at 0.012 does not count, nor does a lone spike.
    QList<double> song(1000, 0.0);
    for (int i = 100; i < 200; ++i) song[i] = 0.012;
    song[60] = 0.3;
    // Has to run before the next line, or it would overwrite the loudest level at index 600.
    for (int i = 200; i < 1000; ++i) song[i] = 0.02;
    song[600] = 0.4;
    // Index 200 is the first from which the levels stay above 0.015, and 200 * 10 ms is 2,000,000
    // µs.
    QTest::newRow("threshold floor, spike skipped") << song << qint64(10'000'000) << qint64(2'000'000);
    QTest::newRow("silent") << constantLevels(100, 0.0) << qint64(1'000'000) << qint64(-1);
    QTest::newRow("no duration") << constantLevels(100, 0.5) << qint64(0) << qint64(-1);
    QTest::newRow("no levels") << QList<double>{} << qint64(1'000'000) << qint64(-1);
    // Two levels over 1001 µs are 500.5 µs each, so the start of the second is rounded up to 501.
    QTest::newRow("rounded half away from zero") << QList<double>{0, 1} << qint64(1001) << qint64(501);
  }
  void firstAudiblePoint() {
    QFETCH(QList<double>, levels);
    QFETCH(qint64, durationUs);
    QFETCH(qint64, expectedUs);
    const auto start = tvnWaveformAudioStart(levels, microseconds(durationUs));
    // A real start is never negative, so -1 can stand for none in the table.
    QCOMPARE(start ? start->count() : -1, expectedUs);
  }

  void snappingALiveMark_data() {
    QTest::addColumn<int>("onset");  // first loud level; the levels before are 0
    QTest::addColumn<qint64>("tappedMs");
    QTest::addColumn<qint64>("expectedMs");
    // 1000 levels over 10 s: the window reaches 18 levels (180 ms) back and 3 (30 ms) ahead.
    QTest::newRow("onset 100 ms before") << 490 << qint64(5000) << qint64(4900);
    // The tap at 5000 ms falls on level 500. The rise at 502 is two levels ahead and within the
    // three allowed, so the mark moves forward to 5020 ms.
    QTest::newRow("onset 20 ms after") << 502 << qint64(5000) << qint64(5020);
    // Level 475 is 25 levels back, beyond the 18 in reach, so the mark stays where it was tapped.
    QTest::newRow("onset 250 ms before: no rise in reach") << 475 << qint64(5000) << qint64(5000);
    QTest::newRow("onset 80 ms after: no rise in reach") << 508 << qint64(5000) << qint64(5000);
    // The tap is on level 3 and the rise on level 2, but the earliest level a mark can move to is
    // 4, which is 40 ms.
    QTest::newRow("never below level 4") << 2 << qint64(30) << qint64(40);
    // With 1000 levels the last possible one is 996, so the mark lands on 9960 ms although the
    // rise is at 998.
    QTest::newRow("never above level n - 4") << 998 << qint64(9980) << qint64(9960);
  }
  void snappingALiveMark() {
    QFETCH(int, onset);
    QFETCH(qint64, tappedMs);
    QFETCH(qint64, expectedMs);
    QList<double> levels(1000, 0.0);
    // A single step from silence to 0.5, so there is exactly one rise the mark could move to.
    for (int i = onset; i < 1000; ++i) levels[i] = 0.5;
    const microseconds snapped = tvnSnapLiveMarkToWaveform(milliseconds(10'000), levels, milliseconds(tappedMs));
    QCOMPARE(snapped.count(), expectedMs * 1000);
  }

  void snappingNeedsEnoughLevelsAndADuration() {
    // There is a rise in these levels, so it is their small number that leaves the mark unchanged.
    const QList<double> seven{0, 0, 0, 0, 1, 1, 1};
    QCOMPARE(tvnSnapLiveMarkToWaveform(milliseconds(1000), seven, milliseconds(500)), milliseconds(500));
    QList<double> levels(100, 0.0);
    // Over one second this rise would lie right at 500 ms. The zero duration below leaves no time
    // per level, and the tap comes back as it was.
    for (int i = 50; i < 100; ++i) levels[i] = 1;
    QCOMPARE(tvnSnapLiveMarkToWaveform(microseconds(0), levels, milliseconds(500)), milliseconds(500));
    // A tap far outside the track stays where it is.
    QCOMPARE(tvnSnapLiveMarkToWaveform(milliseconds(1000), levels, microseconds(INT64_MAX)), microseconds(INT64_MAX));
  }
};

// Each function hands out its test as a plain QObject, which is all the main function needs, so
// the test classes themselves need not be known here.
QObject *makeRealPlayerTest();
QObject *makePlaybackEngineTest();
QObject *makeSourcesTest();
QObject *makeRealSourcesTest();

QObject *makeCachedSpectrumTest();
QObject *makeStagePlayerTest();
QObject *makeStagePlayerGuideTest();

// All these test objects run in one process and share the handler registry and the cache folder,
// which is why AudioTest clears both before each of its tests.
TVN_TEST_MAIN(new AudioTest, makeRealPlayerTest(), makePlaybackEngineTest(), makeCachedSpectrumTest(), makeSourcesTest(),
              makeRealSourcesTest(), makeStagePlayerTest(), makeStagePlayerGuideTest())
#include "tst_audio.moc"
