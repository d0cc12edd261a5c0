// Main tracks read into memory before they play, and in the background while
// nothing plays. Every start of playback stops the warm-up first; it resumes
// when the host is idle again.

#include "tvn_async.h"
#include "main_track_warmup_types.h"
#include "playback_engine.h"

#include "log_sink.h"
#include "team_source.h"
#include "tvn_clock.h"
#include "tvn_waveform_cache.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>
#include <algorithm>
#include <utility>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// An empty error means the file could be looked at; the other fields hold their defaults
// otherwise. Callers also test regular and size, so folders and empty files are turned away.
struct FileStatus {
  bool regular = false;
  qint64 size = 0;
  qint64 modifiedMicros = 0;
  QString error;
};

// Runs on a worker thread through QtConcurrent, since a slow drive would otherwise block the event
// loop. It must therefore not touch the engine.
FileStatus statFile(const QString &path) {
  FileStatus s;
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
    s.error = QString::fromLocal8Bit(std::strerror(errno));
    return s;
  }
  s.regular = S_ISREG(st.st_mode);
  s.size = qint64(st.st_size);
  // Whole microseconds, the rest dropped: 5 s and 250,000,999 ns give 5,250,000.
  s.modifiedMicros = qint64(st.st_mtim.tv_sec) * 1'000'000 + st.st_mtim.tv_nsec / 1000;
  return s;
}

QString megabytes(qint64 bytes) { return QString::number(double(bytes) / 1048576.0, 'f', 1); }

}  // namespace

// The key of a song in memory. Size and modification time are part of it, so a file replaced under
// the same name gets a new key and its old bytes are not found any more. The path is made absolute
// and cleaned so that two spellings of one path meet in one entry.
QString TvnPlaybackEngine::mainTrackMemoryIdentity(const QString &file, qint64 size, qint64 modifiedMicros) {
  return QDir::cleanPath(QFileInfo(file).absoluteFilePath()) + QLatin1Char('|') + QString::number(size) +
         QLatin1Char('|') + QString::number(modifiedMicros);
}

// The current team's song comes first, and a path named twice keeps its first place. The warm-up
// reads in this order, which decides who gets room when the budget runs short.
QStringList TvnPlaybackEngine::allMainTrackPaths() const {
  QStringList paths;
  auto add = [&paths](const QString &text) {
    const QString t = text.trimmed();
    if (!t.isEmpty() && !paths.contains(t)) paths << t;
  };
  if (const TvnTeamPtr current = m_teams.currentTeam()) add(current->track);
  for (const auto &team : m_teams.teams())
    for (const auto &program : team->resolvedMainPrograms()) add(program.track);
  return paths;
}

// Only looks and loads nothing. A file that changed on disk since it was read counts as not in
// memory, because its key differs.
QCoro::Task<bool> TvnPlaybackEngine::isMainTrackInMemory(QString file) {
  QPointer<TvnPlaybackEngine> self(this);
  auto work = QtConcurrent::run([file] { return statFile(file); });
  const FileStatus s = co_await work;
  // The page may have ended while the file was looked at.
  if (!self) co_return false;
  if (!s.error.isEmpty() || !s.regular || s.size <= 0) co_return false;
  const auto it = m_playback.mainTrackMemory.constFind(mainTrackMemoryIdentity(file, s.size, s.modifiedMicros));
  co_return it != m_playback.mainTrackMemory.cend() && it->size() == s.size;
}

// With nothing to keep, any held song may give way to this one. A declined song gives false just
// like a failed read.
QCoro::Task<bool> TvnPlaybackEngine::loadMainTrackIntoMemory(QString file) {
  auto reading = readMainTrackIntoMemory(file, {});
  co_return co_await reading == MemoryRead::loaded;
}

