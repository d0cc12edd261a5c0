#pragma once
// The Main Deck's rules, apart from how it is drawn: progress and remaining
// time, the title and its second line, which controls may act, where a tap on
// a volume bar lands, the count-master repeat marking, the jump-to-time field
// and the labels of the QR card. The views only show what these give.

#include "tvn_team.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <chrono>
#include <optional>

namespace tvn::deck {

using us = std::chrono::microseconds;

// position ÷ duration in whole milliseconds, clamped to 0..1; 0 below 1 ms.
double progress(us position, us duration);
// duration − position, never below zero.
us remaining(us position, us duration);
// The team has a main track (blanks ignored).
bool teamHasTrack(const TvnTeam *team);
// The deck's title: the active program's name when two programs have a track,
// else the team's name; "BITTE WÄHLEN" without a track; "Hauptlied" when empty.
QString title(const TvnTeam *team);
// "Bereit" [· length] while the team has a track, else empty (no line).
QString secondLine(bool hasTrack, us duration);
// The line the deck shows: while the main track (a cut of it too) plays it
// says so ("Läuft" [· length]) in place of "Bereit".
QString statusLine(bool hasTrack, bool playing, us duration);

// Volume bars: the value shown, and the volume a pointer at x on a bar of
// width w reports (none without a width).
int shownVolume(int value);
std::optional<int> volumeAt(double x, double width);

// Index of the repeat segment ("1".."5", "Infinity" or "∞"), -1 for none.
int repeatIndex(const QString &value);
extern const QStringList repeatValues;

// What the jump-to-time field does with its text: nothing (red) when the text
// is not a time, else the target in whole ms, clamped to the track.
std::optional<qint64> seekTarget(const QString &text, us duration);

// The QR card's remote line and its peer-sync line (none: no line).
QString remotesLabel(int count);
struct StatusLine {
  QString label;
  bool active = false;
};
std::optional<StatusLine> stageLinkLine(const QString &status);
QString stageLinkStatusLabel(const QString &status);

// Which transport controls of the deck row may act.
struct ControlRules {
  bool resetTappable = false;
  bool play = false;
  bool pause = false;
};
ControlRules controls(bool canPlay, bool mainActive, bool cmPlaying, us position);

// Which controls of the count-master card may act.
struct CountmasterRules {
  bool reset = false;
  bool play = false;
  bool pause = false;
  bool pick = false;
  bool clear = false;
  bool levels = false;  // volume and repeat bars
};
CountmasterRules countmaster(bool hasTrack, bool cmPlaying, bool mainActive, us cmPosition);

}  // namespace tvn::deck

// The same rules for the views. Times are whole microseconds.
class TvnMainDeck : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit TvnMainDeck(QObject *parent = nullptr) : QObject(parent) {}

  Q_INVOKABLE double progress(double positionUs, double durationUs) const;
  Q_INVOKABLE QString timeText(double us) const;
  Q_INVOKABLE QString remainingText(double positionUs, double durationUs) const;
  Q_INVOKABLE QString secondLine(bool hasTrack, double durationUs) const;
  Q_INVOKABLE QString statusLine(bool hasTrack, bool playing, double durationUs) const;
  Q_INVOKABLE int shownVolume(int value) const { return tvn::deck::shownVolume(value); }
  // -1: nothing to report.
  Q_INVOKABLE int volumeAt(double x, double width) const;
  Q_INVOKABLE int repeatIndex(const QString &value) const { return tvn::deck::repeatIndex(value); }
  Q_INVOKABLE QStringList repeatValues() const { return tvn::deck::repeatValues; }
  // The target in ms, or -1 when the text is not a time.
  Q_INVOKABLE double seekTarget(const QString &text, double durationUs) const;
  // The target of a scrubber released at `value` (0..1), in ms.
  Q_INVOKABLE double scrubTarget(double value, double durationUs) const;
  // The position a listener hears, in seconds, for the eight-count badge.
  Q_INVOKABLE double heardSeconds(double positionUs, double durationUs, int delayMs, bool playing) const;
  Q_INVOKABLE QString remotesLabel(int count) const { return tvn::deck::remotesLabel(count); }
  // {label, active}, or null without a line.
  Q_INVOKABLE QVariant stageLinkLine(const QString &status) const;
  // {resetTappable, play, pause}
  Q_INVOKABLE QVariantMap controls(bool canPlay, bool mainActive, bool cmPlaying, double positionUs) const;
  // {reset, play, pause, pick, clear, levels}
  Q_INVOKABLE QVariantMap countmaster(bool hasTrack, bool cmPlaying, bool mainActive, double cmPositionUs) const;
};
