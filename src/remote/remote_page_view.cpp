/*
 * Gathers what the remote page shows from the connection, the mirror and the screens of one page
 * state, and passes the page's commands back to that state's actions. Signals from the three
 * sources lead to refresh(), which builds a whole new set of values and announces it if it differs
 * from the last. Loading, heartbeat and clock are compared and announced apart from that set.
 * Without a remote the page falls back to default values and commands do nothing.
 */
#include "remote_page_view.h"

#include "tenvaro_android_native_remote_page_state.h"
#include "time_format.h"

#include <QCoreApplication>

namespace cmd = tvn::cmd;

// The status text is translated inside refresh(), so a change of language has to run it again;
// viewChanged follows if the text came out different.
void TvnRemotePageView::setEnglish(bool english) {
  if (english == m_english) return;
  m_english = english;
  emit englishChanged();
  refresh();
}

void TvnRemotePageView::setRemote(TenvaroAndroidNativeRemotePageState *remote) {
  if (remote == m_remote) return;
  // The old remote's links go first. Otherwise its signals would still start refreshes here after
  // the page has moved to another remote.
  for (const QMetaObject::Connection &link : std::as_const(m_links)) disconnect(link);
  m_links.clear();
  m_remote = remote;
  if (remote) {
    TvnRemoteConnection *connection = remote->connection();
    TvnRemoteScreens *screens = remote->screens();
    m_links << connect(remote->mirror(), &TvnRemoteMirror::stateApplied, this, &TvnRemotePageView::refresh)
            << connect(connection, &TvnRemoteConnection::connectedChanged, this, &TvnRemotePageView::refresh)
            << connect(connection, &TvnRemoteConnection::loadingChanged, this, &TvnRemotePageView::refresh)
            << connect(connection, &TvnRemoteConnection::serverChanged, this, &TvnRemotePageView::refresh)
            << connect(connection, &TvnRemoteConnection::heartbeatCountChanged, this, &TvnRemotePageView::refresh)
            << connect(screens, &TvnRemoteScreens::remotePanelChanged, this, &TvnRemotePageView::refresh)
            << connect(screens, &TvnRemoteScreens::deckSplitModeChanged, this, &TvnRemotePageView::refresh)
            << connect(screens, &TvnRemoteScreens::clockNowChanged, this, &TvnRemotePageView::refreshClock);
  }
  emit remoteChanged();
  refresh();
  refreshClock();
}

// Starts from the defaults and fills them from the remote, so a lost remote resets the page:
// connect view shown, panel 1, special volume 50.
void TvnRemotePageView::refresh() {
  Values v;
  bool loading = false;
  int heartbeatCount = 0;
  if (m_remote) {
    const TvnRemoteConnection &connection = *m_remote->connection();
    const TvnRemoteMirror &mirror = *m_remote->mirror();
    const TvnRemoteMirror::Fields &f = mirror.fields();
    v.connected = connection.connected();
    // Nothing to mirror: no host, or a host that does not answer and no
    // team from it. A host that stops answering keeps its screens.
    v.showConnectView = connection.serverAddress().isEmpty() || (!v.connected && f.teams.empty());
    loading = connection.loading();
    // One silent channel is enough: volumes of 80 and 0 raise the warning. Without a connection it
    // stays away.
    v.showNoOutputOverlay = v.connected && (f.volMain <= 0 || f.volCm <= 0);
    v.stagePlayerActive = f.stagePlayerActive;
    v.statusLabel = v.connected ? QCoreApplication::translate("remote_page_view", "Verbunden mit %1").arg(f.hostName)
                                : QCoreApplication::translate("remote_page_view", "Momentan keine Verbindung zum Server");
    heartbeatCount = connection.heartbeatCount();
    v.canPowerOff = remoteHostCanPowerOff(f.hostPlatform);
    v.playing = mirror.anyPlaying();
    v.deckSplitMode = m_remote->screens()->deckSplitMode();
    v.panelIndex = TvnRemoteScreens::panelIndex(m_remote->screens()->remotePanel());
    v.activeOverlay = f.activeOverlay.value_or(QString());
    v.specialPlaying = f.specialPlaying;
    v.specialVolume = f.specialVolume;
  }
  if (loading != m_loading) {
    m_loading = loading;
    emit loadingChanged();
  }
  if (heartbeatCount != m_heartbeatCount) {
    m_heartbeatCount = heartbeatCount;
    emit heartbeatCountChanged();
  }
  // The comparison is the defaulted one, so a field added to Values takes part without further
  // code. The new set is stored before the signal, as its receivers read the getters.
  if (v == m_v) return;
  m_v = v;
  emit viewChanged();
}

