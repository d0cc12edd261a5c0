#pragma once
// What the host's screens show of themselves: the panel of touch screens held
// upright, the cut studio, whether the Stage Player opened the cut list, and
// the one progress notice of long exports, above the page and its dialogs.

#include "export_progress.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

class TvnLogSink;
class TvnPlaybackGate;

// Declared in this order; the bottom navigation shows library, player, cuts.
enum class TvnHostPanel { library, cuts, player };
TvnHostPanel tvnHostPanelForNavigationIndex(int index);
int tvnNavigationIndexOf(TvnHostPanel panel);

class TvnHostScreens : public QObject, public TvnExportProgressSink {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host page makes its screens room.")
  Q_PROPERTY(bool hostDeckSplitMode READ hostDeckSplitMode NOTIFY layoutChanged)
  Q_PROPERTY(int hostPanel READ hostPanelIndex NOTIFY layoutChanged)
  Q_PROPERTY(bool cutsOpenedFromStagePlayer READ cutsOpenedFromStagePlayer NOTIFY layoutChanged)
  Q_PROPERTY(bool exportProgressShown READ exportProgressShown NOTIFY exportProgressChanged)
  Q_PROPERTY(QString exportProgressText READ exportProgressText NOTIFY exportProgressChanged)
  Q_PROPERTY(double exportProgressFraction READ exportProgressFraction NOTIFY exportProgressChanged)

 public:
  TvnHostScreens(TvnLogSink &log, TvnPlaybackGate &playback, QObject *parent = nullptr);

  // The bottom navigation's tap: 0, 1 or 2 for library, player, cuts. The
  // player after the Stage Player opened the cuts goes back to the Stage Player.
  Q_INVOKABLE void selectHostPortraitPanel(int index);
  // Switches the cut studio on or off; not while a cut capture runs.
  Q_INVOKABLE void toggleHostDeckSplitMode();
  void setHostPanel(TvnHostPanel panel);
  void setCutsOpenedFromStagePlayer(bool opened);
  // A page pushed on the host page's navigator (the Stage Player's tour) lies
  // over the page; the keyboard shortcuts then leave the players alone.
  Q_INVOKABLE void setPageCovered(bool covered) { m_pageCovered = covered; }
  bool pageCovered() const { return m_pageCovered; }
  void showExportProgress(const QString &text, double fraction) override;
  void clearExportProgress() override;
  void end() { m_ended = true; }

  bool hostDeckSplitMode() const { return m_hostDeckSplitMode; }
  TvnHostPanel hostPanel() const { return m_hostPanel; }
  int hostPanelIndex() const { return int(m_hostPanel); }
  bool cutsOpenedFromStagePlayer() const { return m_cutsOpenedFromStagePlayer; }
  bool exportRunning() const { return m_exportRunning; }
  bool exportProgressShown() const { return m_exportProgressShown; }
  QString exportProgressText() const { return m_exportProgressText; }
  double exportProgressFraction() const { return m_exportProgressFraction; }

 signals:
  void layoutChanged();
  void exportProgressChanged();
  // The player was chosen after the Stage Player opened the cuts: back to it.
  void returnToStagePlayer();

 private:
  TvnLogSink &m_log;
  TvnPlaybackGate &m_playback;
  bool m_ended = false;
  bool m_hostDeckSplitMode = false;
  TvnHostPanel m_hostPanel = TvnHostPanel::player;
  bool m_cutsOpenedFromStagePlayer = false;
  bool m_pageCovered = false;
  bool m_exportRunning = false;
  bool m_exportProgressShown = false;
  QString m_exportProgressText;
  double m_exportProgressFraction = 0.0;
};
