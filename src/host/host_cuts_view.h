#pragma once
// The cuts panel bound over the host's rooms: what the panel shows of the
// current team and of playback, and the host's commands behind its buttons.
// Every edit a card commits names its cut by sync id and is applied to the
// cut that has it now (a cut moved meanwhile by a remote or a peer is edited,
// not its neighbour at the old index); an edit of a cut that is gone does
// nothing.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariant>

class TenvaroDesktopPageState;

class TvnHostCutsView : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TenvaroDesktopPageState *host READ host WRITE setHost NOTIFY hostChanged)
  // Whether the cut studio is shown where this panel is built (the
  // pause-reset mode is neither shown nor toggled there).
  Q_PROPERTY(bool hasTeam READ hasTeam NOTIFY viewChanged)
  // "" without a team.
  Q_PROPERTY(QString teamId READ teamId NOTIFY viewChanged)
  Q_PROPERTY(bool showsExtraTracks READ showsExtraTracks NOTIFY viewChanged)
  Q_PROPERTY(bool trackReady READ trackReady NOTIFY viewChanged)
  // Main, count-master or special player playing, or a capture running.
  Q_PROPERTY(bool playbackActive READ playbackActive NOTIFY viewChanged)
  Q_PROPERTY(bool cutStudioMode READ cutStudioMode NOTIFY viewChanged)
  Q_PROPERTY(bool cutCaptureActive READ cutCaptureActive NOTIFY viewChanged)
  // Seconds; -1 while no capture runs.
  Q_PROPERTY(double cutCaptureStart READ cutCaptureStart NOTIFY viewChanged)
  Q_PROPERTY(bool canStartCutCapture READ canStartCutCapture NOTIFY viewChanged)
  Q_PROPERTY(bool reorderMode READ reorderMode NOTIFY viewChanged)
  // -1 for none.
  Q_PROPERTY(int activeCutIndex READ activeCutIndex NOTIFY viewChanged)
  Q_PROPERTY(QString activeExtraTrackId READ activeExtraTrackId NOTIFY viewChanged)
  // Seconds or undefined.
  Q_PROPERTY(QVariant activeCutStart READ activeCutStart NOTIFY viewChanged)
  Q_PROPERTY(QVariant activeCutEnd READ activeCutEnd NOTIFY viewChanged)
  Q_PROPERTY(bool mainActive READ mainActive NOTIFY viewChanged)
  Q_PROPERTY(bool pauseResetMode READ pauseResetMode NOTIFY viewChanged)
  Q_PROPERTY(bool pauseResetToggleAvailable READ pauseResetToggleAvailable NOTIFY viewChanged)
  Q_PROPERTY(bool extraTracksExpanded READ extraTracksExpanded NOTIFY viewChanged)
  Q_PROPERTY(QString loadedTrackPath READ loadedTrackPath NOTIFY viewChanged)
  // Seconds; they move many times a second.
  Q_PROPERTY(double position READ position NOTIFY positionsChanged)
  Q_PROPERTY(double duration READ duration NOTIFY positionsChanged)
  Q_PROPERTY(double extraPosition READ extraPosition NOTIFY positionsChanged)
  Q_PROPERTY(double extraDuration READ extraDuration NOTIFY positionsChanged)

 public:
  explicit TvnHostCutsView(QObject *parent = nullptr) : QObject(parent) {}

  TenvaroDesktopPageState *host() const { return m_host; }
  void setHost(TenvaroDesktopPageState *host);

  bool hasTeam() const { return m_v.hasTeam; }
  QString teamId() const { return m_v.teamId; }
  bool showsExtraTracks() const { return m_v.showsExtraTracks; }
  bool trackReady() const { return m_v.trackReady; }
  bool playbackActive() const { return m_v.playbackActive; }
  bool cutStudioMode() const { return m_v.cutStudioMode; }
  bool cutCaptureActive() const { return m_v.cutCaptureStart >= 0; }
  double cutCaptureStart() const { return m_v.cutCaptureStart; }
  bool canStartCutCapture() const { return m_v.canStartCutCapture; }
  bool reorderMode() const { return m_v.reorderMode; }
  int activeCutIndex() const { return m_v.activeCutIndex; }
  QString activeExtraTrackId() const { return m_v.activeExtraTrackId; }
  QVariant activeCutStart() const { return m_v.activeCutStart; }
  QVariant activeCutEnd() const { return m_v.activeCutEnd; }
  bool mainActive() const { return m_v.mainActive; }
  bool pauseResetMode() const { return m_v.pauseResetMode; }
  bool pauseResetToggleAvailable() const { return m_v.hasTeam && !m_v.cutStudioMode; }
  bool extraTracksExpanded() const { return m_v.extraTracksExpanded; }
  QString loadedTrackPath() const { return m_v.loadedTrackPath; }
  double position() const { return m_p.position; }
  double duration() const { return m_p.duration; }
  double extraPosition() const { return m_p.extraPosition; }
  double extraDuration() const { return m_p.extraDuration; }

  // --- the panel's actions ----------------------------------------------------
  Q_INVOKABLE void toggleReorderMode();
  Q_INVOKABLE void reorderCuts(int from, int to);
  Q_INVOKABLE void reorderExtraTracks(int from, int to);
  Q_INVOKABLE void addCut();
  Q_INVOKABLE void deleteCut(const QString &syncId);
  Q_INVOKABLE void renameCut(const QString &syncId, const QString &text);
  Q_INVOKABLE void setCutTime(const QString &syncId, const QString &text, bool isEnd);
  // The range picker's answer for the cut it was opened for: the start, then
  // the end, unless the picked start is at or after the cut's end now.
  Q_INVOKABLE void applyPickedRange(const QString &syncId, const QString &start, const QString &end);
  Q_INVOKABLE void playCut(int index);
  Q_INVOKABLE void seek(double seconds);
  Q_INVOKABLE void playExtraTrack(const QString &trackId);
  Q_INVOKABLE void resetExtraTrack(const QString &trackId);
  Q_INVOKABLE void togglePauseResetMode();
  Q_INVOKABLE void stopPlayback();
  Q_INVOKABLE void toggleCutStudio();
  Q_INVOKABLE void startCutCapture();
  // Ends the capture into a cut; the music plays on.
  Q_INVOKABLE void finishCutCapture();
  Q_INVOKABLE void setExtraTracksExpanded(bool expanded);

 signals:
  void hostChanged();
  void viewChanged();
  void positionsChanged();

 private:
  struct Values {
    bool hasTeam = false;
    QString teamId;
    bool showsExtraTracks = false;
    bool trackReady = false;
    bool playbackActive = false;
    bool cutStudioMode = false;
    double cutCaptureStart = -1;
    bool canStartCutCapture = false;
    bool reorderMode = false;
    int activeCutIndex = -1;
    QString activeExtraTrackId;
    QVariant activeCutStart;
    QVariant activeCutEnd;
    bool mainActive = false;
    bool pauseResetMode = false;
    bool extraTracksExpanded = true;
    QString loadedTrackPath;
    bool operator==(const Values &) const = default;
  };
  struct Positions {
    double position = 0, duration = 0, extraPosition = 0, extraDuration = 0;
    bool operator==(const Positions &) const = default;
  };
  void refresh();
  void refreshPositions();
  // The current index of the cut with that sync id, -1 when it is gone.
  int cutIndex(const QString &syncId) const;

  QPointer<TenvaroDesktopPageState> m_host;
  QList<QMetaObject::Connection> m_links;
  Values m_v;
  Positions m_p;
};
