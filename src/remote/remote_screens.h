#pragma once
// What the remote page shows around the mirror: the panel of the upright
// layout, the view flags, the clock card's time and the short notices.

#include "remote_device.h"

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <memory>

class TvnRemoteScreens : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The remote page makes its screens.")
  Q_PROPERTY(QString remotePanel READ remotePanel WRITE setRemotePanel NOTIFY remotePanelChanged)
  Q_PROPERTY(bool deckSplitMode READ deckSplitMode WRITE setDeckSplitMode NOTIFY deckSplitModeChanged)
  Q_PROPERTY(bool segmentReorderMode READ segmentReorderMode WRITE setSegmentReorderMode NOTIFY segmentReorderModeChanged)
  Q_PROPERTY(bool extraTracksExpanded READ extraTracksExpanded WRITE setExtraTracksExpanded NOTIFY extraTracksExpandedChanged)
  Q_PROPERTY(QDateTime clockNow READ clockNow NOTIFY clockNowChanged)

 public:
  TvnRemoteScreens(TvnRemoteDevice device, QObject *parent = nullptr);
  ~TvnRemoteScreens() override;

  QString remotePanel() const { return m_remotePanel; }
  void setRemotePanel(const QString &panel);
  bool deckSplitMode() const { return m_deckSplitMode; }
  void setDeckSplitMode(bool on);
  bool segmentReorderMode() const { return m_segmentReorderMode; }
  void setSegmentReorderMode(bool on);
  bool extraTracksExpanded() const { return m_extraTracksExpanded; }
  void setExtraTracksExpanded(bool on);
  QDateTime clockNow() const { return m_clockNow; }

  // The cut studio split view of this remote; never while the host captures
  // a cut, since the capture bar would leave the screen mid-capture.
  void toggleDeckSplitMode(bool cutCaptureActive);
  // Without a current team the reorder mode can only be left.
  void toggleRemoteSegmentReorderMode(bool hasCurrentTeam);
  // Shown at once and kept for the next start, shared with player mode.
  void storeExtraTracksExpanded(bool expanded);
  // The three panels of the upright layout, in the navigation's order.
  static int panelIndex(const QString &panel);
  static QString panelAt(int index);

  // The remote's one way to tell the user something short: a snack bar.
  Q_INVOKABLE void showRemoteNotice(const QString &text) { emit remoteNotice(text); }
  void end();

 signals:
  void remotePanelChanged();
  void deckSplitModeChanged();
  void segmentReorderModeChanged();
  void extraTracksExpandedChanged();
  void clockNowChanged();
  void remoteNotice(const QString &text);

 private:
  void tick();

  TvnRemoteDevice m_device;
  std::unique_ptr<TvnRemoteTimer> m_clockTimer;
  QString m_remotePanel = QStringLiteral("player");
  bool m_deckSplitMode = false;
  bool m_segmentReorderMode = false;
  bool m_extraTracksExpanded = true;
  QDateTime m_clockNow;
};
