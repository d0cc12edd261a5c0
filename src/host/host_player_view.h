/*
 * Serves the deck's properties from two private snapshots, so a getter never reaches into the
 * host's rooms. Values read between two signals therefore fit together, even if a room has moved
 * on meanwhile. The invokable methods run the other way, from the controls to the host, and return
 * nothing: a caller learns the outcome from deckChanged or positionsChanged.
 */
#pragma once
// The Main Deck over the host's rooms: what the player panel and the touch
// player card show, read from the playback, team, screen and server rooms,
// and the host operations behind their controls. Times are whole
// microseconds; the positions have their own signal, since they move many
// times a second.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

class TenvaroDesktopPageState;

// To add a deck property, put a field into Deck, fill it in refreshDeck() and give it a getter
// notified by deckChanged. If its source changes without one of the signals connected in
// setHost(), that signal has to be connected there too, or the property goes stale.
class TvnHostPlayerView : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TenvaroDesktopPageState *host READ host WRITE setHost NOTIFY hostChanged)

  Q_PROPERTY(bool hasTeam READ hasTeam NOTIFY deckChanged)
  Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY deckChanged)
  Q_PROPERTY(QString title READ title NOTIFY deckChanged)
  Q_PROPERTY(bool teamPauseResetMode READ teamPauseResetMode NOTIFY deckChanged)
  Q_PROPERTY(bool hasCmTrack READ hasCmTrack NOTIFY deckChanged)
  Q_PROPERTY(QList<double> eightCountAnchors READ eightCountAnchors NOTIFY deckChanged)  // seconds
  Q_PROPERTY(bool mainActive READ mainActive NOTIFY deckChanged)
  Q_PROPERTY(bool mainPlaying READ mainPlaying NOTIFY deckChanged)
  Q_PROPERTY(bool cmPlaying READ cmPlaying NOTIFY deckChanged)
  Q_PROPERTY(bool extraArmed READ extraArmed NOTIFY deckChanged)
  Q_PROPERTY(bool cutStudioShown READ cutStudioShown NOTIFY deckChanged)
  // The main track, or the armed extra track.
  Q_PROPERTY(double durationUs READ durationUs NOTIFY deckChanged)
  Q_PROPERTY(double cmDurationUs READ cmDurationUs NOTIFY deckChanged)
  Q_PROPERTY(bool cutCaptureActive READ cutCaptureActive NOTIFY deckChanged)
  Q_PROPERTY(double cutCaptureStartUs READ cutCaptureStartUs NOTIFY deckChanged)  // -1: none
  Q_PROPERTY(bool eightCountBadgeEnabled READ eightCountBadgeEnabled NOTIFY deckChanged)
  Q_PROPERTY(bool seekEnabled READ seekEnabled NOTIFY deckChanged)
  Q_PROPERTY(double positionUs READ positionUs NOTIFY positionsChanged)
  Q_PROPERTY(double cmPositionUs READ cmPositionUs NOTIFY positionsChanged)

 public:
  explicit TvnHostPlayerView(QObject *parent = nullptr);

  TenvaroDesktopPageState *host() const { return m_host; }
  void setHost(TenvaroDesktopPageState *host);

  bool hasTeam() const { return m_deck.hasTeam; }
  bool hasTrack() const { return m_deck.hasTrack; }
  QString title() const { return m_deck.title; }
  bool teamPauseResetMode() const { return m_deck.pauseResetMode; }
  bool hasCmTrack() const { return m_deck.hasCmTrack; }
  QList<double> eightCountAnchors() const { return m_deck.anchors; }
  bool mainActive() const { return m_deck.mainActive; }
  bool mainPlaying() const { return m_deck.mainPlaying; }
  bool cmPlaying() const { return m_deck.cmPlaying; }
  bool extraArmed() const { return m_deck.extraArmed; }
  bool cutStudioShown() const { return m_deck.cutStudioShown; }
  double durationUs() const { return m_deck.durationUs; }
  double cmDurationUs() const { return m_deck.cmDurationUs; }
  // Derived from the start time, so the two cannot disagree: -1 gives false, while a capture begun
  // at 0 gives true.
  bool cutCaptureActive() const { return m_deck.cutCaptureStartUs >= 0; }
  double cutCaptureStartUs() const { return m_deck.cutCaptureStartUs; }
  // Computed from two deck fields, so deckChanged covers it without a field of its own.
  bool eightCountBadgeEnabled() const { return !m_deck.extraArmed && !m_deck.cmPlaying; }
  bool seekEnabled() const { return m_deck.seekEnabled; }
  double positionUs() const { return m_positions.positionUs; }
  double cmPositionUs() const { return m_positions.cmPositionUs; }

  // The host's operations behind the deck's controls.
  Q_INVOKABLE void playMain();
  Q_INVOKABLE void pauseMain();
  Q_INVOKABLE void resetMain();
  Q_INVOKABLE void togglePauseResetMode();
  // Takes milliseconds, unlike the microseconds of positionUs and durationUs: to seek to a
  // positionUs of 2500000, pass 2500.
  Q_INVOKABLE void seekMain(double ms);
  Q_INVOKABLE void setMainVolume(int value);
  Q_INVOKABLE void setCmVolume(int value);
  Q_INVOKABLE void playCountmaster();
  Q_INVOKABLE void resetCountmaster();
  Q_INVOKABLE void pickCountmaster();
  Q_INVOKABLE void clearCountmaster();
  Q_INVOKABLE void setCmRepeat(const QString &value);
  Q_INVOKABLE void enterStagePlayer();

 signals:
  // On a change of host this comes before the snapshots are refreshed, so a handler still reads
  // the previous host's deck and positions.
  void hostChanged();
  void deckChanged();
  void positionsChanged();

 private:
  void refreshDeck();
  void refreshPositions();

  // The defaulted comparison takes in every field, so a new one is covered at once. The times are
  // compared exactly, which works because they are whole microsecond counts and not results of
  // rounding.
  struct Deck {
    bool hasTeam = false, hasTrack = false, pauseResetMode = false, hasCmTrack = false;
    QString title;
    QList<double> anchors;
    bool mainActive = false, mainPlaying = false, cmPlaying = false, extraArmed = false;
    bool cutStudioShown = false, seekEnabled = false;
    double durationUs = 0, cmDurationUs = 0, cutCaptureStartUs = -1;
    bool operator==(const Deck &) const = default;
  } m_deck;
  // Kept apart from Deck so that a moving position notifies two properties and not the whole deck.
  struct Positions {
    double positionUs = 0, cmPositionUs = 0;
    bool operator==(const Positions &) const = default;
  } m_positions;

  // Becomes null by itself when the host is destroyed, without hostChanged, so each use in the
  // methods tests it first.
  QPointer<TenvaroDesktopPageState> m_host;
  // The connections to the current host's rooms, which setHost() cuts before it makes new ones.
  QList<QMetaObject::Connection> m_links;
};
