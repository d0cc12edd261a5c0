// Extra tracks that exist only as files in a team's library folder are added
// back to the team.

#include "team_library.h"

#include "tvn_paths.h"
#include "log_sink.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent>
#include <algorithm>
#include <qcoro/qcorofuture.h>

// Builds the id from name and path alone, so the same file gets the same id on a later pass. Name
// "Warm Up" with track "teams/Foxes/extra/Warm Up.mp3" is lower-cased, each run of other
// characters becomes one dash, and the result is "extra-warm-up-teams-foxes-extra-warm-up-mp3".
QString TvnTeamLibrary::recoveredExtraTrackId(const QString &name, const QString &track) {
  static const QRegularExpression other(QStringLiteral("[^a-z0-9]+"));
  QString slug = (name.trimmed() + QLatin1Char('-') + track).toLower();
  slug.replace(other, QStringLiteral("-"));
  while (slug.startsWith(QLatin1Char('-'))) slug.remove(0, 1);
  while (slug.endsWith(QLatin1Char('-'))) slug.chop(1);
  // The slug is empty when neither text holds an ASCII letter or digit.
  return slug.isEmpty() ? QStringLiteral("extra-track") : QStringLiteral("extra-") + slug;
}

bool TvnTeamLibrary::extraTracksEqual(const std::vector<TvnExtraTrack> &a, const std::vector<TvnExtraTrack> &b) {
  return a == b;
}

