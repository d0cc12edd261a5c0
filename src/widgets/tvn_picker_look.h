#pragma once
// Qt's own file and folder pickers drawn for the dark program. Qt Quick's
// pickers take the window's dark palette, but their path bar does not: its
// background is a plain white rectangle, so the light path text on it cannot
// be read. `dress` gives it the theme's field colour; the picker calls it
// while it opens.
//
// The file picker's filter box is as wide as the picker's default width
// leaves it, and it cuts its text without a mark: the program's audio filter
// lost half its types. Dressed, the box asks for its widest filter (the
// picker grows to show it where the window has the room), and where the
// window is too narrow it shows the filter shortened with "…".

#include <QObject>
#include <QPointer>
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

// Keeps a filter box's shown text to what its field has room for.
class TvnPickerFilterElider : public QObject {
  Q_OBJECT
 public:
  explicit TvnPickerFilterElider(QQuickItem *comboBox);

 public slots:
  void update();

 private:
  QPointer<QQuickItem> m_box;
};
