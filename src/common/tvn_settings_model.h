#pragma once
// Settings by name, for a screen to bind to (`settings.startupIntroVolume`)
// and to edit by assignment. Holds the rows of the settings table a room
// chose, at their fallbacks until loaded. An edit from a screen goes to the
// editor the owner gave; without one the model only shows its values.

#include "tvn_settings_table.h"

#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <functional>

class TvnSettingsModel : public QQmlPropertyMap {
  Q_OBJECT
  QML_ANONYMOUS

 public:
  using Filter = std::function<bool(const tvn::settings::Row &)>;
  using Editor = std::function<void(const tvn::settings::Row &, const QVariant &)>;

  explicit TvnSettingsModel(const Filter &keep, QObject *parent = nullptr);
  // The rows one room keeps.
  static Filter ownedBy(TvnSettingOwner owner);

  using QQmlPropertyMap::value;
  int value(const TvnIntSetting &setting) const { return get(setting.name).toInt(); }
  bool value(const TvnBoolSetting &setting) const { return get(setting.name).toBool(); }
  QString value(const TvnTextSetting &setting) const { return get(setting.name).toString(); }
  QVariant get(const char *name) const { return QQmlPropertyMap::value(QString::fromLatin1(name)); }

  // The row of that name held here; none for another name.
  const tvn::settings::Row *row(const QString &name) const;
  const std::vector<const tvn::settings::Row *> &rows() const { return m_rows; }
  // Holds the row's value as the row reads it (clamped, trimmed); true when
  // it changed. A row not held here changes nothing.
  bool take(const tvn::settings::Row &row, const QVariant &value);
  template <typename Setting>
  bool take(const Setting &setting, const QVariant &value) {
    const tvn::settings::Row *held = row(QString::fromLatin1(setting.name));
    return held && take(*held, value);
  }
  // Every row's stored value.
  void load(const TvnPreferenceStore &store);
  // Every value, by name.
  QVariantMap values() const;
  void setEditor(Editor editor) { m_editor = std::move(editor); }
  // An edit as a screen makes it, by assignment: handed to the editor.
  void edit(const QString &name, const QVariant &value);

  // {fallback, min, max, step} of a whole number, {fallback} of another.
  Q_INVOKABLE QVariantMap limits(const QString &name) const;

 protected:
  QVariant updateValue(const QString &key, const QVariant &input) override;

 private:
  std::vector<const tvn::settings::Row *> m_rows;
  Editor m_editor;
};
