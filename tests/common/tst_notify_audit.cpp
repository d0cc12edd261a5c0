// The notify audit: a property that changes without its NOTIFY signal is
// reported, one whose (possibly shared) signal fired is not.

#include "notify_audit.h"

#include <QCoreApplication>
#include <QTest>

namespace {

// Checks the audit against objects whose properties notify in different ways: with their own
// signal, with a shared one, with a declared signal that is not emitted, or with none. A test
// creates the objects, starts the audit over them, changes values, and then compares the stale
// list with what is expected. The table-driven test changes values through the meta-object system,
// while the other test covers a change that arrives through the event loop.
class Gauge : public QObject {
  Q_OBJECT
  Q_PROPERTY(int level READ level WRITE setLevel NOTIFY levelChanged)
  Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
  Q_PROPERTY(int peak READ peak WRITE setPeak NOTIFY levelChanged)
  Q_PROPERTY(int raw MEMBER m_raw)

 public:
  int level() const { return m_level; }
  void setLevel(int v) {
    if (v != m_level) {
      m_level = v;
      emit levelChanged();
    }
  }
  QString label() const { return m_label; }
  void setLabel(const QString &v) { m_label = v; }  // forgets labelChanged
  int peak() const { return m_peak; }
  // QObject::isSignalConnected is protected, so the test needs this public way to see whether
  // anything listens.
  bool levelWatched() const { return isSignalConnected(QMetaMethod::fromSignal(&Gauge::levelChanged)); }
  void setPeak(int v) {
    if (v != m_peak) {
      m_peak = v;
      emit levelChanged();
    }
  }

 signals:
  void levelChanged();
  void labelChanged();

 private:
  int m_level = 0, m_peak = 0, m_raw = 0;
  QString m_label;
};

// Inherits every property; audited under its own class name.
class Dial : public Gauge {
  Q_OBJECT
};

// The new value differs from the old one, so each call is a real change: an int 0 becomes 1, an
// empty text becomes "x". Any type other than int is treated as text.
void bump(QObject *object, const char *property) {
  const QVariant v = object->property(property);
  object->setProperty(property, v.typeId() == QMetaType::Int ? QVariant(v.toInt() + 1) : QVariant(v.toString() + "x"));
}

}  // namespace

class NotifyAuditTest : public QObject {
  Q_OBJECT
 private slots:
  void reportsChangesWithoutTheirSignal_data() {
    QTest::addColumn<QStringList>("changes");  // "a.level": bump level of the Gauge, "b.…" of the Dial
    QTest::addColumn<QStringList>("stale");
    QTest::addColumn<QStringList>("changed");
    QTest::newRow("nothing changes") << QStringList() << QStringList() << QStringList();
    QTest::newRow("notifying setter") << QStringList{"a.level"} << QStringList() << QStringList{"Gauge.level"};
    QTest::newRow("forgetful setter") << QStringList{"a.label"} << QStringList{"Gauge.label"}
                                      << QStringList{"Gauge.label"};
    // Raising peak emits levelChanged, which level also names, yet only peak is expected as
    // changed because level kept its value.
    QTest::newRow("shared signal") << QStringList{"a.peak"} << QStringList() << QStringList{"Gauge.peak"};
    QTest::newRow("no notify signal") << QStringList{"a.raw"} << QStringList{"Gauge.raw"} << QStringList{"Gauge.raw"};
    QTest::newRow("one signal does not cover another")
        << QStringList{"a.level", "a.label", "a.peak"} << QStringList{"Gauge.label"}
        << QStringList{"Gauge.level", "Gauge.label", "Gauge.peak"};
    QTest::newRow("signals are per object") << QStringList{"a.level", "a.label", "b.label"}
                                            << QStringList{"Gauge.label", "Dial.label"}
                                            << QStringList{"Gauge.level", "Gauge.label", "Dial.label"};
  }
  void reportsChangesWithoutTheirSignal() {
    QFETCH(QStringList, changes);
    QFETCH(QStringList, stale);
    QFETCH(QStringList, changed);
    Gauge a;
    Dial b;
    // Starts before the first bump, so the initial values are the baseline. Declared after both
    // objects, it is destroyed before them.
    tvn::test::NotifyAudit audit({&a, &b});
    // The prefix picks the object and mid(2) drops it: "b.label" bumps label on the Dial.
    for (const QString &change : changes)
      bump(change.startsWith("a.") ? static_cast<QObject *>(&a) : &b, change.mid(2).toLatin1().constData());
    QCOMPARE(audit.staleProperties(), stale);
    QCOMPARE(audit.changedProperties(), changed);
  }

  void staleAfterCoversQueuedWorkOnly() {
    Gauge g;
    g.setLabel("before");  // silent, but before the audit
    bool watchedDuring = false;
    const QStringList stale = tvn::test::staleAfter({&g}, [&] {
      watchedDuring = g.levelWatched();
      QMetaObject::invokeMethod(&g, [&] { g.setLabel("queued"); }, Qt::QueuedConnection);
      // Delivers the queued setLabel while the callback still runs; until then the label is still
      // "before".
      QCoreApplication::processEvents();
    });
    QCOMPARE(stale, QStringList{"Gauge.label"});
    QCOMPARE(g.label(), QStringLiteral("queued"));
    QVERIFY(watchedDuring);
    QVERIFY(!g.levelWatched());  // the audit disconnected when it ended
  }
};

QObject *makeNotifyAuditTest() { return new NotifyAuditTest; }

#include "tst_notify_audit.moc"