QCoro::Task<std::vector<TvnExtraTrack>> TvnTeamLibrary::discoverExtraTracksForTeam(TvnTeamPtr team) {
  // A team with a blank name uses its id as folder name, the same rule
  // copyPickedCountmasterTrackToLocalStore() follows.
  const QString teamFolder = tvn::library::safeFilePart(team->name.trimmed().isEmpty() ? team->id : team->name);
  const QString root = tvn::paths::localLibraryRoot();
  struct FoundFile {
    QString idName;  // the text the id is made from
    QString name;    // the display name
    QString path;
  };
  // Listing on a worker; the stored texts are made here, on the UI thread.
  auto work1 = QtConcurrent::run([root, teamFolder] {
    std::vector<FoundFile> out;
    // Where the file system ignores case, both spellings open the same folder and its files are
    // listed twice; mergeRecoveredExtraTracks() drops the repeats because it compares lower-cased
    // tracks.
    for (const QString &spelling : {QStringLiteral("/teams/"), QStringLiteral("/Teams/")}) {
      const QDir dir(root + spelling + teamFolder + QStringLiteral("/extra"));
      if (!dir.exists()) continue;
      QFileInfoList subfolders;
      for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        if (info.isDir()) {
          subfolders.push_back(info);
        } else if (tvn::library::isAudioPath(info.fileName())) {
          const QString name = info.completeBaseName().trimmed();
          // The id text stays empty for a blank base name, so the substituted display name does
          // not enter the id.
          out.push_back({name, name.isEmpty() ? QStringLiteral("Zusatzlied") : name, info.absoluteFilePath()});
        }
      }
      std::sort(subfolders.begin(), subfolders.end(),
                [](const QFileInfo &a, const QFileInfo &b) { return QString::compare(a.fileName(), b.fileName()) < 0; });
      for (const QFileInfo &sub : subfolders) {
        // A subfolder stands for one track, whatever number of audio files it holds.
        // "extra/Warmup" with b.mp3 and a.mp3 gives the name "Warmup" and the file a.mp3, the
        // first in code-unit order; a subfolder without audio gives nothing.
        QStringList audio;
        for (const QFileInfo &info : QDir(sub.absoluteFilePath()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
          if (tvn::library::isAudioPath(info.fileName())) audio << info.fileName();
        if (audio.isEmpty()) continue;
        std::sort(audio.begin(), audio.end(), [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
        const QString folderName = sub.fileName().trimmed();
        const QString name = folderName.isEmpty() ? QFileInfo(audio.first()).completeBaseName() : folderName;
        out.push_back({folderName, name, QDir(sub.absoluteFilePath()).filePath(audio.first())});
      }
    }
    return out;
  });
  const std::vector<FoundFile> files = co_await work1;
  std::vector<TvnExtraTrack> tracks;
  for (const FoundFile &file : files) {
    const QString track = relativeTrackPath(file.path);
    tracks.push_back({recoveredExtraTrackId(file.idName, track), file.name, track});
  }
  co_return tracks;
}

// Returns the very same pointer when there is nothing to add, which the caller uses as its test
// for "unchanged". Teams with a seasonEpoch above zero are left as they are.
TvnTeamPtr TvnTeamLibrary::mergeRecoveredExtraTracks(const TvnTeamPtr &team, const std::vector<TvnExtraTrack> &found) {
  if (team->seasonEpoch > 0 || found.empty()) return team;
  QStringList knownTracks;
  QStringList knownNames;
  for (const auto &e : team->extraTracks) {
    knownTracks << e.track.trimmed().toLower();
    knownNames << e.name.trimmed().toLower();
  }
  std::vector<TvnExtraTrack> appended;
  for (const auto &candidate : found) {
    const QString track = candidate.track.trimmed().toLower();
    const QString name = candidate.name.trimmed().toLower();
    if (track.isEmpty() || knownTracks.contains(track)) continue;
    // A matching name is enough to skip a file, even at another path: a known "Warmup" keeps out a
    // found "warmup". Blank names are not compared.
    if (!name.isEmpty() && knownNames.contains(name)) continue;
    // Accepted candidates join the known lists at once, so later entries of the same search are
    // checked against them too.
    knownTracks << track;
    knownNames << name;
    appended.push_back(candidate);
  }
  if (appended.empty()) return team;
  std::vector<TvnExtraTrack> all = team->extraTracks;
  all.insert(all.end(), appended.begin(), appended.end());
  return team->copyWith({.musicSetup = QStringLiteral("extended"), .extraTracks = all});
}

QCoro::Task<std::optional<int>> TvnTeamLibrary::recoverMissingExtraTracksFromLibrary(std::optional<QString> teamId) {
  // The object may be destroyed while a search is awaited, so `self` is tested before members are
  // used again.
  QPointer<TvnTeamLibrary> self(this);
  std::vector<TvnTeamPtr> teams;
  for (const auto &team : m_teams)
    if (!teamId || team->id == *teamId) {
      teams.push_back(team);
      if (teamId) break;
    }
  if (teams.empty()) co_return std::nullopt;

  // Examine every team first; a listing error ends the pass before anything changes.
  std::vector<std::pair<QString, std::vector<TvnExtraTrack>>> foundByTeam;
  for (const auto &team : teams) {
    if (team->seasonEpoch > 0) continue;
    auto pending1 = discoverExtraTracksForTeam(team);
    auto found = co_await pending1;
    if (!self) co_return std::nullopt;
    if (!found.empty()) foundByTeam.emplace_back(team->id, std::move(found));
  }
  // Covers the end of the store during the search; nothing has been changed up to here.
  if (!self || m_ended || foundByTeam.empty()) co_return std::nullopt;

  // Merge onto each team's current record, so edits made while the disk was
  // read are kept.
  int added = 0;
  bool changed = false;
  // The changes go into a copy that replaces the list in one call, so no half-merged state is set.
  std::vector<TvnTeamPtr> next = m_teams;
  for (const auto &[id, found] : foundByTeam) {
    // Teams are found again by id because the list may have changed meanwhile; a team removed
    // since then matches nothing and is passed over.
    for (auto &team : next) {
      if (team->id != id) continue;
      const TvnTeamPtr merged = mergeRecoveredExtraTracks(team, found);
      if (merged.get() == team.get()) continue;
      if (merged->musicSetup == team->musicSetup && extraTracksEqual(merged->extraTracks, team->extraTracks)) continue;
      added += std::max(0, int(merged->extraTracks.size()) - int(team->extraTracks.size()));
      team = merged;
      changed = true;
    }
  }
  if (!changed) co_return std::nullopt;
  // resolveLibraryFile() also remembers failed lookups. They are dropped before the new list is
  // set, so restored tracks are looked up on disk again.
  m_trackFileCache.clear();
  setTeams(std::move(next));
  m_log.appendLog(added == 1 ? QStringLiteral("Zusatzlied aus Dateien wiederhergestellt")
                             : QString::number(added) + QStringLiteral(" Zusatzlieder aus Dateien wiederhergestellt"));
  co_return added;
}
