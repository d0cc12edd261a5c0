#pragma once
// The cut studio's tool rail bound over the host's rooms: the capture state,
// the current team's eight-count "1"s and the analyzer delay, and the
// commands behind the rail's buttons.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

class TenvaroDesktopPageState;

class TvnHostToolRailView : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TenvaroDesktopPageState *host READ host WRITE setHost NOTIFY hostChanged)
  Q_PROPERTY(bool capturing READ capturing NOTIFY railChanged)
  // Seconds; -1 while no start is known.
  Q_PROPERTY(double captureStart READ captureStart NOTIFY railChanged)
  Q_PROPERTY(bool captureEnabled READ captureEnabled NOTIFY railChanged)
  // Seconds.
  Q_PROPERTY(QVariantList eightCountAnchors READ eightCountAnchors NOTIFY railChanged)
  Q_PROPERTY(bool canMarkEightCount READ canMarkEightCount NOTIFY railChanged)

 public:
  explicit TvnHostToolRailView(QObject *parent = nullptr) : QObject(parent) {}

  TenvaroDesktopPageState *host() const { return m_host; }
  void setHost(TenvaroDesktopPageState *host);

  bool capturing() const { return m_capturing; }
  double captureStart() const { return m_captureStart; }
  bool captureEnabled() const { return m_captureEnabled; }
  QVariantList eightCountAnchors() const { return m_anchors; }
  bool canMarkEightCount() const { return m_canMark; }

  // Finishes a running capture without pausing playback, else starts one.
  Q_INVOKABLE void captureAction();
  Q_INVOKABLE void markEightCountOne();
  Q_INVOKABLE void undoEightCountOne();
  Q_INVOKABLE void clearEightCounts();
  Q_INVOKABLE void setAnalyzerDelayMs(int ms);

 signals:
  void hostChanged();
  void railChanged();

 private:
  void refresh();

  QPointer<TenvaroDesktopPageState> m_host;
  QList<QMetaObject::Connection> m_links;
  bool m_capturing = false;
  double m_captureStart = -1;
  bool m_captureEnabled = false;
  QVariantList m_anchors;
  bool m_canMark = false;
};
