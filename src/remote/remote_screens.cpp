#include "remote_screens.h"

using namespace std::chrono;

TvnRemoteScreens::TvnRemoteScreens(TvnRemoteDevice device, QObject *parent)
    : QObject(parent), m_device(std::move(device)), m_clockTimer(m_device.makeTimer()), m_clockNow(m_device.clock->now()) {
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
