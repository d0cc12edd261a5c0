/*
 * Holds the view state of the remote page and tells its bindings about changes. Each setter
 * returns early on an unchanged value, so a change signal always stands for a new value, and the
 * toggles check their condition before they go through the setters. The clock runs beside this:
 * tick() takes the device clock's time and starts the timer again, until end() or the destructor
 * cancels it.
 */
#include "remote_screens.h"

#include "tvn_settings_table.h"

#include <QCoreApplication>

using namespace std::chrono;

TvnRemoteScreens::TvnRemoteScreens(TvnRemoteDevice device, QObject *parent)
    : QObject(parent), m_device(std::move(device)), m_clockTimer(m_device.makeTimer()), m_clockNow(m_device.clock->now()) {
  // The callback holds a bare `this`, so the timer must be cancelled before the object goes; the
  // destructor does that even when end() was not called.
  m_clockTimer->start(1s, [this] { tick(); });
}

TvnRemoteScreens::~TvnRemoteScreens() { m_clockTimer->cancel(); }

void TvnRemoteScreens::tick() {
  m_clockNow = m_device.clock->now();
  emit clockNowChanged();
  m_clockTimer->start(1s, [this] { tick(); });
}

void TvnRemoteScreens::end() { m_clockTimer->cancel(); }

void TvnRemoteScreens::setRemotePanel(const QString &panel) {
  if (panel == m_remotePanel) return;
  m_remotePanel = panel;
  emit remotePanelChanged();
}

void TvnRemoteScreens::setDeckSplitMode(bool on) {
  if (on == m_deckSplitMode) return;
  m_deckSplitMode = on;
  emit deckSplitModeChanged();
}

void TvnRemoteScreens::setSegmentReorderMode(bool on) {
  if (on == m_segmentReorderMode) return;
  m_segmentReorderMode = on;
  emit segmentReorderModeChanged();
}

void TvnRemoteScreens::setExtraTracksExpanded(bool on) {
  if (on == m_extraTracksExpanded) return;
  m_extraTracksExpanded = on;
  emit extraTracksExpandedChanged();
}

void TvnRemoteScreens::toggleDeckSplitMode(bool cutCaptureActive) {
  // The refusal covers both directions: a split view that is already open stays open too.
  if (cutCaptureActive) {
    showRemoteNotice(QCoreApplication::translate("remote_screens", "Cut-Aufnahme zuerst beenden"));
    return;
  }
  setDeckSplitMode(!m_deckSplitMode);
}

void TvnRemoteScreens::toggleRemoteSegmentReorderMode(bool hasCurrentTeam) {
  if (hasCurrentTeam || m_segmentReorderMode) setSegmentReorderMode(!m_segmentReorderMode);
}

void TvnRemoteScreens::storeExtraTracksExpanded(bool expanded) {
  setExtraTracksExpanded(expanded);
  // Saved even when the setter found nothing to change.
  tvn::settings::extraTracksExpanded.save(*m_device.preferences, expanded);
}

namespace {
const QStringList kPanels{QStringLiteral("library"), QStringLiteral("player"), QStringLiteral("cuts")};
}

int TvnRemoteScreens::panelIndex(const QString &panel) {
  const int index = int(kPanels.indexOf(panel));
  // indexOf() gives -1 for an unknown name; 1 is "player", the same fallback as in panelAt().
  return index < 0 ? 1 : index;
}

QString TvnRemoteScreens::panelAt(int index) {
  return index >= 0 && index < kPanels.size() ? kPanels.at(index) : QStringLiteral("player");
}
