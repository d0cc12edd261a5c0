/*
 * Sets up the surroundings the test executables share and runs their suites. TVN_TEST_MAIN calls
 * prepareEnvironment, then makes the application, then hands the suites to runTests, which picks
 * them by environment variables and turns the outcome into the exit code. State that has to last
 * across tests, such as the scratch folder, the recorded power commands and the skip mark, sits in
 * function-local statics. QmlWindow wraps one QQuickView whose engine is prepared before any QML
 * is loaded into it.
 */
#include "tvn_test_support.h"

#include "host_server.h"
#include "power_control.h"

#include "tvn_app_main.h"
#include "tvn_paths.h"
#include "tvn_preferences.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>

namespace tvn::test {

namespace {
// Made at the first call and removed with its contents when the process ends normally; the XDG
// folders and the preference files share it.
QTemporaryDir &scratch() {
  static QTemporaryDir dir;
  return dir;
}
}  // namespace

namespace {
QString &powerFailure() {
  static QString reason;
  return reason;
}
}  // namespace

QStringList &powerCommands() {
  static QStringList commands;
  return commands;
}

void failPowerCommands(const QString &reason) { powerFailure() = reason; }

void prepareEnvironment() {
  // No test ever restarts or shuts down the machine it runs on.
  TvnPowerControl::setCommandRunner([](const QString &program, const QStringList &arguments, QString *error) {
    // A command that is made to fail is not recorded, so powerCommands() lists just those that
    // counted as started.
    if (!powerFailure().isEmpty()) {
      if (error) *error = powerFailure();
      return false;
    }
    powerCommands() << (QStringList{program} + arguments).join(QLatin1Char(' '));
    return true;
  });
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  // A backend chosen from outside wins; the two Qt settings above are overwritten regardless.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
  tvn::paths::redirectXdgDirs(scratch().path());
  // A host page made in a test listens on loopback at a free port, never on 8000.
  TvnHostServer::setDefaultEndpoint(QHostAddress::LocalHost, 0);
}

void failOnQmlWarnings() {
  // The prefixes count only at the start of a message, while a binding loop, TypeError or
  // ReferenceError is caught anywhere in it.
  QTest::failOnWarning(QRegularExpression(
      QStringLiteral(R"(^(qrc:|file:|QQml|<Unknown File>)|[Bb]inding loop|TypeError|ReferenceError)")));
}

std::shared_ptr<TvnSettingsPreferenceStore> freshPreferences() {
  static int counter = 0;
  // The counter gives each call its own folder, prefs-1, prefs-2 and so on, so no setting carries
  // over from an earlier store.
  const QString path = scratch().path() + QStringLiteral("/prefs-%1/Tenvaro.ini").arg(++counter);
  auto store = std::make_shared<TvnSettingsPreferenceStore>(path);
  TvnPreferenceStore::setInstance(store);
  return store;
}

QmlWindow::QmlWindow(int width, int height) : m_view(std::make_unique<QQuickView>()) {
  tvn::prepareEngine(*m_view->engine());
  m_view->setResizeMode(QQuickView::SizeRootObjectToView);
  m_view->resize(width, height);
}

QmlWindow::~QmlWindow() = default;

QQuickItem *QmlWindow::load(const QString &source) {
  QQmlComponent component(m_view->engine());
  component.setData(QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Tenvaro\n") .toUtf8() +
                        source.toUtf8(),
                    QUrl(QStringLiteral("qrc:/tvn-test/Inline.qml")));
  QObject *object = component.create();
  auto *item = qobject_cast<QQuickItem *>(object);
  if (!item) {
    qWarning("cannot load test QML: %s", qPrintable(component.errorString()));
    delete object;
    return nullptr;
  }
  // The view takes over the item and deletes it with itself. No component is passed, because this
  // one is local and ends with the function.
  m_view->setContent(QUrl(), nullptr, item);
  m_view->show();
  if (!QTest::qWaitForWindowExposed(m_view.get())) return nullptr;
  return item;
}

QQuickItem *QmlWindow::loadUrl(const QUrl &url) {
  m_view->setSource(url);
  if (m_view->status() != QQuickView::Ready) return nullptr;
  m_view->show();
  if (!QTest::qWaitForWindowExposed(m_view.get())) return nullptr;
  return m_view->rootObject();
}

QQuickItem *QmlWindow::root() const { return m_view->rootObject(); }

void QmlWindow::click(QQuickItem *item) {
  // Mouse events take window coordinates, so the item's own centre is mapped to the scene first;
  // the item must not be null and must be in this view.
  const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

namespace {
// The arguments that run shard "k/n" of the suite's test functions, in the order declared.
QStringList shardArguments(const QObject &suite, const QString &shard, int argc, char **argv) {
  const int k = shard.section(QLatin1Char('/'), 0, 0).toInt();
  const int n = shard.section(QLatin1Char('/'), 1, 1).toInt();
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const QMetaObject *meta = suite.metaObject();
  static const QStringList fixtures{QStringLiteral("initTestCase"), QStringLiteral("cleanupTestCase"),
                                    QStringLiteral("init"), QStringLiteral("cleanup")};
  int index = 0;
  // Starting at methodOffset leaves out the slots QObject brings along. The filter below keeps
  // what QTest would run itself: private slots without parameters that are neither fixtures nor
  // data functions.
  for (int m = meta->methodOffset(); m < meta->methodCount(); ++m) {
    const QMetaMethod method = meta->method(m);
    const QString name = QString::fromLatin1(method.name());
    if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private ||
        method.parameterCount() != 0 || fixtures.contains(name) || name.endsWith(QLatin1String("_data")))
      continue;
    // k counts from one. For "2/3" the functions at index 1, 4, 7 are taken; shards 1/3 to 3/3
    // together cover each function once.
    if (n > 0 && index++ % n == k - 1) arguments << name;
  }
  // An empty list makes runTests leave the suite out. Without function names qExec would run all
  // of them, in every shard that has none of its own.
  return arguments.size() > argc ? arguments : QStringList();  // none: nothing to run
}
}  // namespace

namespace {
bool &suiteSkipped() {
  static bool skipped = false;
  return skipped;
}
}  // namespace

void markSuiteSkipped() { suiteSkipped() = true; }

int runTests(int argc, char **argv, std::initializer_list<QObject *> suites) {
  int failures = 0;
  // TVN_TEST_SUITE=PowerControlTest runs that suite of the executable alone.
  const QString only = qEnvironmentVariable("TVN_TEST_SUITE");
  // TVN_TEST_SHARD=2/3 runs every third test function of it, from the second on.
  const QString shard = qEnvironmentVariable("TVN_TEST_SHARD");
  // CTest runs each suite as an entry of its own and names them all here: a
  // suite it does not know would silently never run there.
  const QStringList registered = qEnvironmentVariable("TVN_TEST_SUITES").split(QLatin1Char(','), Qt::SkipEmptyParts);
  QStringList unregistered;
  // Without a requested suite there is nothing to miss, so the check after the loop applies only
  // to a name that was asked for.
  bool ran = only.isEmpty();
  for (QObject *suite : suites) {
    const QString name = QLatin1String(suite->metaObject()->className());
    if (!registered.isEmpty() && !registered.contains(name)) unregistered << name;
    if (only.isEmpty() || only == name) {
      ran = true;
      if (shard.isEmpty()) {
        failures += QTest::qExec(suite, argc, argv);
      } else if (const QStringList arguments = shardArguments(*suite, shard, argc, argv); !arguments.isEmpty()) {
        failures += QTest::qExec(suite, arguments);
      }
    }
    // The suites belong to this function and are deleted whether or not they ran.
    delete suite;
  }
  // A misspelt suite name would otherwise run nothing and pass.
  if (!ran) {
    qCritical("no test suite named %s in this executable", qPrintable(only));
    ++failures;
  }
  if (!unregistered.isEmpty()) {
    qCritical("suites unknown to CTest (name their factory makeX()/newX() after the class X): %s",
              qPrintable(unregistered.join(QStringLiteral(", "))));
    ++failures;
  }
  // A failure outranks the skip, and a run of several suites is not called skipped because one of
  // them was.
  if (failures == 0 && suiteSkipped() && !only.isEmpty()) return kSkippedExitCode;
  return failures;
}

}  // namespace tvn::test
