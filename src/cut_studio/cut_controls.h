#pragma once
// The rules behind the cut studio's small controls: where the time wheels
// start and what a confirmed range becomes, how a capture time and the length
// of one eight are written, and the tool rail's paddings and form. The views
// only lay out what these give them; QML reaches them through the singleton
// `TvnCutControls`.

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <chrono>
#include <optional>
#include <vector>

// Minutes and seconds on a pair of wheels.
struct TvnWheelTime {
  int minute = 0;
  int second = 0;
  friend bool operator==(const TvnWheelTime &, const TvnWheelTime &) = default;
};

// What the range picker confirms: both texts "m:ss".
struct TvnTimeRangeResult {
  QString start;
  QString end;
  friend bool operator==(const TvnTimeRangeResult &, const TvnTimeRangeResult &) = default;
};

namespace tvn::cutcontrols {

// "m:ss": minutes without leading zero, seconds with two digits.
QString wheelTimeText(int minute, int second);

// The single picker's wheels for the current text: 0:00 for a text that does
// not parse; minutes limited to 0..59, so 75:10 starts at 59:10.
TvnWheelTime singlePickerStart(const QString &currentText);

// The range picker's track limit M in whole seconds: the duration with its
// fraction dropped (never below 0) when at least 1 µs is known, else 59:59.
int rangeTrackLimit(std::optional<std::chrono::microseconds> trackDuration);
// The largest minute the range picker offers for a limit.
int rangeLargestMinute(int trackLimit);

struct RangeStart {
  TvnWheelTime start;
  TvnWheelTime end;
};
// Where the four wheels start: the start at 0:00 when it does not parse, the
// end on the start when it does not parse (a cut without an end).
RangeStart rangePickerStart(const QString &startText, const QString &endText, int trackLimit);

// "Übernehmen": both times limited to the track and put in order; the end is
// after the start unless the track is shorter than one second.
TvnTimeRangeResult confirmRange(TvnWheelTime start, TvnWheelTime end, int trackLimit);

// The capture time: rounded to whole seconds (halves away from zero), minutes
// not limited to 59.
QString formatCaptureTime(std::chrono::microseconds duration);

// The estimated length of one eight in seconds with two decimals and a decimal
// comma ("2,45"); empty without an estimate.
QString estimatedEightText(const std::vector<std::chrono::microseconds> &anchors);

// The analyzer delay as the audio-sync dialog holds it.
int clampAnalyzerDelayMs(int ms);

// The tool rail's header left padding: half the safe inset, kept to 16..28;
// none without an inset (the header's own padding).
std::optional<double> railHeaderLeftPadding(std::optional<double> safeInset);
// The controls' left padding: the inset plus 2, at least 14; 12 without one.
double railControlsLeftPadding(std::optional<double> safeInset);
// The small form of the rail's controls: the width left after the left
// padding and 12 is below 150, or the height is below 300.
bool railUsesCompactControls(double areaWidth, double areaHeight, double leftPadding);

// The range picker is a dialog on a landscape viewport whose shortest side is
// below 700, a bottom sheet otherwise.
bool rangePickerAsDialog(double width, double height);

}  // namespace tvn::cutcontrols

// QML's view of the rules above. Anchors and durations come in seconds.
class TvnCutControls : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit TvnCutControls(QObject *parent = nullptr) : QObject(parent) {}

  Q_INVOKABLE QString wheelTimeText(int minute, int second) const;
  // {minute, second}
  Q_INVOKABLE QVariantMap singlePickerStart(const QString &currentText) const;
  // Below 0: no known duration.
  Q_INVOKABLE int rangeTrackLimit(double durationSeconds) const;
  Q_INVOKABLE int rangeLargestMinute(int trackLimit) const;
  // {startMinute, startSecond, endMinute, endSecond}
  Q_INVOKABLE QVariantMap rangePickerStart(const QString &startText, const QString &endText, int trackLimit) const;
  // {start, end}
  Q_INVOKABLE QVariantMap confirmRange(int startMinute, int startSecond, int endMinute, int endSecond,
                                       int trackLimit) const;
  Q_INVOKABLE QString formatCaptureTime(double seconds) const;
  Q_INVOKABLE QString estimatedEightText(const QVariantList &anchorSeconds) const;
  Q_INVOKABLE int clampAnalyzerDelayMs(int ms) const;
  // An inset below 0 (or none) means the rail has none.
  Q_INVOKABLE QVariant railHeaderLeftPadding(const QVariant &safeInset) const;
  Q_INVOKABLE double railControlsLeftPadding(const QVariant &safeInset) const;
  Q_INVOKABLE bool railUsesCompactControls(double areaWidth, double areaHeight, double leftPadding) const;
  Q_INVOKABLE bool rangePickerAsDialog(double width, double height) const;

  // Seconds from QML as whole milliseconds, the way anchors are stored.
  static std::vector<std::chrono::microseconds> anchorsFromSeconds(const QVariantList &anchorSeconds);
};
