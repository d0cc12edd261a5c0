#pragma once
// The team dialogs the host's team operations await. The screens that show them
// belong to the team library; until one is installed every dialog is cancelled.
// Tests install their own answers.

#include "tvn_segment.h"
#include "tvn_team.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <qcoro/qcorotask.h>

struct TvnExtraTrackDraft {
  QString id;
  QString name;
  QString track;
  std::optional<QString> filePath;
  std::optional<QString> fileName;
  bool hasTrack() const { return !track.trimmed().isEmpty() || filePath.has_value(); }
};

struct TvnMainProgramDraft {
  QString id;
  QString name;
  QString track;
  TvnSegments segments;
  std::optional<QString> filePath;
  std::optional<QString> fileName;
  bool hasTrack() const { return !track.trimmed().isEmpty() || filePath.has_value(); }
  bool isConfigured() const { return !name.trimmed().isEmpty() || hasTrack(); }
};

struct TvnTeamCreateResult {
  QString name;
  QString club;
  QString category;
  QString musicSetup = QStringLiteral("compact");
  std::vector<TvnExtraTrackDraft> extraTracks;
  QString filePath;  // the picked main song; a result always has one
};

struct TvnTeamEditResult {
  QString name;
  QString category;
  QString club;
  QString musicSetup = QStringLiteral("compact");
  std::vector<TvnExtraTrackDraft> extraTracks;
  std::vector<TvnMainProgramDraft> mainPrograms;
};

struct TvnTeamEditRequest {
  TvnTeamPtr team;
  QString serverUrl;
  int seasonArchiveCount = 0;
  std::function<void()> startNewSeason;
  std::function<void()> showSeasonHistory;
  int mainProgramSlots = 2;
};

// One audio file of the shared count-master folder.
struct TvnCountmasterTrackEntry {
  QString trackPath;  // "Countmaster/<file name>", stored as cmTrack
  QString label;      // file name without extension
  QString filePath;
};

// What the count-master picker closes with: a chosen file, or the wish to import one.
struct TvnCountmasterPickerResult {
  std::optional<QString> cmTrack;
  bool importFile = false;
};

class TvnTeamDialogs {
 public:
  virtual ~TvnTeamDialogs() = default;
  virtual QCoro::Task<std::optional<TvnTeamCreateResult>> createTeam() = 0;
  virtual QCoro::Task<std::optional<TvnTeamEditResult>> editTeam(TvnTeamEditRequest request) = 0;
  // True only when the user confirms.
  virtual QCoro::Task<bool> confirmDelete(TvnTeamPtr team) = 0;
  // The count-master picker over the shared folder's entries; none when dismissed.
  virtual QCoro::Task<std::optional<TvnCountmasterPickerResult>> pickCountmasterTrack(
      std::vector<TvnCountmasterTrackEntry> entries);

  static TvnTeamDialogs &instance();
  static void setInstance(std::shared_ptr<TvnTeamDialogs> dialogs);
};