// Looks at the file, then takes the shortest way: bytes already held, a read already under way, or
// a new read if the limits allow it. "Declined" means the song is too large or finds no room and
// plays from its file; "failed" means the file could not be used or changed while it was read.
QCoro::Task<TvnPlaybackEngine::MemoryRead> TvnPlaybackEngine::readMainTrackIntoMemory(QString file, QSet<QString> keep) {
  QPointer<TvnPlaybackEngine> self(this);
  auto statWork = QtConcurrent::run([file] { return statFile(file); });
  const FileStatus s = co_await statWork;
  if (!self) co_return MemoryRead::failed;
  if (!s.error.isEmpty()) {
    m_log.appendLog(QStringLiteral("Hauptlied konnte nicht geprüft werden: ") + s.error);
    co_return MemoryRead::failed;
  }
  if (!s.regular || s.size <= 0) co_return MemoryRead::failed;
  const QString identity = mainTrackMemoryIdentity(file, s.size, s.modifiedMicros);
  if (const auto it = m_playback.mainTrackMemory.constFind(identity);
      it != m_playback.mainTrackMemory.cend() && it->size() == s.size)
    co_return MemoryRead::loaded;
  // Two callers asking for the same song share one read. After the wait only the shared load is
  // used, not the engine, which may be gone by then.
  if (const auto pending = m_mainTrackMemoryLoads.value(identity)) {
    // The signal of a finished load does not come again, so waiting for it would never end.
    if (!pending->done) {
      auto joined = qCoro(pending.get(), &TvnMemoryLoad::finished);
      co_await joined;
    }
    co_return pending->result ? MemoryRead::loaded : MemoryRead::failed;
  }

  // A song from a package can be a gigabyte of WAV: it plays from its file,
  // and what is held stays within the budget, those in `keep` first.
  auto decline = [&](const QString &why) {
    // Told once per song and file state; otherwise repeated requests would fill the log with the
    // same line.
    if (m_mainTrackMemoryDeclined.contains(identity)) return;
    m_mainTrackMemoryDeclined.insert(identity);
    m_log.appendLog(QStringLiteral("Hauptlied wird direkt von der Datei abgespielt (") + why + QStringLiteral("): ") +
                    QFileInfo(file).fileName() + QStringLiteral(" (") + megabytes(s.size) + QStringLiteral(" MB)"));
  };
  if (s.size > kMainTrackMemoryFileLimit) {
    decline(QStringLiteral("zu groß für den Arbeitsspeicher"));
    co_return MemoryRead::declined;
  }
  auto held = [this] {
    // Reads still under way count with their full size, so two reads at once cannot both claim the
    // same free room.
    qint64 bytes = m_mainTrackMemoryReserved;
    for (const QByteArray &song : std::as_const(m_playback.mainTrackMemory)) bytes += song.size();
    return bytes;
  };
  // Drops held songs one by one until the new one fits, stepping over those in `keep`. With a
  // budget of 100, 80 held and 30 wanted, dropping a song of 20 is enough: 60 + 30 = 90.
  for (auto it = m_playback.mainTrackMemory.begin(); held() + s.size > kMainTrackMemoryBudget && it != m_playback.mainTrackMemory.end();)
    it = keep.contains(it.key()) ? std::next(it) : m_playback.mainTrackMemory.erase(it);
  if (held() + s.size > kMainTrackMemoryBudget) {
    decline(QStringLiteral("Speichergrenze für Hauptlieder erreicht"));
    co_return MemoryRead::declined;
  }

  auto load = std::make_shared<TvnMemoryLoad>();
  // Entered and reserved before the first wait of the read, so that a caller arriving meanwhile
  // finds the load and counts its bytes.
  m_mainTrackMemoryLoads.insert(identity, load);
  m_mainTrackMemoryReserved += s.size;
  // If the generation changes during the read, the bytes are thrown away and neither success nor a
  // read error is logged.
  const int generation = m_playback.mainTrackMemoryGeneration;
  QElapsedTimer took;
  took.start();
  struct ReadResult {
    QByteArray bytes;
    FileStatus after;
    QString error;
  };
  const qint64 expected = s.size;
  auto readWork = QtConcurrent::run([file, expected]() -> ReadResult {
    ReadResult r;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
      r.error = f.errorString();
      return r;
    }
    // No more than the size looked at (and one byte to notice a file that grew).
    r.bytes = f.read(expected + 1);
    // Looked at again after reading: a file rewritten meanwhile has another identity or length,
    // and its mixed bytes must not be stored under the old key.
    r.after = statFile(file);
    return r;
  });
  const ReadResult read = co_await readWork;
  bool ok = false;
  if (self) {
    // Given back before the bytes are stored, as they would otherwise count twice in the budget.
    m_mainTrackMemoryReserved -= expected;
    const bool sameGeneration = m_playback.mainTrackMemoryGeneration == generation;
    if (!read.error.isEmpty()) {
      if (sameGeneration) m_log.appendLog(QStringLiteral("Hauptlied konnte nicht in den Arbeitsspeicher geladen werden: ") + read.error);
    } else if (sameGeneration && read.after.regular &&
               mainTrackMemoryIdentity(file, read.after.size, read.after.modifiedMicros) == identity &&
               read.bytes.size() == read.after.size) {
      m_playback.mainTrackMemory.insert(identity, read.bytes);
      m_log.appendLog(QStringLiteral("Hauptlied im Arbeitsspeicher: ") + QFileInfo(file).fileName() + QStringLiteral(" (") +
                megabytes(s.size) + QStringLiteral(" MB, ") + QString::number(took.elapsed()) + QStringLiteral(" ms)"));
      ok = true;
    }
    // The key may belong to a newer load by now, which must stay.
    if (m_mainTrackMemoryLoads.value(identity) == load) m_mainTrackMemoryLoads.remove(identity);
  }
  // Also done when the engine is gone, because callers that joined this load are waiting for it.
  load->finish(ok);
  co_return ok ? MemoryRead::loaded : MemoryRead::failed;
}

