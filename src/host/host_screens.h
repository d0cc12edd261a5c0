#pragma once
// What the host's screens show of themselves: the open panel, the split deck,
// and the one progress notice of long exports, above the page and its dialogs.

#include <QObject>
#include <QQmlEngine>
#include <QString>

enum class TvnHostPanel { player, cuts, library };

class TvnHostScreens : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host page makes its screens room.")
  Q_PROPERTY(bool hostDeckSplitMode READ hostDeckSplitMode NOTIFY layoutChanged)
  Q_PROPERTY(int hostPanel READ hostPanelIndex NOTIFY layoutChanged)
  Q_PROPERTY(bool exportProgressShown READ exportProgressShown NOTIFY exportProgressChanged)
  Q_PROPERTY(QString exportProgressText READ exportProgressText NOTIFY exportProgressChanged)
  Q_PROPERTY(double exportProgressFraction READ exportProgressFraction NOTIFY exportProgressChanged)

 public:
  using QObject::QObject;

  void setHostPanel(TvnHostPanel panel);
  void setHostDeckSplitMode(bool on);
  void showExportProgress(const QString &text, double fraction);
  void clearExportProgress();
  void end() { m_ended = true; }

  bool hostDeckSplitMode() const { return m_hostDeckSplitMode; }
  TvnHostPanel hostPanel() const { return m_hostPanel; }
  int hostPanelIndex() const { return int(m_hostPanel); }
  bool exportRunning() const { return m_exportRunning; }
  bool exportProgressShown() const { return m_exportProgressShown; }
  QString exportProgressText() const { return m_exportProgressText; }
  double exportProgressFraction() const { return m_exportProgressFraction; }

 signals:
  void layoutChanged();
  void exportProgressChanged();

 private:
  bool m_ended = false;
  bool m_hostDeckSplitMode = false;
  TvnHostPanel m_hostPanel = TvnHostPanel::player;
  bool m_exportRunning = false;
  bool m_exportProgressShown = false;
  QString m_exportProgressText;
  double m_exportProgressFraction = 0.0;
};
