#pragma once
// The boot room: what the boot overlay shows, the team status line, the 1 s
// clock, the runtime folder and the host-wide start settings.

#include "runtime_folder.h"
#include "tvn_settings_table.h"

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QTimer>
#include <optional>

class TvnLogSink;
class TvnRemoteCommandRegistry;

// Whether the window opens in full screen.
inline constexpr const TvnBoolSetting &kStartupFullscreen = tvn::settings::startupFullscreenEnabled;

class TvnHostBoot : public QObject, public TvnRuntimeFolder {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host page makes its boot room.")
  Q_PROPERTY(bool bootComplete READ bootComplete NOTIFY bootChanged)
  Q_PROPERTY(double bootProgress READ bootProgress NOTIFY bootChanged)
  // The boot and team texts stay in German here, as the log and the tests
  // read them; screens show them through the catalogue (context "host_boot").
  Q_PROPERTY(QString bootText READ bootText NOTIFY bootChanged)
  Q_PROPERTY(QString runtimeDir READ runtimeDirText NOTIFY bootChanged)
  Q_PROPERTY(QString teamStatusText READ teamStatusText NOTIFY teamStatusTextChanged)
  Q_PROPERTY(QDateTime clockNow READ clockNow NOTIFY clockChanged)
  Q_PROPERTY(QString clockText READ clockText NOTIFY clockChanged)
  Q_PROPERTY(bool startupFullscreenEnabled READ startupFullscreenEnabled NOTIFY settingsChanged)
  Q_PROPERTY(bool desktopAutostartEnabled READ desktopAutostartEnabled NOTIFY settingsChanged)

 public:
  explicit TvnHostBoot(TvnLogSink &log, QObject *parent = nullptr);

  // The clock runs from the start of the page to its end.
  void startClock();
  void end();
  // "toggle_fullscreen": accepted from any remote, and the window stays as it is.
  void registerRemoteCommands(TvnRemoteCommandRegistry &commands);
  bool clockRunning() const { return m_clockTimer.isActive(); }

  std::optional<QString> runtimeDir() const override { return m_runtimeDir; }
  QCoro::Task<std::optional<QString>> findRuntimeDir() const override;
  QCoro::Task<> autoDetect();
  void setBootStep(const QString &text, double fraction);
  void setBootComplete();
  void setTeamStatusText(const QString &text);

  // Host-wide start settings (fullscreen, autostart) from the preferences.
  QCoro::Task<> loadSettings();
  QCoro::Task<bool> readDesktopAutostartEnabled();
  QCoro::Task<> setDesktopAutostartEnabled(bool value);
  QCoro::Task<> setStartupFullscreenEnabled(bool value);

  bool bootComplete() const { return m_bootComplete; }
  double bootProgress() const { return m_bootProgress; }
  QString bootText() const { return m_bootText; }
  QString runtimeDirText() const { return m_runtimeDir.value_or(QString()); }
  QString teamStatusText() const { return m_teamStatusText; }
  QDateTime clockNow() const { return m_clockNow; }
  QString clockText() const;
  bool startupFullscreenEnabled() const { return m_startupFullscreenEnabled; }
  bool desktopAutostartEnabled() const { return m_desktopAutostartEnabled; }

 signals:
  void bootChanged();
  void teamStatusTextChanged();
  void clockChanged();
  void settingsChanged();

 private:
  friend struct TvnTestAccess;
  TvnLogSink &m_log;
  bool m_ended = false;
  std::optional<QString> m_runtimeDir;
  bool m_bootComplete = false;
  double m_bootProgress = 0.08;
  QString m_bootText = QString::fromUtf8(QT_TRANSLATE_NOOP("host_boot", "Tenvaro wird vorbereitet..."));
  QString m_teamStatusText = QString::fromUtf8(QT_TRANSLATE_NOOP("host_boot", "Lade Teamdaten..."));
  QDateTime m_clockNow;
  QTimer m_clockTimer;
  bool m_startupFullscreenEnabled = kStartupFullscreen.fallback;
  bool m_desktopAutostartEnabled = false;
  // The working and executable folders the runtime search starts from (tests).
  std::optional<std::pair<QString, QString>> m_runtimeSearchDirs;
};