// True means the song can go to the player, even if it was declined for memory or has no analysis.
// False means there is no team or song, the file was not found, or the engine or the current team
// changed during a wait.
QCoro::Task<bool> TvnPlaybackEngine::prepareCurrentMainTrackAudio(bool announceWait) {
  QPointer<TvnPlaybackEngine> self(this);
  const TvnTeamPtr team = m_teams.currentTeam();
  if (!team || team->track.trimmed().isEmpty()) co_return false;
  auto pending1 = m_teams.resolveLibraryFile(team->track);
  const auto file = co_await pending1;
  if (!self || !file) co_return false;
  auto pending2 = isMainTrackInMemory(*file);
  const bool inMemory = co_await pending2;
  if (!self) co_return false;
  auto pending3 = TvnWaveformCache::instance().isPrepared(*file);
  const bool prepared = co_await pending3;
  if (!self) co_return false;
  // Compares ids, so the same team in a new object goes on. It reads the engine, so self has to be
  // checked before each call.
  auto stillCurrent = [&] {
    const TvnTeamPtr now = m_teams.currentTeam();
    return now && now->id == team->id;
  };
  if (!stillCurrent()) co_return false;
  // A song too large for memory plays from its file: nothing to wait for there.
  const bool playsFromFile = QFileInfo(*file).size() > kMainTrackMemoryFileLimit;
  // The notice appears only if there is something to wait for: the song has to be read, or its
  // analysis is not ready yet.
  if (announceWait && ((!inMemory && !playsFromFile) || !prepared) && !m_ended)
    m_log.showShortcutNotice(QCoreApplication::translate("main_track_warmup", "Lied wird einmalig vorbereitet und startet danach automatisch"));
  // The current team's song comes first: it may take the room of any other.
  auto pending4 = readMainTrackIntoMemory(*file, {});
  const MemoryRead read = co_await pending4;
  if (!self || !stillCurrent()) co_return false;
  // A declined song needs no line here, since the reading method has already logged it.
  if (read == MemoryRead::failed) m_log.appendLog(QStringLiteral("Hauptlied wird ersatzweise direkt von der Datei abgespielt: ") + QFileInfo(*file).fileName());
  QElapsedTimer took;
  took.start();
  auto pending5 = TvnWaveformCache::instance().loadAnalysis(*file);
  const auto analysis = co_await pending5;
  if (!self || !stillCurrent()) co_return false;
  // `prepared` dates from before the analysis was loaded, so the result is logged only when it was
  // not ready beforehand.
  if (!prepared) {
    if (!analysis)
      m_log.appendLog(QStringLiteral("Audioanalyse nicht verfügbar: ") + QFileInfo(*file).fileName());
    else
      m_log.appendLog(QStringLiteral("Audioanalyse vorbereitet: ") + QFileInfo(*file).fileName() + QStringLiteral(" (") +
                QString::number(took.elapsed()) + QStringLiteral(" ms)"));
  }
  co_return true;
}

QCoro::Task<bool> TvnPlaybackEngine::ensureMainTrackLoaded() {
  const TvnTeamPtr team = m_teams.currentTeam();
  auto pending6 = ensureMainTrackPathLoaded(team ? std::optional<QString>(team->track) : std::nullopt);
  co_return co_await pending6;
}

