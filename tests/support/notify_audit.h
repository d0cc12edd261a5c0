#pragma once
// Finds properties that change without emitting their NOTIFY signal, which
// leaves QML bindings on them showing the old value.

#include <QMetaProperty>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QSignalSpy;

namespace tvn::test {

// Snapshots every readable property of `objects` (inherited ones too, except
// objectName) and counts their NOTIFY signals from construction on. Properties
// are named "ClassName.property" after the object's most derived class.
class NotifyAudit {
 public:
  explicit NotifyAudit(std::vector<QObject *> objects);
  ~NotifyAudit();
  NotifyAudit(const NotifyAudit &) = delete;
  NotifyAudit &operator=(const NotifyAudit &) = delete;

  // Changed since the snapshot while their NOTIFY signal never fired, or
  // changed without having a NOTIFY signal at all (and not being CONSTANT).
  QStringList staleProperties() const;
  // Every property whose value differs from the snapshot.
  QStringList changedProperties() const;

 private:
  struct Watched {
    QObject *object;
    QMetaProperty property;
    QVariant before;
    const QSignalSpy *notify;  // nullptr without a NOTIFY signal
  };
  bool changed(const Watched &w) const;
  static QString name(const Watched &w);

  std::vector<std::unique_ptr<QSignalSpy>> m_spies;
  std::vector<Watched> m_watched;
};

// Runs `operation` (which may spin the event loop) under an audit and returns
// the stale properties, e.g. QCOMPARE(staleAfter({host}, [&] { ... }), QStringList());
QStringList staleAfter(std::vector<QObject *> objects, const std::function<void()> &operation);

}  // namespace tvn::test
