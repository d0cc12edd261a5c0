#pragma once
// What other rooms read of the team library: the teams, the current team,
// stored track texts turned into files, and the team list as JSON text.

#include "tvn_team.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include "tvn_text_pieces.h"

#include <optional>
#include <vector>
#include <qcoro/qcorotask.h>

// The team library as JSON text and its fingerprint, made once per change of
// the library: every state document carries both. Both are pieces that refer
// to each record's own texts, so the library's text is held once.
struct TvnTeamsText {
  bool valid = false;
  int generation = 0;  // grows with every change of the library
  std::vector<TvnTeamPtr> teams;
  TvnTextPieces teamsJson;        // the "teams" array
  TvnTextPieces fingerprintJson;  // the fingerprint as a JSON string
};

class TvnTeamSource {
 public:
  virtual ~TvnTeamSource() = default;
  virtual const std::vector<TvnTeamPtr> &teams() const = 0;
  virtual std::optional<QString> currentId() const = 0;
  virtual TvnTeamPtr teamById(const std::optional<QString> &id) const = 0;
  // The current team, else the first one.
  virtual TvnTeamPtr currentTeam() const = 0;
  virtual QCoro::Task<std::optional<QString>> resolveLibraryFile(std::optional<QString> storedTrack) = 0;
  virtual QString relativeTrackPath(const QString &file) const = 0;
  // The audio files of a special folder ("sally", else tabata): the chosen
  // folder, else the runtime folder's own.
  virtual QCoro::Task<QStringList> findSpecialTracks(QString kind, QString chosenFolder) = 0;
  virtual const TvnTeamsText &teamsText() const = 0;
};