// Puts a file on the main player and waits until it is open. The path is recorded before the
// opening ends, so a second call for the same file joins the wait instead of loading it again.
// True is returned only if that file is still the loaded one at the end.
QCoro::Task<bool> TvnPlaybackEngine::ensureMainTrackPathLoaded(std::optional<QString> track) {
  QPointer<TvnPlaybackEngine> self(this);
  auto pending7 = m_teams.resolveLibraryFile(track);
  const auto file = co_await pending7;
  if (!self) co_return false;
  if (!file) {
    const QString text = track ? *track : QString();
    m_log.appendLog(QStringLiteral("Main-Track nicht gefunden: ") + (text.isEmpty() ? QStringLiteral("-") : text));
    invalidateCompetitionTrackReady();
    co_return false;
  }
  // The player opens a file in the background; whoever asks meanwhile waits
  // for it, so that a seek or a cut right after a team switch lands.
  const QPointer<TvnAudioPlayer> player(m_mainPlayer.get());
  if (m_playback.loadedMainTrackPath == *file) {
    if (!player->sourceLoading()) co_return true;
    auto opening = tvn::audio::waitForSource(player);
    co_await opening;
    // The path is compared again because the load may have been replaced or given up during the
    // wait.
    co_return self && m_playback.loadedMainTrackPath == *file;
  }
  m_mainPlayer->stop();
  m_mainPlayer->setSource(*file);
  m_mainPlayer->seek(std::chrono::microseconds(0));
  m_mainPlayer->setVolume(mainOutputVolume());
  if (!m_ended) {
    m_playback.loadedMainTrackPath = *file;
    m_playback.mainPosition = std::chrono::microseconds(0);
    publish();
  }
  auto opening = tvn::audio::waitForSource(player);
  const QString error = co_await opening;
  if (!self) co_return false;
  // Another file was set meanwhile; its loader answers for it.
  if (m_playback.loadedMainTrackPath != *file) co_return false;
  if (error.isEmpty()) co_return true;
  m_log.appendLog(QStringLiteral("Main-Track konnte nicht vorbereitet werden: ") + error);
  if (player) player->stop();
  // Forgetting the path makes the next call load the file again instead of taking it for loaded.
  m_playback.loadedMainTrackPath.reset();
  invalidateCompetitionTrackReady();
  co_return false;
}

