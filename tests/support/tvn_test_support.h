#pragma once
// Shared by every test executable: an offscreen, isolated environment (own XDG
// folders, own preference store), failing on QML warnings, and a small way to
// put a piece of QML into a real window.

#include <QGuiApplication>
#include <QObject>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QEventLoop>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "tvn_async.h"

class TvnSettingsPreferenceStore;

namespace tvn::test {

// Sets the offscreen platform and fresh XDG folders; call before the application object exists.
void prepareEnvironment();

// Every power command started in a test process: "systemctl reboot", ... It is
// recorded here and never run.
QStringList &powerCommands();
// The next power commands fail to start with this reason ("" starts them again).
void failPowerCommands(const QString &reason);

// Makes any QML warning or error during the current test function fail it.
void failOnQmlWarnings();

// Installs a fresh INI preference store in its own folder and returns it.
std::shared_ptr<TvnSettingsPreferenceStore> freshPreferences();

// A window of the given size that shows the QML `source` (a component body
// that can use Tenvaro types, e.g. "BevelBar { title: \"x\" }").
class QmlWindow {
 public:
  QmlWindow(int width, int height);
  ~QmlWindow();
  QQuickItem *load(const QString &source);  // nullptr (and a test failure) on error
  QQuickItem *loadUrl(const QUrl &url);
  QQuickView &view() { return *m_view; }
  QQuickItem *root() const;
  template <typename T = QObject>
  T *find(const QString &objectName) const {
    return root() ? root()->findChild<T *>(objectName) : nullptr;
  }
  void click(QQuickItem *item);

 private:
  std::unique_ptr<QQuickView> m_view;
};

// Runs a coroutine to its end on a nested event loop and rethrows what it threw.
template <typename T>
T waitFor(QCoro::Task<T> &&task) {
  return tvn::runToEnd(std::move(task));
}

int runTests(int argc, char **argv, std::initializer_list<QObject *> suites);

// A suite that cannot run here at all (no network namespace) says so before
// it skips: when it ran alone and nothing failed, the executable then ends
// with kSkippedExitCode, which CTest reports as skipped.
inline constexpr int kSkippedExitCode = 77;
void markSuiteSkipped();

}  // namespace tvn::test

// TVN_TEST_MAIN(new SuiteA, new SuiteB): runs each suite in a fresh offscreen environment.
#define TVN_TEST_MAIN(...)                                        \
  int main(int argc, char **argv) {                               \
    tvn::test::prepareEnvironment();                              \
    QGuiApplication app(argc, argv);                              \
    return tvn::test::runTests(argc, argv, {__VA_ARGS__});        \
  }
