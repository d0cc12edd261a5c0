/*
 * Gives QML one object to bind to for a remotely controlled player: getters answer from cached
 * copies, and invokable methods carry the user's actions the other way. The cache is three plain
 * structs, one for each of viewChanged, volumesChanged and positionsChanged, and a property's
 * NOTIFY has to match the struct its getter reads. A few getters derive their answer from cached
 * fields instead of storing it, so they can't drift from them. Nothing here owns the page state
 * behind it; that object is set from outside and may go away first.
 */
#pragma once
// The Main Deck and the cut list of the remote over its mirror: what the two
// shared panels show of the host, and the commands behind their controls.
// The values change with the host's answers; the positions have their own
// signal, so a poll that only moves the music touches only what shows time.
// Player times are whole microseconds, cut-list times seconds, as the panels
// take them.

#include "tvn_remote_command_table.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariant>

// A forward declaration is enough for the pointers in this header and keeps the page state's own
// includes out of every user of it.
class TenvaroAndroidNativeRemotePageState;
// The code moc generates for the `remote` property needs the complete type, so this makes the
// generated file include the header that the forward declaration leaves out.
Q_MOC_INCLUDE("tenvaro_android_native_remote_page_state.h")
struct TvnRemoteCutRef;

class TvnRemoteDeckView : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TenvaroAndroidNativeRemotePageState *remote READ remote WRITE setRemote NOTIFY remoteChanged)
  // The screen's language: its texts are made again when it changes.
  Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY englishChanged)

  Q_PROPERTY(bool hasTeam READ hasTeam NOTIFY viewChanged)
  Q_PROPERTY(QString teamId READ teamId NOTIFY viewChanged)
  Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY viewChanged)
  Q_PROPERTY(QString title READ title NOTIFY viewChanged)
  Q_PROPERTY(bool teamPauseResetMode READ teamPauseResetMode NOTIFY viewChanged)
  Q_PROPERTY(bool hasCmTrack READ hasCmTrack NOTIFY viewChanged)
  Q_PROPERTY(QList<double> eightCountAnchors READ eightCountAnchors NOTIFY viewChanged)  // seconds
  // A volume moved on the host (or by a drag here) touches nothing else.
  Q_PROPERTY(int mainVolume READ mainVolume NOTIFY volumesChanged)
  Q_PROPERTY(int cmVolume READ cmVolume NOTIFY volumesChanged)
  Q_PROPERTY(QString cmRepeat READ cmRepeat NOTIFY volumesChanged)
  Q_PROPERTY(bool mainActive READ mainActive NOTIFY viewChanged)
  Q_PROPERTY(bool mainPlaying READ mainPlaying NOTIFY viewChanged)
  Q_PROPERTY(bool cmPlaying READ cmPlaying NOTIFY viewChanged)
  Q_PROPERTY(bool seekEnabled READ seekEnabled NOTIFY viewChanged)
  Q_PROPERTY(bool eightCountBadgeEnabled READ eightCountBadgeEnabled NOTIFY viewChanged)
  Q_PROPERTY(bool showPauseResetMode READ showPauseResetMode NOTIFY viewChanged)
  Q_PROPERTY(bool cutCaptureActive READ cutCaptureActive NOTIFY viewChanged)
  Q_PROPERTY(double cutCaptureStartUs READ cutCaptureStartUs NOTIFY viewChanged)  // -1: none
  Q_PROPERTY(double cutCaptureStart READ cutCaptureStart NOTIFY viewChanged)      // seconds, -1: none
  // Cut list.
  Q_PROPERTY(bool showsExtraTracks READ showsExtraTracks NOTIFY viewChanged)
  Q_PROPERTY(bool playbackActive READ playbackActive NOTIFY viewChanged)
  Q_PROPERTY(bool cutStudioMode READ cutStudioMode NOTIFY viewChanged)
  Q_PROPERTY(bool canStartCutCapture READ canStartCutCapture NOTIFY viewChanged)
  Q_PROPERTY(bool reorderMode READ reorderMode NOTIFY viewChanged)
  Q_PROPERTY(int activeCutIndex READ activeCutIndex NOTIFY viewChanged)  // -1: none
  Q_PROPERTY(QString activeExtraTrackId READ activeExtraTrackId NOTIFY viewChanged)
  Q_PROPERTY(QVariant activeCutStart READ activeCutStart NOTIFY viewChanged)  // seconds or undefined
  Q_PROPERTY(QVariant activeCutEnd READ activeCutEnd NOTIFY viewChanged)
  Q_PROPERTY(bool pauseResetMode READ pauseResetMode NOTIFY viewChanged)
  Q_PROPERTY(bool pauseResetToggleAvailable READ pauseResetToggleAvailable NOTIFY viewChanged)
  Q_PROPERTY(bool extraTracksExpanded READ extraTracksExpanded NOTIFY viewChanged)
  // Positions: the player's in microseconds (the extra track's while one is
  // active), the cut list's in seconds.
  Q_PROPERTY(double positionUs READ positionUs NOTIFY positionsChanged)
  Q_PROPERTY(double durationUs READ durationUs NOTIFY positionsChanged)
  Q_PROPERTY(double cmPositionUs READ cmPositionUs NOTIFY positionsChanged)
  Q_PROPERTY(double cmDurationUs READ cmDurationUs NOTIFY positionsChanged)
  Q_PROPERTY(double position READ position NOTIFY positionsChanged)
  Q_PROPERTY(double duration READ duration NOTIFY positionsChanged)
  Q_PROPERTY(double extraPosition READ extraPosition NOTIFY positionsChanged)
  Q_PROPERTY(double extraDuration READ extraDuration NOTIFY positionsChanged)

 public:
  // Until values arrive, the getters answer with the struct defaults below: volumes of 100, no
  // active cut (-1), no capture start (-1) and the extra tracks expanded. Bindings evaluated
  // before a remote is set therefore get usable values.
  explicit TvnRemoteDeckView(QObject *parent = nullptr) : QObject(parent) {}

  // Null before a remote is set, and null again once the page state is destroyed, because the
  // member is a QPointer.
  TenvaroAndroidNativeRemotePageState *remote() const { return m_remote; }
  void setRemote(TenvaroAndroidNativeRemotePageState *remote);
  bool english() const { return m_english; }
  void setEnglish(bool english);

  bool hasTeam() const { return m_v.hasTeam; }
  QString teamId() const { return m_v.teamId; }
  bool hasTrack() const { return m_v.hasTrack; }
  QString title() const { return m_v.title; }
  bool teamPauseResetMode() const { return m_v.teamPauseResetMode; }
  bool hasCmTrack() const { return m_v.hasCmTrack; }
  QList<double> eightCountAnchors() const { return m_v.anchors; }
  int mainVolume() const { return m_vol.mainVolume; }
  int cmVolume() const { return m_vol.cmVolume; }
  QString cmRepeat() const { return m_vol.cmRepeat; }
  bool mainActive() const { return m_v.mainActive; }
  bool mainPlaying() const { return m_v.mainPlaying; }
  bool cmPlaying() const { return m_v.cmPlaying; }
  bool seekEnabled() const { return m_v.seekEnabled; }
  bool eightCountBadgeEnabled() const { return m_v.eightCountBadgeEnabled; }
  // Derived from cutStudioMode alone, so it's also true without a team; pauseResetToggleAvailable
  // is the stricter test.
  bool showPauseResetMode() const { return !m_v.cutStudioMode; }
  bool cutCaptureActive() const { return m_v.cutCaptureActive; }
  double cutCaptureStartUs() const { return m_v.cutCaptureStartUs; }
  // Same moment as cutCaptureStartUs, in seconds: 12500000 becomes 12.5. The sign is tested before
  // dividing, otherwise the marker -1 would come out as -0.000001 and a check for -1 would miss
  // it. A start of 0 is a real start at the beginning of the track.
  double cutCaptureStart() const { return m_v.cutCaptureStartUs < 0 ? -1.0 : m_v.cutCaptureStartUs / 1e6; }
  bool showsExtraTracks() const { return m_v.showsExtraTracks; }
  bool playbackActive() const { return m_v.playbackActive; }
  bool cutStudioMode() const { return m_v.cutStudioMode; }
  bool canStartCutCapture() const { return m_v.canStartCutCapture; }
  bool reorderMode() const { return m_v.reorderMode; }
  int activeCutIndex() const { return m_v.activeCutIndex; }
  QString activeExtraTrackId() const { return m_v.activeExtraTrackId; }
  QVariant activeCutStart() const { return m_v.activeCutStart; }
  QVariant activeCutEnd() const { return m_v.activeCutEnd; }
  bool pauseResetMode() const { return m_v.pauseResetMode; }
  // Both inputs live in Values, so viewChanged covers this property too, with no signal of its
  // own.
  bool pauseResetToggleAvailable() const { return m_v.hasTeam && !m_v.cutStudioMode; }
  bool extraTracksExpanded() const { return m_v.extraTracksExpanded; }
  double positionUs() const { return m_p.positionUs; }
  double durationUs() const { return m_p.durationUs; }
  double cmPositionUs() const { return m_p.cmPositionUs; }
  double cmDurationUs() const { return m_p.cmDurationUs; }
  double position() const { return m_p.position; }
  double duration() const { return m_p.duration; }
  double extraPosition() const { return m_p.extraPosition; }
  double extraDuration() const { return m_p.extraDuration; }

  // Seconds with millisecond resolution: the whole milliseconds of a time,
  // read to the microsecond first so 0.29 s stays 0.29.
  static double secondsToWholeMs(double seconds);

  // --- the player panel -------------------------------------------------------
  Q_INVOKABLE void setMainVolume(int value);
  Q_INVOKABLE void setCmVolume(int value);
  Q_INVOKABLE void playMain();
  // In the split view the host keeps the place, so the next play goes on there.
  Q_INVOKABLE void pauseMain();
  Q_INVOKABLE void resetMain();
  Q_INVOKABLE void togglePauseResetMode();
  // Mind the units: this parameter is named for milliseconds, positionUs is in microseconds and
  // seek() takes seconds. The same place is 90500 here, 90500000 there and 90.5 in seek().
  Q_INVOKABLE void seekMain(double ms);
  Q_INVOKABLE void playCm();
  Q_INVOKABLE void pauseCm();
  Q_INVOKABLE void resetCm();
  Q_INVOKABLE void setCmRepeat(const QString &value);
  Q_INVOKABLE void openStagePlayer();

  // --- the cut list -------------------------------------------------------------
  Q_INVOKABLE void toggleReorderMode();
  // TvnRemoteActions::reorderRemoteSegments counts the new index in the list without the moved
  // cut, which makes it the cut's final place: moving 0 to 2 in A B C D gives B C A D. Equal or
  // out-of-range indexes do nothing there.
  Q_INVOKABLE void reorderCuts(int from, int to);
  Q_INVOKABLE void reorderExtraTracks(int from, int to);
  Q_INVOKABLE void addCut();
  // A card's edit names its cut by sync id and the index it showed.
  Q_INVOKABLE void deleteCut(int index, const QString &syncId);
  Q_INVOKABLE void renameCut(int index, const QString &syncId, const QString &text);
  Q_INVOKABLE void setCutTime(int index, const QString &syncId, const QString &text, bool isEnd);
  // TvnRemoteActions::setRemoteSegmentRange picks the order of the two edits by the current end.
  // For a cut of 10 to 20 s, a picked 25 to 40 sends the end first, since a start of 25 would lie
  // past 20; a picked 12 to 18 sends the start first.
  Q_INVOKABLE void applyPickedRange(int index, const QString &syncId, const QString &start, const QString &end);
  Q_INVOKABLE void playCut(int index);
  Q_INVOKABLE void seek(double seconds);
  Q_INVOKABLE void playExtraTrack(const QString &trackId);
  Q_INVOKABLE void resetExtraTrack(const QString &trackId);
  Q_INVOKABLE void togglePauseResetModeFromCuts();
  Q_INVOKABLE void stopPlayback();
  Q_INVOKABLE void toggleCutStudio();
  Q_INVOKABLE void startCutCapture();
  Q_INVOKABLE void finishCutCapture();
  Q_INVOKABLE void setExtraTracksExpanded(bool expanded);

 signals:
  void remoteChanged();
  void englishChanged();
  void viewChanged();
  void volumesChanged();
  void positionsChanged();

 private:
  // Everything announced by viewChanged. A field moved to another struct needs the NOTIFY of its
  // property changed with it, or QML keeps showing the old value.
  struct Values {
    bool hasTeam = false, hasTrack = false, teamPauseResetMode = false, hasCmTrack = false;
    QString teamId, title;
    QList<double> anchors;
    bool mainActive = false, mainPlaying = false, cmPlaying = false;
    bool seekEnabled = false, eightCountBadgeEnabled = false, cutCaptureActive = false;
    // Negative means no capture start; 0 can't serve as the marker because it's a valid time.
    double cutCaptureStartUs = -1;
    bool showsExtraTracks = false, playbackActive = false, cutStudioMode = false, canStartCutCapture = false;
    bool reorderMode = false;
    int activeCutIndex = -1;
    QString activeExtraTrackId;
    // An invalid QVariant reaches QML as undefined, which keeps "no time" apart from a time of 0
    // s.
    QVariant activeCutStart, activeCutEnd;
    bool pauseResetMode = false, extraTracksExpanded = true;
    // Compares member by member, so a new field takes part without further code. Doubles are
    // compared exactly, and a NaN would make two otherwise equal sets differ.
    bool operator==(const Values &) const = default;
  };
  // cmRepeat sits with the volumes, so a changed repeat value belongs to volumesChanged, not
  // viewChanged.
  struct Volumes {
    int mainVolume = 100, cmVolume = 100;
    QString cmRepeat;
    bool operator==(const Volumes &) const = default;
  };
  // Two units side by side: fields ending in Us hold microseconds, the other four seconds. A
  // double holds whole microseconds exactly up to 2^53, far beyond the length of any track.
  struct Positions {
    double positionUs = 0, durationUs = 0, cmPositionUs = 0, cmDurationUs = 0;
    double position = 0, duration = 0, extraPosition = 0, extraDuration = 0;
    bool operator==(const Positions &) const = default;
  };
  void refresh();
  void send(const TvnRemoteCommandRow &command, const QVariantMap &arguments = {});
  // The return type is only forward declared, which a declaration allows; code that defines or
  // calls this needs the full struct. TvnRemoteCutRef::findIn matches by sync id if there is one,
  // otherwise by name, start and end together, trying the row at `index` first.
  TvnRemoteCutRef cardOf(int index, const QString &syncId) const;

  // Doesn't own the page state and turns null by itself when that is destroyed, so test it before
  // use.
  QPointer<TenvaroAndroidNativeRemotePageState> m_remote;
  bool m_english = false;
  // Handles of signal connections, with which links to a former remote can be cut without touching
  // other connections of either object.
  QList<QMetaObject::Connection> m_links;
  Values m_v;
  Volumes m_vol;
  Positions m_p;
};
