#pragma once
// The Stage Player screen of the remote over its mirror: the host's current
// team with at most its two programs, what plays, the lock while another
// remote is master, and the commands behind the screen's buttons.

#include "tvn_remote_command_table.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

class TenvaroAndroidNativeRemotePageState;
Q_MOC_INCLUDE("tenvaro_android_native_remote_page_state.h")

class TvnRemoteStagePlayerView : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TenvaroAndroidNativeRemotePageState *remote READ remote WRITE setRemote NOTIFY remoteChanged)
  // {id, name, track, activeProgramId, extraTracks: [{id, name, track}]}, or null without a team.
  Q_PROPERTY(QVariant team READ team NOTIFY viewChanged)
  Q_PROPERTY(QVariantList mainPrograms READ mainPrograms NOTIFY viewChanged)  // [{id, name}]
  Q_PROPERTY(bool hasTeam READ hasTeam NOTIFY viewChanged)
  Q_PROPERTY(bool trackReady READ trackReady NOTIFY viewChanged)
  Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY viewChanged)
  Q_PROPERTY(bool locked READ locked NOTIFY viewChanged)
  Q_PROPERTY(bool otherPlaying READ otherPlaying NOTIFY viewChanged)
  Q_PROPERTY(bool cueActive READ cueActive NOTIFY viewChanged)
  // The three extra-track settings by name, as the screen's menu shows them.
  Q_PROPERTY(QVariantMap settings READ settings NOTIFY viewChanged)
  Q_PROPERTY(QString activeExtraTrackId READ activeExtraTrackId NOTIFY viewChanged)
  Q_PROPERTY(QStringList playedExtraTrackIds READ playedExtraTrackIds NOTIFY viewChanged)
  // Microseconds.
  Q_PROPERTY(double position READ position NOTIFY positionsChanged)
  Q_PROPERTY(double duration READ duration NOTIFY positionsChanged)
  Q_PROPERTY(double extraPosition READ extraPosition NOTIFY positionsChanged)
  Q_PROPERTY(double extraDuration READ extraDuration NOTIFY positionsChanged)

 public:
  explicit TvnRemoteStagePlayerView(QObject *parent = nullptr) : QObject(parent) {}

  TenvaroAndroidNativeRemotePageState *remote() const { return m_remote; }
  void setRemote(TenvaroAndroidNativeRemotePageState *remote);

  QVariant team() const { return m_v.team; }
  QVariantList mainPrograms() const { return m_v.programs; }
  bool hasTeam() const { return m_v.team.isValid(); }
  bool trackReady() const { return m_v.trackReady; }
  bool isPlaying() const { return m_v.isPlaying; }
  bool locked() const { return m_v.locked; }
  bool otherPlaying() const { return m_v.otherPlaying; }
  bool cueActive() const { return m_v.cueActive; }
  QVariantMap settings() const { return m_v.settings; }
  QString activeExtraTrackId() const { return m_v.activeExtraTrackId; }
  QStringList playedExtraTrackIds() const { return m_v.played; }
  double position() const { return m_p.position; }
  double duration() const { return m_p.duration; }
  double extraPosition() const { return m_p.extraPosition; }
  double extraDuration() const { return m_p.extraDuration; }

  Q_INVOKABLE void play();
  Q_INVOKABLE void startCue();
  Q_INVOKABLE void endCue();
  // Unlike the Main Deck's pause: the host decides where the music stays.
  Q_INVOKABLE void pause();
  Q_INVOKABLE void reset();
  // The team sheet of the visible teams; a team tapped there is selected.
  Q_INVOKABLE void openTeams();
  Q_INVOKABLE void selectMainProgram(const QString &programId);
  Q_INVOKABLE void playExtraTrack(const QString &trackId);
  Q_INVOKABLE void fadeOutExtraTrack(const QString &trackId);
  // One of the three extra-track settings; the start-view and full-volume
  // switches are the host's own and are not offered here.
  Q_INVOKABLE void editSetting(const QString &name, const QVariant &value);
  Q_INVOKABLE void exit();

 signals:
  void remoteChanged();
  void viewChanged();
  void positionsChanged();

 private:
  struct Values {
    QVariant team;
    QVariantList programs;
    bool trackReady = false, isPlaying = false, locked = false, otherPlaying = false, cueActive = false;
    QVariantMap settings;
    QString activeExtraTrackId;
    QStringList played;
    bool operator==(const Values &) const = default;
  };
  struct Positions {
    double position = 0, duration = 0, extraPosition = 0, extraDuration = 0;
    bool operator==(const Positions &) const = default;
  };
  void refresh();
  void send(const TvnRemoteCommandRow &command, const QVariantMap &arguments = {});

  QPointer<TenvaroAndroidNativeRemotePageState> m_remote;
  QMetaObject::Connection m_link;
  Values m_v;
  Positions m_p;
};
