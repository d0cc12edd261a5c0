/*
 * Converts season archive index entries between JSON and TvnSeasonArchive, tolerating odd input on
 * the way in and writing a fixed set of keys on the way out. Reading goes through two small
 * lookups, one for texts and one for counts, so a missing key ends in a default. The creation time
 * is held as a millisecond QDateTime plus leftover microseconds, which writing joins again.
 */
#include "tvn_season_archive.h"

#include "tvn_clock.h"
#include "tvn_numbers.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

int tvn::library::readNonNegativeInt(const tvn::Json &value) {
  std::optional<double> number;
  if (value.is_number()) {
    const double d = value.get<double>();
    if (std::isfinite(d)) number = d;
  } else if (!value.is_null()) {
    // Whole decimals only: "7" is 7, "7.0" and "" are no number.
    static const QRegularExpression whole(QStringLiteral(R"(^[+-]?\d+$)"));
    const QString text = tvn::jsonValueText(value).trimmed();
    // A digit string too long for a double becomes infinity here and ends at the int maximum
    // below.
    if (whole.match(text).hasMatch()) number = text.toDouble();
  }
  if (!number) return 0;
  const double rounded = *number < 0 ? -std::floor(-*number + 0.5) : std::floor(*number + 0.5);
  if (rounded <= 0) return 0;
  // The comparison happens in double because converting an out-of-range double to int is
  // undefined; 3e9 gives 2147483647.
  return rounded >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(rounded);
}

TvnSeasonArchive TvnSeasonArchive::fromJson(const tvn::Json &map) {
  TvnSeasonArchive a;
  a.createdAt = QDateTime::fromMSecsSinceEpoch(0);
  if (!map.is_object()) return a;
  auto text = [&map](const char *key) -> std::optional<QString> {
    const auto it = map.find(key);
    // JSON null counts as a missing key.
    if (it == map.end() || it->is_null()) return std::nullopt;
    return tvn::jsonValueText(*it);
  };
  auto count = [&map](const char *key) {
    const auto it = map.find(key);
    return it == map.end() ? 0 : tvn::library::readNonNegativeInt(*it);
  };
  a.id = text("id");
  a.teamId = text("teamId");
  a.teamName = text("teamName");
  a.label = text("label").value_or(QStringLiteral("Archiv"));
  a.filePath = text("filePath");
  a.mainTrackName = text("mainTrackName");
  if (const auto created = text("createdAt")) {
    const QDateTime parsed = tvnParseIso(*created);
    if (parsed.isValid()) {
      a.createdAt = parsed;
      // Three more fraction digits are the microseconds.
      static const QRegularExpression micros(QStringLiteral(R"(\.\d{3}(\d{3})(?!\d))"));
      // ".123456" yields 456; ".123" and ".1234567" do not match and leave 0.
      if (const auto m = micros.match(*created); m.hasMatch()) a.createdAtMicros = m.captured(1).toInt();
    }
  }
  a.extraTrackCount = count("extraTrackCount");
  a.cutCount = count("cutCount");
  return a;
}

tvn::Json TvnSeasonArchive::toJson() const {
  tvn::Json out = tvn::Json::object();
  // An absent text is written as "", so reading it back gives an empty string instead of nullopt.
  out["id"] = id.value_or(QString()).toStdString();
  out["teamId"] = teamId.value_or(QString()).toStdString();
  out["teamName"] = teamName.value_or(QString()).toStdString();
  out["label"] = label.toStdString();
  out["createdAt"] = tvnIsoLocal(createdAtEpochMicros()).toStdString();
  out["filePath"] = filePath.value_or(QString()).toStdString();
  out["mainTrackName"] = mainTrackName.value_or(QString()).toStdString();
  out["extraTrackCount"] = extraTrackCount;
  out["cutCount"] = cutCount;
  return out;
}
