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
  // The microseconds within createdAt's millisecond, as the text carried them,
  // so an entry is written back exactly as it was read.
  int createdAtMicros = 0;
  std::optional<QString> filePath;
  std::optional<QString> mainTrackName;
  int extraTrackCount = 0;
  int cutCount = 0;

  // Never fails: missing or odd values get their defaults.
  static TvnSeasonArchive fromJson(const tvn::Json &map);
  // The nine keys in their order; texts "" when absent.
  tvn::Json toJson() const;
  // createdAt in microseconds since the epoch.
  std::int64_t createdAtEpochMicros() const { return createdAt.toMSecsSinceEpoch() * 1000 + createdAtMicros; }
};

namespace tvn::library {
// Any JSON value as a count: numbers rounded half away from zero, texts only
// as whole decimals, everything else (and anything negative) 0.
int readNonNegativeInt(const tvn::Json &value);
}  // namespace tvn::library
