/*
 * Finds properties whose value changed although their notify signal stayed silent. The constructor
 * records each readable property except objectName and attaches signal spies; the queries read the
 * properties again and compare, so the operation under test must run in between, as staleAfter
 * arranges. Objects are held as plain pointers and must outlive the audit.
 */
#include "notify_audit.h"

#include <QSignalSpy>
#include <cmath>
#include <map>

namespace tvn::test {

namespace {

bool sameValue(const QVariant &a, const QVariant &b) {
  const QMetaType type = a.metaType();
  if (type != b.metaType()) return false;
  if (!type.isValid()) return true;
  // QObject pointers are equal when they point to the same object; its contents do not matter.
  if (type.flags().testFlag(QMetaType::PointerToQObject))
    return qvariant_cast<QObject *>(a) == qvariant_cast<QObject *>(b);
  // NaN never equals itself, so without this an unchanged NaN would be reported.
  if ((type.id() == QMetaType::Double || type.id() == QMetaType::Float) && std::isnan(a.toDouble()))
    return std::isnan(b.toDouble());
  if (!type.isEqualityComparable()) return true;  // no way to tell; never report it
  return a == b;
}

}  // namespace

NotifyAudit::NotifyAudit(std::vector<QObject *> objects) {
  std::map<std::pair<const QObject *, int>, const QSignalSpy *> spyOf;
  for (QObject *object : objects) {
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
      const QMetaProperty property = meta->property(i);
      if (!property.isReadable() || qstrcmp(property.name(), "objectName") == 0) continue;
      const QSignalSpy *notify = nullptr;
      if (property.hasNotifySignal()) {
        // Properties sharing one notify signal share one spy, created on first use through this
        // reference into the map.
        const QSignalSpy *&spy = spyOf[{object, property.notifySignalIndex()}];
        if (!spy) spy = m_spies.emplace_back(std::make_unique<QSignalSpy>(object, property.notifySignal())).get();
        notify = spy;
      }
      m_watched.push_back({object, property, property.read(object), notify});
    }
  }
}

// Destroying the spies disconnects them.
NotifyAudit::~NotifyAudit() = default;

bool NotifyAudit::changed(const Watched &w) const {
  return !sameValue(w.before, w.property.read(w.object));
}

QString NotifyAudit::name(const Watched &w) {
  return QString::fromLatin1(w.object->metaObject()->className()) + u'.' + QString::fromLatin1(w.property.name());
}

QStringList NotifyAudit::staleProperties() const {
  QStringList stale;
  for (const Watched &w : m_watched) {
    // A property without a notify signal counts as silent unless declared constant.
    const bool silent = w.notify ? w.notify->isEmpty() : !w.property.isConstant();
    if (silent && changed(w)) stale << name(w);
  }
  return stale;
}

QStringList NotifyAudit::changedProperties() const {
  QStringList result;
  for (const Watched &w : m_watched)
    if (changed(w)) result << name(w);
  return result;
}

QStringList staleAfter(std::vector<QObject *> objects, const std::function<void()> &operation) {
  NotifyAudit audit(std::move(objects));
  operation();
  return audit.staleProperties();
}

}  // namespace tvn::test
