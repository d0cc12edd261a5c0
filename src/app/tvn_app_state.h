#pragma once
// The root view's state: the start mode, whether it has been read, and the
// password-recovery hook. The QML root (TvnApp.qml) shows the page this state
// names and registers its navigator here.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QTimer>
#include <optional>
#include <qcoro/qcorotask.h>

enum class TvnAppMode { Player, Remote };

namespace tvn::appmode {
QString storageText(TvnAppMode mode);  // "player" / "remote"
// Exact match only (case-sensitive, no trimming); anything else is none.
std::optional<TvnAppMode> fromStorage(const std::optional<QString> &text);
}  // namespace tvn::appmode

class TvnAppState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(QString mode READ modeText NOTIFY modeChanged)
  Q_PROPERTY(bool modeLoaded READ modeLoaded NOTIFY modeChanged)
  Q_PROPERTY(bool recoveryPageOpen READ recoveryPageOpen NOTIFY recoveryPageOpenChanged)
  // The navigator the recovery page is pushed on. It must offer
  // `pushRecoveryPage()` and report the page's closing with recoveryPageClosed().
  Q_PROPERTY(QObject *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
  Q_PROPERTY(int recoveryDelayMs READ recoveryDelayMs WRITE setRecoveryDelayMs)

 public:
  explicit TvnAppState(QObject *parent = nullptr);
  ~TvnAppState() override;

  void classBegin() override {}
  void componentComplete() override { start(); }

  // Subscribes to recovery requests, schedules the hook once and reads the mode.
  void start();

  std::optional<TvnAppMode> mode() const { return m_mode; }
  QString modeText() const { return m_mode ? tvn::appmode::storageText(*m_mode) : QString(); }
  bool modeLoaded() const { return m_modeLoaded; }
  bool recoveryPageOpen() const { return m_recoveryPageOpen; }
  QObject *navigator() const { return m_navigator; }
  void setNavigator(QObject *navigator);
  int recoveryDelayMs() const { return m_recoveryTimer.interval(); }
  void setRecoveryDelayMs(int ms) { m_recoveryTimer.setInterval(ms); }
  bool recoveryRetryPending() const { return m_recoveryTimer.isActive(); }

  QCoro::Task<> selectMode(TvnAppMode mode, bool remember);
  QCoro::Task<> forgetMode();
  QCoro::Task<> loadMode();

  // QML entry points; `mode` is "player" or "remote".
  Q_INVOKABLE void requestSelectMode(const QString &mode, bool remember);
  Q_INVOKABLE void requestForgetMode();
  Q_INVOKABLE void recoveryPageClosed();

  void schedulePasswordRecovery();
  void openPasswordRecovery();

 signals:
  void modeChanged();
  void recoveryPageOpenChanged();
  void navigatorChanged();

 private:
  void subscribeToAccountService();

  std::optional<TvnAppMode> m_mode;
  bool m_modeLoaded = false;
  bool m_recoveryPageOpen = false;
  bool m_started = false;
  QPointer<QObject> m_navigator;
  QTimer m_recoveryTimer;
  QMetaObject::Connection m_recoverySubscription;
  QMetaObject::Connection m_serviceSwap;
};