void TvnRemotePageView::refreshClock() {
  const QString text = m_remote ? formatClock(m_remote->screens()->clockNow()) : QStringLiteral("--:--");
  if (text == m_clockText) return;
  m_clockText = text;
  emit clockTextChanged();
}

void TvnRemotePageView::setPanelIndex(int index) {
  // m_v is not written here: the new index comes back through remotePanelChanged and refresh().
  if (m_remote) m_remote->screens()->setRemotePanel(TvnRemoteScreens::panelAt(index));
}

bool TvnRemotePageView::remoteHostCanPowerOff(const QString &hostPlatform) {
  // Matches parts of the lowered name, so "iPadOS" is caught by "ipad".
  const QString platform = hostPlatform.trimmed().toLower();
  if (platform.isEmpty()) return true;
  if (platform.contains(QLatin1String("android"))) return false;
  for (const char *apple : {"ios", "iphone", "ipad"})
    if (platform.contains(QLatin1String(apple))) return false;
  return true;
}

QVariantMap TvnRemoteLayout::clockMetrics(double viewportHeight, bool compact) {
  struct Step {
    int caption, time, spacing, top;
  };
  // The height is asked first and outweighs `compact`: at 600 the time is 28 high either way, at
  // 620 it is 34 or 60.
  const Step step = viewportHeight < 620 ? Step{9, 28, 8, 6} : compact ? Step{10, 34, 12, 8} : Step{12, 60, 24, 10};
  return {{QStringLiteral("captionSize"), step.caption},
          {QStringLiteral("timeSize"), step.time},
          {QStringLiteral("spacing"), step.spacing},
          {QStringLiteral("topMargin"), step.top}};
}

bool TvnRemoteLayout::compactPortraitClock(bool isPhone, double viewportHeight) {
  return isPhone || viewportHeight < 720;
}

// In split mode the cuts keep their share of 170 but gain width: 170 of 330 instead of 170 of 400.
QVariantMap TvnRemoteLayout::landscapeFlex(bool deckSplitMode) {
  return {{QStringLiteral("library"), deckSplitMode ? 0 : kLibraryFlex},
          {QStringLiteral("cuts"), kCutsFlex},
          {QStringLiteral("player"), deckSplitMode ? kSplitPlayerFlex : kPlayerFlex}};
}

void TvnRemotePageView::send(const TvnRemoteCommandRow &command, const QVariantMap &arguments) {
  if (m_remote) m_remote->actions()->dispatch(command.name, arguments);
}

void TvnRemotePageView::selectTeam(const QString &teamId) {
  if (m_remote) m_remote->actions()->pickTeam(teamId);
}
void TvnRemotePageView::selectMainProgram(const QString &teamId, const QString &programId) {
  if (m_remote) m_remote->actions()->pickMainProgram(teamId, programId);
}
void TvnRemotePageView::powerOff() {
  if (m_remote) m_remote->actions()->askPoweroff();
}

void TvnRemotePageView::closeSpecialMode() {
  if (m_remote) m_remote->actions()->closeSpecial();
}
void TvnRemotePageView::toggleSpecialPlayback() { send(cmd::specialPlay); }
void TvnRemotePageView::resetSpecial() { send(cmd::specialReset); }
void TvnRemotePageView::nextSpecial() { send(cmd::specialNext); }
void TvnRemotePageView::setSpecialVolume(int value) {
  // The mode is the one from the last refresh(), an empty string while none is open.
  send(cmd::specialVol, {{QStringLiteral("val"), value}, {QStringLiteral("mode"), m_v.activeOverlay}});
}
