#pragma once
// The short code a team's free-text category shows in its pill ("Junior Coed
// (J2)" → J2, "u16" → U16, "Mini Cheer" → MC) and the age group that colours it.

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

namespace tvn::library {

QString categoryCode(const QString &category);
// "mini", "primary", "youth", "junior", "senior" or "other", by the code's first letter.
QString categoryGroup(const QString &category);

struct PillColors {
  QColor fill;
  QColor border;
  QColor text;
};
PillColors categoryPillColors(const QString &category);

}  // namespace tvn::library

// QML's view of the rules above.
class TvnCategoryPills : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit TvnCategoryPills(QObject *parent = nullptr) : QObject(parent) {}

  Q_INVOKABLE QString code(const QString &category) const { return tvn::library::categoryCode(category); }
  Q_INVOKABLE QString group(const QString &category) const { return tvn::library::categoryGroup(category); }
  // {fill, border, text}
  Q_INVOKABLE QVariantMap colors(const QString &category) const;
};
