/*
 * Plain structs of start values for the host page, grouped by subject and without methods beyond
 * the small epoch helper. An optional that starts empty means nothing is known or chosen yet,
 * which is kept apart from an empty text or a zero.
 */
#pragma once
// Fields of the host page state owned by the application core, with their
// values at page start.

#include "tvn_season_archive.h"
#include "tvn_team.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// A valid time far in the past for stamps of things that have not happened yet; a default
// QDateTime would be invalid instead.
inline QDateTime tvnEpoch() { return QDateTime::fromMSecsSinceEpoch(0); }

struct TvnBackupInfo {
  QString folder;
  int count = 0;
  std::optional<QDateTime> newest;
};

struct TvnBootFields {
  std::optional<QString> runtimeDir;
  bool bootComplete = false;
  // Fraction of the bar, 0 to 1. The boot sequence raises it to 0.18, 0.42, 0.74 and 1.0.
  double bootProgress = 0.08;
  QString bootText = QStringLiteral("Tenvaro wird vorbereitet...");
  QString teamStatusText = QStringLiteral("Lade Teamdaten...");
  QDateTime clockNow;
};

struct TvnDiagnosticsFields {
  QStringList logLines;  // oldest first, at most 500
  std::optional<QString> noticeText;
  bool noticeSuccess = false;
  int noticeGeneration = 0;
  QDateTime lastHostInteractionAt = tvnEpoch();
  QDateTime lastHostPlaybackActivityAt = tvnEpoch();
};

struct TvnLocalStateFields {
  QDateTime lastTimestampBackupAt = tvnEpoch();
  std::optional<TvnBackupInfo> backupInfo;
};

struct TvnDesktopSettingsFields {
  int analyzerDelayMs = 0;
  QString specialTabataFolder;
  QString specialSallyFolder;
  bool startupViewStagePlayer = false;
  bool startupFullscreenEnabled = true;
  bool desktopAutostartEnabled = false;
  bool startupIntroEnabled = true;
  int startupIntroVolume = 45;
  bool stagePlayerForceMaxVolume = false;
  QString audioOutputDevice;
  bool extraTracksExpanded = true;
  int extraTrackFadeOutSeconds = 3;
  int extraTrackPlayedThresholdPercent = 50;
  int extraTrackPlayedVisibleMinutes = 20;
  std::vector<TvnSeasonArchive> seasonArchives;
};

struct TvnTeamFields {
  std::vector<TvnTeamPtr> teams;
  std::optional<QString> currentId;
  std::optional<QString> pendingCurrentId;
  std::optional<QDateTime> pendingCurrentIdAt;
  // Lets delayed work notice that another selection has been made since it was queued.
  int teamSelectionGeneration = 0;
  // A key with an empty optional differs from a missing key: the entry exists, but holds no file.
  QHash<QString, std::optional<QString>> trackFileCache;
  bool teamReorderMode = false;
  QString hostName = QStringLiteral("Tenvaro");
  bool hostNameLoaded = false;
};

enum class TvnHostPanel { player, cuts, library };

struct TvnHostScreenFields {
  bool hostDeckSplitMode = false;
  TvnHostPanel hostPanel = TvnHostPanel::player;
  bool exportRunning = false;
  bool exportProgressShown = false;
  QString exportProgressText;
  double exportProgressFraction = 0.0;
};
