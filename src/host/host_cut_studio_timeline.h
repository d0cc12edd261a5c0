#pragma once
// The host workspace's cut studio timeline takes its values from the rooms:
// this small view model (made by HostCutStudioTimeline.qml) reads what the
// rooms do not show as properties yet and runs the timeline's callbacks on
// the rooms. While its timeline is on screen it is the page's source of a new
// eight-count "1".

#include "cut_studio_timeline_model.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include "tenvaro_desktop_page_state.h"

class TvnHostCutStudioTimeline : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TenvaroDesktopPageState *host READ host WRITE setHost NOTIFY hostChanged)
  Q_PROPERTY(CutStudioTimelineModel *timeline READ timeline WRITE setTimeline NOTIFY registrationChanged)
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY registrationChanged)
  // The current team's anchors of its active program, seconds; empty without a team.
  Q_PROPERTY(QList<double> eightCountAnchors READ eightCountAnchors NOTIFY eightCountAnchorsChanged)
  // Play and pause take the main or the extra track; the volume bar is off while the count-master plays.
  Q_PROPERTY(bool volumeEditable READ volumeEditable NOTIFY hostStateChanged)

 public:
  explicit TvnHostCutStudioTimeline(QObject *parent = nullptr);
  ~TvnHostCutStudioTimeline() override;

  TenvaroDesktopPageState *host() const { return m_host; }
  void setHost(TenvaroDesktopPageState *host);
  CutStudioTimelineModel *timeline() const { return m_timeline; }
  void setTimeline(CutStudioTimelineModel *timeline);
  bool shown() const { return m_shown; }
  void setShown(bool shown);
  QList<double> eightCountAnchors() const { return m_anchors; }
  bool volumeEditable() const;
  // The timeline this page asks for a new "1", or none.
  bool registered() const { return m_registered; }

  Q_INVOKABLE void seek(double seconds);
  Q_INVOKABLE void togglePlay();
  Q_INVOKABLE void setMainVolume(int value);
  Q_INVOKABLE void reset();
  Q_INVOKABLE void toggleCutStudio();
  Q_INVOKABLE void storeEightCountAnchors(const QVariant &anchors);

 signals:
  void hostChanged();
  void registrationChanged();
  void eightCountAnchorsChanged();
  void hostStateChanged();

 private:
  void readAnchors();
  void updateRegistration();

  QPointer<TenvaroDesktopPageState> m_host;
  QPointer<CutStudioTimelineModel> m_timeline;
  bool m_shown = false;
  bool m_registered = false;
  QList<double> m_anchors;
  std::vector<QMetaObject::Connection> m_connections;
};
