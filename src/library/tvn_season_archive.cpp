#include "tvn_season_archive.h"

#include "tvn_numbers.h"

#include <algorithm>
#include <limits>

TvnSeasonArchive TvnSeasonArchive::fromJson(const tvn::Json &map) {
  TvnSeasonArchive a;
  a.createdAt = QDateTime::fromMSecsSinceEpoch(0);
  if (!map.is_object()) return a;
  auto text = [&map](const char *key) -> std::optional<QString> {
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) return std::nullopt;
    return tvn::jsonValueText(*it);
  };
  auto count = [&map](const char *key) {
    const auto it = map.find(key);
    if (it == map.end()) return 0;
    const auto v = tvn::readInt(tvn::jsonToVariant(*it));
    return int(std::clamp<std::int64_t>(v.value_or(0), 0, std::numeric_limits<int>::max()));
  };
  a.id = text("id");
  a.teamId = text("teamId");
  a.teamName = text("teamName");
  a.label = text("label").value_or(QStringLiteral("Archiv"));
  a.filePath = text("filePath");
  a.mainTrackName = text("mainTrackName");
  if (const auto created = text("createdAt")) {
    const QDateTime parsed = QDateTime::fromString(*created, Qt::ISODateWithMs);
    if (parsed.isValid()) a.createdAt = parsed;
  }
  a.extraTrackCount = count("extraTrackCount");
  a.cutCount = count("cutCount");
  return a;
}
