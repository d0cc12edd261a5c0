/*
 * Lets callers handle a setting of any shape through one Row, dispatching to the int, bool or text
 * struct behind it. Values cross this interface as QVariant: normalized turns loose input into
 * something the row can hold, while load and save pass on to the struct's own methods. save
 * converts the type but applies no limits, so input has to be normalized beforehand.
 */
#include "tvn_settings_table.h"

#include "tvn_numbers.h"
#include "tvn_preferences.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace tvn::settings {

namespace {
// std::visit needs f to return one type for all three shapes, which is why load wraps its result
// in a QVariant.
template <typename F>
auto visitRow(const Row &row, F &&f) {
  return std::visit([&](const auto *setting) { return f(*setting); }, row);
}

QVariant normalizedAs(const TvnIntSetting &s, const QVariant &value) {
  bool ok = false;
  const double number = value.toDouble(&ok);
  // Input that is not a number counts as 0, not as the fallback: for extraTrackFadeOutSeconds
  // "abc" becomes 1, its min, although the fallback is 3.
  if (!ok || std::isnan(number)) return s.clamp(0);
  // Far beyond any limit: held before the conversion so it cannot overflow.
  return s.clamp(tvn::roundHalfAwayFromZero(std::clamp(number, -1e15, 1e15)));
}
// Qt reads the texts "", "0" and "false" as false and other text as true.
QVariant normalizedAs(const TvnBoolSetting &, const QVariant &value) { return value.toBool(); }
QVariant normalizedAs(const TvnTextSetting &, const QVariant &value) { return value.toString().trimmed(); }
}  // namespace

const Row *find(const QString &name) {
  // Built once, on the first call. Names must be unique, since a later row would replace an
  // earlier one of the same name.
  static const QHash<QString, const Row *> byName = [] {
    QHash<QString, const Row *> out;
    for (const Row &row : table) out.insert(QString::fromLatin1(nameOf(row)), &row);
    return out;
  }();
  return byName.value(name, nullptr);
}

const char *nameOf(const Row &row) {
  return visitRow(row, [](const auto &s) { return s.name; });
}

const char *documentKeyOf(const Row &row) {
  return visitRow(row, [](const auto &s) { return s.documentKey; });
}

TvnSettingOwner ownerOf(const Row &row) {
  return visitRow(row, [](const auto &s) { return s.owner; });
}

TvnSettingDocument documentOf(const Row &row) {
  return visitRow(row, [](const auto &s) { return s.document; });
}

bool syncedToRemotes(const Row &row) {
  return visitRow(row, [](const auto &s) { return s.syncedToRemotes; });
}

QVariant normalized(const Row &row, const QVariant &value) {
  return visitRow(row, [&](const auto &s) { return normalizedAs(s, value); });
}

QVariant fallbackOf(const Row &row) {
  return visitRow(row, [](const auto &s) { return s.limits().value(QStringLiteral("fallback")); });
}

QVariant load(const Row &row, const TvnPreferenceStore &store) {
  return visitRow(row, [&](const auto &s) { return QVariant::fromValue(s.load(store)); });
}

void save(const Row &row, TvnPreferenceStore &store, const QVariant &value) {
  std::visit(
      [&](const auto *s) {
        using S = std::decay_t<decltype(*s)>;
        // The shape decides the conversion at compile time, because each struct's save takes a
        // different type.
        if constexpr (std::is_same_v<S, TvnIntSetting>)
          s->save(store, value.toInt());
        else if constexpr (std::is_same_v<S, TvnBoolSetting>)
          s->save(store, value.toBool());
        else
          s->save(store, value.toString());
      },
      row);
}

QVariantMap limitsOf(const Row &row) {
  return visitRow(row, [](const auto &s) { return s.limits(); });
}

}  // namespace tvn::settings
