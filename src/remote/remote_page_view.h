#pragma once
// What the remote page decides around its panels: the connect view or the
// connected screens, the no-output warning, the status bar's text, the
// library column with its power button and studio clock, the panel of the
// upright layout, and the tabata/sally overlay with its commands. The clock
// has a signal of its own: its tick changes the clock text and nothing else.

#include "tvn_remote_command_table.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

class TenvaroAndroidNativeRemotePageState;
Q_MOC_INCLUDE("tenvaro_android_native_remote_page_state.h")

// The measures of the remote's layouts, for QML and the tests.
class TvnRemoteLayout : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  // Logical pixels and flex shares.
  static constexpr int kLandscapeInset = 12;
  static constexpr int kPortraitInset = 10;
  static constexpr int kLibraryFlex = 90;
  static constexpr int kCutsFlex = 170;
  static constexpr int kPlayerFlex = 140;
  static constexpr int kSplitPlayerFlex = 160;

  explicit TvnRemoteLayout(QObject *parent = nullptr) : QObject(parent) {}

  // The studio clock's sizes: {captionSize, timeSize, spacing, topMargin}.
  Q_INVOKABLE static QVariantMap clockMetrics(double viewportHeight, bool compact);
  // The upright library's clock is compact on a phone or in a low window.
  Q_INVOKABLE static bool compactPortraitClock(bool isPhone, double viewportHeight);
  // Flex shares of the landscape row, library first (0: no library column).
  Q_INVOKABLE static QVariantMap landscapeFlex(bool deckSplitMode);
  Q_INVOKABLE static int contentInset(bool landscape) { return landscape ? kLandscapeInset : kPortraitInset; }
};

class TvnRemotePageView : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TenvaroAndroidNativeRemotePageState *remote READ remote WRITE setRemote NOTIFY remoteChanged)
  // The screen's language: its texts are made again when it changes.
  Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY englishChanged)
  Q_PROPERTY(bool showConnectView READ showConnectView NOTIFY viewChanged)
  Q_PROPERTY(bool connected READ connected NOTIFY viewChanged)
  // The loading line and the heartbeat change with every poll: each has a
  // signal of its own, so a poll does not touch the rest of the page.
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(bool showNoOutputOverlay READ showNoOutputOverlay NOTIFY viewChanged)
  Q_PROPERTY(bool stagePlayerActive READ stagePlayerActive NOTIFY viewChanged)
  Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY viewChanged)
  Q_PROPERTY(int heartbeatCount READ heartbeatCount NOTIFY heartbeatCountChanged)
  Q_PROPERTY(bool remoteHostCanPowerOff READ remoteHostCanPowerOff NOTIFY viewChanged)
  Q_PROPERTY(bool playing READ playing NOTIFY viewChanged)
  Q_PROPERTY(bool deckSplitMode READ deckSplitMode NOTIFY viewChanged)
  Q_PROPERTY(int panelIndex READ panelIndex WRITE setPanelIndex NOTIFY viewChanged)
  // The special mode open on the host, "" while none.
  Q_PROPERTY(QString activeOverlay READ activeOverlay NOTIFY viewChanged)
  Q_PROPERTY(bool specialPlaying READ specialPlaying NOTIFY viewChanged)
  Q_PROPERTY(int specialVolume READ specialVolume NOTIFY viewChanged)
  Q_PROPERTY(QString clockText READ clockText NOTIFY clockTextChanged)

 public:
  explicit TvnRemotePageView(QObject *parent = nullptr) : QObject(parent) {}

  TenvaroAndroidNativeRemotePageState *remote() const { return m_remote; }
  void setRemote(TenvaroAndroidNativeRemotePageState *remote);
  bool english() const { return m_english; }
  void setEnglish(bool english);

  bool showConnectView() const { return m_v.showConnectView; }
  bool connected() const { return m_v.connected; }
  bool loading() const { return m_loading; }
  bool showNoOutputOverlay() const { return m_v.showNoOutputOverlay; }
  bool stagePlayerActive() const { return m_v.stagePlayerActive; }
  QString statusLabel() const { return m_v.statusLabel; }
  int heartbeatCount() const { return m_heartbeatCount; }
  bool remoteHostCanPowerOff() const { return m_v.canPowerOff; }
  bool playing() const { return m_v.playing; }
  bool deckSplitMode() const { return m_v.deckSplitMode; }
  int panelIndex() const { return m_v.panelIndex; }
  void setPanelIndex(int index);
  QString activeOverlay() const { return m_v.activeOverlay; }
  bool specialPlaying() const { return m_v.specialPlaying; }
  int specialVolume() const { return m_v.specialVolume; }
  QString clockText() const { return m_clockText; }

  // Whether the host can be shut down from here, by its reported platform:
  // phones and tablets cannot; a host that has not said yet can.
  static bool remoteHostCanPowerOff(const QString &hostPlatform);
  // --- library column ------------------------------------------------------------
  Q_INVOKABLE void selectTeam(const QString &teamId);
  Q_INVOKABLE void selectMainProgram(const QString &teamId, const QString &programId);
  Q_INVOKABLE void powerOff();

  // --- tabata/sally overlay ------------------------------------------------------
  Q_INVOKABLE void closeSpecialMode();
  Q_INVOKABLE void toggleSpecialPlayback();
  Q_INVOKABLE void resetSpecial();
  Q_INVOKABLE void nextSpecial();
  // Shown at once, then sent with the open mode.
  Q_INVOKABLE void setSpecialVolume(int value);

 signals:
  void remoteChanged();
  void englishChanged();
  void viewChanged();
  void loadingChanged();
  void heartbeatCountChanged();
  void clockTextChanged();

 private:
  struct Values {
    bool showConnectView = true, connected = false, showNoOutputOverlay = false;
    bool stagePlayerActive = false, canPowerOff = true, playing = false, deckSplitMode = false;
    QString statusLabel, activeOverlay;
    int panelIndex = 1, specialVolume = 50;
    bool specialPlaying = false;
    bool operator==(const Values &) const = default;
  };
  void refresh();
  void refreshClock();
  void send(const TvnRemoteCommandRow &command, const QVariantMap &arguments = {});

  QPointer<TenvaroAndroidNativeRemotePageState> m_remote;
  bool m_english = false;
  QList<QMetaObject::Connection> m_links;
  Values m_v;
  bool m_loading = false;
  int m_heartbeatCount = 0;
  QString m_clockText = QStringLiteral("--:--");
};
