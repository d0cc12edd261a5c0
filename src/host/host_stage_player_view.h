#pragma once
// The Stage Player screen bound over the host's rooms: the current team with
// its programs and extra tracks, positions, readiness and the settings the
// menu shows, and the host operations behind the screen's actions.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>
#include <QVariantMap>

class TenvaroDesktopPageState;

class TvnHostStagePlayerView : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TenvaroDesktopPageState *host READ host WRITE setHost NOTIFY hostChanged)
  // {id, name, track, activeProgramId, extraTracks: [{id, name, track}]}, or null without a team.
  Q_PROPERTY(QVariant team READ team NOTIFY teamChanged)
  // [{id, name}]: the current team's available programs.
  Q_PROPERTY(QVariantList mainPrograms READ mainPrograms NOTIFY teamChanged)
  Q_PROPERTY(bool hasTeam READ hasTeam NOTIFY teamChanged)
  Q_PROPERTY(bool trackReady READ trackReady NOTIFY stateChanged)
  // Microseconds.
  Q_PROPERTY(double position READ position NOTIFY positionsChanged)
  Q_PROPERTY(double duration READ duration NOTIFY positionsChanged)
  Q_PROPERTY(double extraPosition READ extraPosition NOTIFY positionsChanged)
  Q_PROPERTY(double extraDuration READ extraDuration NOTIFY positionsChanged)

 public:
  explicit TvnHostStagePlayerView(QObject *parent = nullptr) : QObject(parent) {}

  TenvaroDesktopPageState *host() const { return m_host; }
  void setHost(TenvaroDesktopPageState *host);
  QVariant team() const { return m_team; }
  QVariantList mainPrograms() const { return m_programs; }
  bool hasTeam() const { return m_team.isValid() && !m_team.isNull(); }
  bool trackReady() const { return m_trackReady; }
  double position() const { return m_position; }
  double duration() const { return m_duration; }
  double extraPosition() const { return m_extraPosition; }
  double extraDuration() const { return m_extraDuration; }

  Q_INVOKABLE void playMain();
  Q_INVOKABLE void startCue();
  Q_INVOKABLE void endCue();
  Q_INVOKABLE void pause();
  Q_INVOKABLE void reset();
  Q_INVOKABLE void openTeams();
  Q_INVOKABLE void selectMainProgram(const QString &programId);
  // By id: the current team's track of that id; none left, nothing happens.
  Q_INVOKABLE void playExtraTrack(const QString &trackId);
  Q_INVOKABLE void fadeOutExtraTrack(const QString &trackId);
  Q_INVOKABLE void confirmExit();
  Q_INVOKABLE void handleBack();

 signals:
  void hostChanged();
  void teamChanged();
  void stateChanged();
  void positionsChanged();

 private:
  void refreshTeam();
  void refreshState();
  void refreshPositions();

  QPointer<TenvaroDesktopPageState> m_host;
  QList<QMetaObject::Connection> m_links;
  QVariant m_team;
  QVariantList m_programs;
  bool m_trackReady = false;
  double m_position = 0, m_duration = 0, m_extraPosition = 0, m_extraDuration = 0;
};