// Keeps to one run at a time. A call during a run asks it for another pass and waits for its end,
// so teams that changed in the meantime are picked up without a second reader.
QCoro::Task<> TvnPlaybackEngine::warmAllMainTracksInBackground() {
  if (m_playback.mainTrackWarmupPaused || stagePlaybackActive()) co_return;
  if (m_warmupRun && !m_warmupRun->done) {
    m_playback.mainTrackWarmupRerun = true;
    const auto run = m_warmupRun;
    auto ended = qCoro(run.get(), &TvnWarmupRun::finished);
    co_await ended;
    co_return;
  }
  QPointer<TvnPlaybackEngine> self(this);
  auto run = std::make_shared<TvnWarmupRun>();
  m_warmupRun = run;
  m_playback.mainTrackWarmupRunning = true;
  // Every start of playback waits for the run, so it ends whatever ends the
  // passes; an error of a pass then goes on to the caller.
  std::exception_ptr failure;
  try {
    bool again = true;
    while (again) {
      // Cleared before the pass, not after it, so that a request arriving during the pass is still
      // seen below.
      m_playback.mainTrackWarmupRerun = false;
      auto pass = runMainTrackWarmupPass();
      co_await pass;
      if (!self) break;
      again = m_playback.mainTrackWarmupRerun && !m_playback.mainTrackWarmupPaused && !stagePlaybackActive();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) {
    m_playback.mainTrackWarmupRunning = false;
    if (m_warmupRun == run) m_warmupRun.reset();
  }
  // Comes after the fields are cleared: whoever wakes up finds no run in progress. It also happens
  // when the engine is gone or a pass has thrown.
  run->finish();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> TvnPlaybackEngine::runMainTrackWarmupPass() {
  QPointer<TvnPlaybackEngine> self(this);
  const QStringList paths = allMainTrackPaths();
  QStringList sorted = paths;
  std::sort(sorted.begin(), sorted.end());
  // Sorted, so the same songs in another team order give the same key and need no new pass.
  const QString key = sorted.join(QLatin1Char('|'));
  if (key.isEmpty() || key == m_playback.mainTrackWarmupKey) co_return;
  const int generation = m_playback.mainTrackMemoryGeneration;
  QElapsedTimer took;
  took.start();
  QSet<QString> wanted;
  int unavailable = 0;
  // One file at a time, yielding after each, so that a start of playback waits
  // at most for the file being read.
  for (qsizetype i = 0; i < paths.size(); ++i) {
    // Leaving here keeps the old key, so a later run goes through the list again and finds the
    // songs already held without reading them.
    if (m_playback.mainTrackWarmupPaused || stagePlaybackActive()) co_return;
    auto pending8 = m_teams.resolveLibraryFile(paths[i]);
    const auto file = co_await pending8;
    if (!self) co_return;
    if (!file) {
      ++unavailable;
    } else {
      const QString f = *file;
      auto statWork = QtConcurrent::run([f] { return statFile(f); });
      const FileStatus s = co_await statWork;
      if (!self) co_return;
      if (!s.error.isEmpty() || !s.regular || s.size < 1) {
        ++unavailable;
      } else {
        // The songs met before this one (the current team's first) keep their room.
        auto pending9 = readMainTrackIntoMemory(f, wanted);
        const bool loaded = co_await pending9 == MemoryRead::loaded;
        wanted.insert(mainTrackMemoryIdentity(f, s.size, s.modifiedMicros));
        if (!self) co_return;
        auto yielding = tvn::sleepFor(std::chrono::milliseconds(0));
        co_await yielding;
        if (!self) co_return;
        // Songs declined for size or room also count as unavailable in the log line.
        if (!loaded) ++unavailable;
      }
    }
  }
  if (m_playback.mainTrackMemoryGeneration != generation) co_return;
  qint64 total = 0;
  for (auto it = m_playback.mainTrackMemory.begin(); it != m_playback.mainTrackMemory.end();) {
    // Frees songs that no listed path leads to any more, and older states of files that have
    // changed.
    if (!wanted.contains(it.key())) {
      it = m_playback.mainTrackMemory.erase(it);
    } else {
      total += it->size();
      ++it;
    }
  }
  // Set only after a complete pass, as this key lets later passes return at once.
  m_playback.mainTrackWarmupKey = key;
  QString line = QStringLiteral("Hauptlieder im Arbeitsspeicher: ") + QString::number(m_playback.mainTrackMemory.size()) +
                 QLatin1Char('/') + QString::number(paths.size()) + QStringLiteral(", ") + megabytes(total) +
                 QStringLiteral(" MB (") + QString::number(took.elapsed()) + QStringLiteral(" ms)");
  if (unavailable > 0) line += QStringLiteral(", ") + QString::number(unavailable) + QStringLiteral(" nicht verfügbar");
  m_log.appendLog(line);
}

QCoro::Task<> TvnPlaybackEngine::stopMainTrackWarmupForPlayback() {
  // The flag comes before the wait: the pass sees it before its next file and ends, so the wait
  // lasts for one file and not for the whole list. Callers have to check afterwards that the
  // engine still exists.
  m_playback.mainTrackWarmupPaused = true;
  m_playback.mainTrackWarmupRerun = false;
  if (m_warmupRun && !m_warmupRun->done) {
    const auto run = m_warmupRun;
    auto ended = qCoro(run.get(), &TvnWarmupRun::finished);
    co_await ended;
  }
}

// Lifts the pause in any case, but starts a run only if the stage is idle and there are teams.
void TvnPlaybackEngine::resumeMainTrackWarmupAfterPlayback() {
  m_playback.mainTrackWarmupPaused = false;
  if (!stagePlaybackActive() && !m_teams.teams().empty())
    tvn::startDetached(warmAllMainTracksInBackground(), QStringLiteral("warm-up"));
}

QCoro::Task<> TvnPlaybackEngine::prepareCompetitionTrack() {
  QPointer<TvnPlaybackEngine> self(this);
  const TvnTeamPtr team = m_teams.currentTeam();
  // Counted up before the team is looked at, so a switch to a team without a song also outdates an
  // older request. If request 4 is still waiting when 5 begins, it finds 5 at the end and leaves
  // the flags to it.
  const int request = ++m_playback.competitionPrepareRequest;
  if (!team || team->track.trimmed().isEmpty()) {
    if (!m_ended) {
      m_playback.competitionTrackPreparing = false;
      m_playback.competitionReadyTeamId.reset();
      m_playback.competitionReadyTrackPath.reset();
      publish();
    }
    co_return;
  }
  if (!m_ended) {
    m_playback.competitionTrackPreparing = true;
    m_playback.competitionReadyTeamId.reset();
    m_playback.competitionReadyTrackPath.reset();
    publish();
  }
  auto preparing = prepareCurrentMainTrackAudio();
  bool ok = co_await preparing;
  if (!self) co_return;
  if (ok) {
    auto loading = ensureMainTrackLoaded();
    ok = co_await loading;
  }
  if (!self || m_ended || m_playback.competitionPrepareRequest != request) co_return;
  const TvnTeamPtr now = m_teams.currentTeam();
  if (!now || now->id != team->id) co_return;
  m_playback.competitionTrackPreparing = false;
  m_playback.competitionReadyTeamId = ok ? std::optional<QString>(team->id) : std::nullopt;
  m_playback.competitionReadyTrackPath = ok ? m_playback.loadedMainTrackPath : std::nullopt;
  publish();
}

// The ready mark counts only while the player still holds the file it was set for, so loading
// another file ends it without a separate reset.
bool TvnPlaybackEngine::competitionTrackReady() const {
  const TvnTeamPtr team = m_teams.currentTeam();
  return m_playback.competitionMode && !m_playback.competitionTrackPreparing && team && !team->track.isEmpty() &&
         m_playback.competitionReadyTeamId == team->id && m_playback.competitionReadyTrackPath &&
         m_playback.competitionReadyTrackPath == m_playback.loadedMainTrackPath;
}

void TvnPlaybackEngine::invalidateCompetitionTrackReady() {
  m_playback.competitionReadyTeamId.reset();
  m_playback.competitionReadyTrackPath.reset();
  if (m_playback.competitionMode && !m_ended) publish();
}

// Works from the most urgent to the least: the current song into memory, onto the player, then the
// CM track, then all other songs in a detached run. The result of the main load is not tested, so
// the CM track is loaded even if that fails.
QCoro::Task<> TvnPlaybackEngine::preloadCurrentTeamTracks() {
  ++m_preloadRuns;
  emit preloadStarted();
  QPointer<TvnPlaybackEngine> self(this);
  auto preparing = prepareCurrentMainTrackAudio();
  const bool prepared = co_await preparing;
  if (!self || !prepared) co_return;
  auto loading = ensureMainTrackLoaded();
  co_await loading;
  if (!self) co_return;
  auto loadingCm = ensureCmTrackLoaded();
  co_await loadingCm;
  if (!self) co_return;
  tvn::startDetached(warmAllMainTracksInBackground(), QStringLiteral("warm-up"));
}

void TvnPlaybackEngine::followNewCurrentTeam() {
  if (m_ended) return;
  // In this mode the new team is prepared even while something plays; outside it, playback or a
  // cut capture keeps the old song in place.
  if (m_playback.competitionMode) {
    tvn::startDetached(prepareCompetitionTrack(), QStringLiteral("Stage Player track"));
    return;
  }
  if (anyPlayerPlaying() || m_playback.cutCaptureStart) return;
  // The song loaded so far is another team's: its length must not stand for the new one.
  m_playback.loadedMainTrackPath.reset();
  m_playback.mainDuration = std::chrono::microseconds(0);
  resetForSelectedTeam();
  tvn::startDetached(preloadCurrentTeamTracks(), QStringLiteral("preload"));
}

// Does nothing once a song is loaded, so it can be called repeatedly.
void TvnPlaybackEngine::loadCurrentTeamTrackIfIdle() {
  if (m_ended || m_playback.competitionMode || m_playback.loadedMainTrackPath) return;
  if (anyPlayerPlaying() || m_playback.cutCaptureStart) return;
  const TvnTeamPtr team = m_teams.currentTeam();
  if (!team || team->track.trimmed().isEmpty()) return;
  tvn::startDetached(preloadCurrentTeamTracks(), QStringLiteral("preload"));
}

// Fills memory and the analysis without putting a file on a player, unlike
// preloadCurrentTeamTracks, and returns only when the warm-up has ended. A loaded extra track is
// enough to hold it back.
QCoro::Task<> TvnPlaybackEngine::precacheCurrentTeamAudio() {
  if (m_teams.teams().empty()) co_return;
  if (anyPlayerPlaying() || m_playback.cutCaptureStart || m_playback.activeCutIndex || m_playback.activeExtraTrackId)
    co_return;
  QPointer<TvnPlaybackEngine> self(this);
  auto preparing = prepareCurrentMainTrackAudio();
  const bool prepared = co_await preparing;
  if (!self || !prepared) co_return;
  auto warming = warmAllMainTracksInBackground();
  co_await warming;
}
