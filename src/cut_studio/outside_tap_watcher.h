#pragma once
// Tells an inline field that the user pressed somewhere else in its window,
// so a tap outside ends the edit like Enter does.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

class TvnOutsideTapWatcher : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)
  // Watches only while set (the field has the focus).
  Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

 public:
  explicit TvnOutsideTapWatcher(QObject *parent = nullptr) : QObject(parent) {}
  ~TvnOutsideTapWatcher() override;

  QQuickItem *item() const { return m_item; }
  void setItem(QQuickItem *item);
  bool active() const { return m_active; }
  void setActive(bool active);

 signals:
  void itemChanged();
  void activeChanged();
  void tappedOutside();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void rewatch();
  QPointer<QQuickItem> m_item;
  QPointer<QQuickWindow> m_window;
  bool m_active = false;
};
