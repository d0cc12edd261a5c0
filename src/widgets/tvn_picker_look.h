#pragma once
// Qt's own file and folder pickers drawn for the dark program. Qt Quick's
// pickers take the window's dark palette, but their path bar does not: its
// background is a plain white rectangle, so the light path text on it cannot
// be read. `dress` gives it the theme's field colour; the picker calls it
// while it opens.

#include <QObject>
#include <QQmlEngine>

class QQuickItem;

class TvnPickerLook : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit TvnPickerLook(QObject *parent = nullptr) : QObject(parent) {}
  // Every open picker of the window of `anyItem`; true once a path bar was
  // there to mend (a picker builds it after it shows).
  Q_INVOKABLE bool dress(QQuickItem *anyItem) const;
};
