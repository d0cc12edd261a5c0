#pragma once
// One entry of the season archive index (the archives themselves are zip files).

#include "tvn_json.h"

#include <QDateTime>
#include <QString>
#include <optional>

struct TvnSeasonArchive {
  std::optional<QString> id;
  std::optional<QString> teamId;
  std::optional<QString> teamName;
  QString label = QStringLiteral("Archiv");
  QDateTime createdAt;  // the epoch when unknown
  std::optional<QString> filePath;
  std::optional<QString> mainTrackName;
  int extraTrackCount = 0;
  int cutCount = 0;

  // Never fails: missing or odd values get their defaults.
  static TvnSeasonArchive fromJson(const tvn::Json &map);
};
