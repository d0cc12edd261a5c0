// The boot overlay's steps, the clock, the runtime folder search and the
// host-wide start settings.

#include "tvn_async.h"
#include "host_boot.h"

#include "log_sink.h"
#include "time_format.h"
#include "tvn_remote_command.h"
#include "tvn_clock.h"
#include "tvn_preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>
#include <cmath>
#include <qcoro/qcorofuture.h>

TvnHostBoot::TvnHostBoot(TvnLogSink &log, QObject *parent) : QObject(parent), m_log(log) {
  // Set at once so that clockText has a time before the first tick; the timer is only prepared
  // here and runs from startClock on.
  m_clockNow = TvnClock::instance().now();
  m_clockTimer.setInterval(1000);
  connect(&m_clockTimer, &QTimer::timeout, this, [this] {
    if (m_ended) return;
    m_clockNow = TvnClock::instance().now();
    emit clockChanged();
  });
}

void TvnHostBoot::startClock() {
  if (!m_ended) m_clockTimer.start();
}

// The flag is not taken back: afterwards startClock, the boot and team text setters, and the steps
// after the await in autoDetect and loadSettings leave without changing anything.
void TvnHostBoot::end() {
  m_ended = true;
  m_clockTimer.stop();
}

QString TvnHostBoot::clockText() const { return formatClock(m_clockNow); }

void TvnHostBoot::setBootStep(const QString &text, double fraction) {
  if (m_ended) return;
  m_bootText = text;
  // NaN becomes 0 before the clamp, whose comparisons would let it through; 1.4 becomes 1.0.
  m_bootProgress = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  emit bootChanged();
}

void TvnHostBoot::setBootComplete() {
  // The flag goes from false to true once, so repeated calls emit nothing.
  if (m_ended || m_bootComplete) return;
  m_bootComplete = true;
  emit bootChanged();
}

void TvnHostBoot::setTeamStatusText(const QString &text) {
  if (m_ended || m_teamStatusText == text) return;
  m_teamStatusText = text;
  emit teamStatusTextChanged();
}

QCoro::Task<std::optional<QString>> TvnHostBoot::findRuntimeDir() const {
  const QString w = m_runtimeSearchDirs ? m_runtimeSearchDirs->first : QDir::currentPath();
  const QString e = m_runtimeSearchDirs ? m_runtimeSearchDirs->second : QCoreApplication::applicationDirPath();
  // The file checks run on a pool thread, so a slow disk does not block the caller. The lambda
  // holds copies of both folders and never touches this object, which may be gone before the
  // search ends.
  auto work = QtConcurrent::run([w, e]() -> std::optional<QString> {
    const QStringList candidates = {
        w + "/tenvaro_runtime",          w + "/../tenvaro_runtime",       w + "/../../tenvaro_runtime",
        w + "/../../../tenvaro_runtime", e + "/tenvaro_runtime",          e + "/../tenvaro_runtime",
        e + "/../../tenvaro_runtime",    e + "/../../../tenvaro_runtime", e + "/../../../../tenvaro_runtime"};
    // The first folder holding templates/index.html wins. The working folder and its three parents
    // come before the application folder and its four, so a runtime near the working folder hides
    // one beside the executable.
    for (const QString &candidate : candidates)
      if (QFileInfo(candidate + QStringLiteral("/templates/index.html")).isFile()) return candidate;
    return std::nullopt;
  });
  co_return co_await work;
}

QCoro::Task<> TvnHostBoot::autoDetect() {
  QPointer<TvnHostBoot> self(this);
  auto search = findRuntimeDir();
  const std::optional<QString> found = co_await search;
  // The object can be deleted or ended during the await. The pointer must be tested before
  // m_ended, since that member may only be read while the object lives.
  if (!self || m_ended) co_return;
  m_runtimeDir = found;
  emit bootChanged();
  m_log.appendLog(found ? QStringLiteral("Runtime erkannt: ") + *found
                        : QStringLiteral("Keine externe Web-Runtime gefunden; integrierte Web-Assets werden verwendet."));
}

QCoro::Task<bool> TvnHostBoot::readDesktopAutostartEnabled() { co_return false; }

QCoro::Task<> TvnHostBoot::setDesktopAutostartEnabled(bool) { co_return; }

QCoro::Task<> TvnHostBoot::setStartupFullscreenEnabled(bool value) {
  // Saved on each call, even when the value shown is already the same; only the signal depends on
  // a change.
  kStartupFullscreen.save(TvnPreferenceStore::instance(), value);
  if (m_startupFullscreenEnabled != value) {
    m_startupFullscreenEnabled = value;
    emit settingsChanged();
  }
  co_return;
}

QCoro::Task<> TvnHostBoot::loadSettings() {
  QPointer<TvnHostBoot> self(this);
  const bool fullscreen = kStartupFullscreen.load(TvnPreferenceStore::instance());
  auto autostart = readDesktopAutostartEnabled();
  const bool autostartEnabled = co_await autostart;
  if (!self || m_ended) co_return;
  // Both values are set before the one signal, so its listeners never see a new value beside an
  // old one.
  m_startupFullscreenEnabled = fullscreen;
  m_desktopAutostartEnabled = autostartEnabled;
  emit settingsChanged();
}

void TvnHostBoot::registerRemoteCommands(TvnRemoteCommandRegistry &commands) {
  commands.add({tvn::cmd::toggleFullscreen, TvnRemoteCommand::AnswersAtOnce,
                [](tvn::Json) { return tvn::finishedTask(); }});
}
