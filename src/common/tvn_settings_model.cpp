/*
 * Holds a chosen part of the settings table as named properties that QML can bind to. Values start
 * at their fallbacks and then change through take, called directly or by load, which normalizes
 * them and skips equal ones. Assignments from QML run the other way, through updateValue and edit
 * to the editor, which has to lead to a take for the new value to show.
 */
#include "tvn_settings_model.h"

namespace s = tvn::settings;

TvnSettingsModel::TvnSettingsModel(const Filter &keep, QObject *parent) : QQmlPropertyMap(this, parent) {
  for (const s::Row &row : s::table) {
    if (!keep(row)) continue;
    // The table has static storage, so these pointers stay valid for the model's whole life.
    m_rows.push_back(&row);
    insert(QString::fromLatin1(s::nameOf(row)), s::fallbackOf(row));
  }
}

TvnSettingsModel::Filter TvnSettingsModel::ownedBy(TvnSettingOwner owner) {
  return [owner](const s::Row &row) { return s::ownerOf(row) == owner; };
}

const s::Row *TvnSettingsModel::row(const QString &name) const {
  for (const s::Row *row : m_rows)
    if (name == QLatin1String(s::nameOf(*row))) return row;
  return nullptr;
}

bool TvnSettingsModel::take(const s::Row &row, const QVariant &value) {
  const QString name = QString::fromLatin1(s::nameOf(row));
  if (!contains(name)) return false;
  const QVariant held = s::normalized(row, value);
  if (QQmlPropertyMap::value(name) == held) return false;
  insert(name, held);
  return true;
}

void TvnSettingsModel::load(const TvnPreferenceStore &store) {
  for (const s::Row *row : m_rows) take(*row, s::load(*row, store));
}

QVariantMap TvnSettingsModel::values() const {
  QVariantMap out;
  for (const QString &key : keys()) out.insert(key, QQmlPropertyMap::value(key));
  return out;
}

QVariantMap TvnSettingsModel::limits(const QString &name) const {
  const s::Row *held = row(name);
  return held ? s::limitsOf(*held) : QVariantMap();
}

void TvnSettingsModel::edit(const QString &name, const QVariant &value) {
  const s::Row *held = row(name);
  if (held && m_editor) m_editor(*held, value);
}

// With no editor, or one that has not led to a take by the time it returns, the old value comes
// back and the assignment has no effect.
QVariant TvnSettingsModel::updateValue(const QString &key, const QVariant &input) {
  // The map keeps what this returns: the value the owner holds after the edit.
  edit(key, input);
  return QQmlPropertyMap::value(key);
}
