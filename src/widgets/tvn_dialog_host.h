#pragma once
// Opens a QML dialog of the Tenvaro module above the window's content and
// lets C++ await its answer. Every dialog, sheet and picker of the host goes
// through here, so the host knows whether one is open (the keyboard shortcuts
// act only when none is).

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <QQmlEngine>
#include <QQuickWindow>

class TvnDialogHost : public QObject {
  Q_OBJECT
 public:
  static TvnDialogHost &instance();

  // Where dialogs open: the program's window (tests give their own). The
  // engine must have the Tenvaro module.
  void setWindow(QQuickWindow *window, QQmlEngine *engine);
  QQuickWindow *window() const { return m_window; }

  // Makes `qmlType` (a type of the Tenvaro module whose root has a signal
  // `done(var result)`) with these properties above the window's content, and
  // gives what it reports when it closes. Without a window, or when the type
  // cannot be made, the answer is an invalid QVariant (cancelled), logged.
  QCoro::Task<QVariant> open(QString qmlType, QVariantMap properties);

  bool dialogOpen() const { return m_open > 0; }
  int openCount() const { return m_open; }
  // The dialog shown last, while it is open (tests drive it).
  QObject *topDialog() const { return m_stack.isEmpty() ? nullptr : m_stack.last().data(); }

 signals:
  void openChanged();

 private:
  QPointer<QQuickWindow> m_window;
  QPointer<QQmlEngine> m_engine;
  QList<QPointer<QObject>> m_stack;
  int m_open = 0;
};

// Relays a QML dialog's `done(var)` signal to C++.
class TvnDialogAnswer : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  QVariant result;
  bool answered = false;
 public slots:
  void take(const QVariant &value);
 signals:
  void answeredChanged();
};
