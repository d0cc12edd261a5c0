/*
 * Works out what the time wheels, the range picker, the capture label and the tool rail show. The
 * free functions hold the rules, on whole seconds, microseconds or pixels; the class methods at
 * the end screen what QML passes, convert it and hand it on. For a range, the limit from
 * rangeTrackLimit goes into both rangePickerStart and confirmRange, so the wheels and the
 * confirmed result are measured against the same track.
 */
#include "cut_controls.h"

#include "cut_time_input.h"
#include "eight_count_grid.h"
#include "tvn_segment.h"
#include "tvn_settings_table.h"
#include "tvn_viewport.h"

#include <QJSValue>
#include <algorithm>
#include <cmath>

using std::chrono::microseconds;

namespace tvn::cutcontrols {

namespace {

// Whole seconds of a parsed text, kept within what the wheels can hold (a
// typed "99999999999" must not overflow on its way to a wheel).
std::optional<qint64> parsedSeconds(const QString &text) {
  const std::optional<double> seconds = parseCutTimeInput(text);
  if (!seconds || !std::isfinite(*seconds)) return std::nullopt;
  // Rounding comes before the split into minutes, so 59.5 becomes 60 and shows as 1:00 rather than
  // 0:60.
  return static_cast<qint64>(std::clamp(std::round(*seconds), 0.0, 1e12));
}

// Minute and second are limited separately, so the seconds survive a limited minute: 185 s with a
// largest minute of 2 gives 2:05, not 2:59.
TvnWheelTime wheelFor(qint64 seconds, int largestMinute) {
  return {int(std::clamp<qint64>(seconds / 60, 0, largestMinute)), int(std::clamp<qint64>(seconds % 60, 0, 59))};
}

}  // namespace

QString wheelTimeText(int minute, int second) {
  return QStringLiteral("%1:%2").arg(minute).arg(second, 2, 10, QLatin1Char('0'));
}

TvnWheelTime singlePickerStart(const QString &currentText) {
  return wheelFor(parsedSeconds(currentText).value_or(0), 59);
}

int rangeTrackLimit(std::optional<microseconds> trackDuration) {
  if (!trackDuration || *trackDuration < microseconds(1)) return 3599;
  // The division drops the fraction, so 90.9 s gives 90. A known duration below one second gives
  // 0, unlike an unknown one, which gives 3599.
  return int(std::clamp<qint64>(trackDuration->count() / 1000000, 0, std::numeric_limits<int>::max()));
}

// A limit of 150 s gives 2, so the wheels can still be turned to 2:59; confirmRange brings such a
// time back to 2:30.
int rangeLargestMinute(int trackLimit) { return std::clamp(trackLimit / 60, 0, 59); }

RangeStart rangePickerStart(const QString &startText, const QString &endText, int trackLimit) {
  const int largest = rangeLargestMinute(trackLimit);
  const qint64 start = parsedSeconds(startText).value_or(0);
  // The end falls back to the parsed start before the wheels limit it, so both pairs come out
  // equal.
  const qint64 end = parsedSeconds(endText).value_or(start);
  return {wheelFor(start, largest), wheelFor(end, largest)};
}

TvnTimeRangeResult confirmRange(TvnWheelTime start, TvnWheelTime end, int trackLimit) {
  const int limit = std::max(trackLimit, 0);
  auto clampToTrack = [limit](TvnWheelTime t) { return std::clamp(t.minute * 60 + t.second, 0, limit); };
  int a = clampToTrack(start);
  int b = clampToTrack(end);
  // A start at or past the track's end moves back to leave one second for the cut: with a limit of
  // 150 and both wheels at 2:59, the result is 2:29 to 2:30.
  if (limit > 0 && a >= limit) a = std::max(limit - 1, 0);
  // A reversed range is not swapped. The start holds and the end moves behind it: 1:20 to 0:40
  // becomes 1:20 to 1:21. With a limit of 0 both stay at 0:00.
  if (a >= b) b = std::min(limit, a + 1);
  return {wheelTimeText(a / 60, a % 60), wheelTimeText(b / 60, b % 60)};
}

QString formatCaptureTime(microseconds duration) {
  const qint64 seconds = std::max<qint64>(0, tvn::cuts::roundCutMarkerToNearestSecond(duration).count());
  return wheelTimeText(int(seconds / 60), int(seconds % 60));
}

QString estimatedEightText(const std::vector<microseconds> &anchors) {
  const std::optional<microseconds> estimate = tvnEstimatedEightCountDuration(anchors);
  if (!estimate) return {};
  // Rounded once to whole hundredths and only then split, so a carry reaches the seconds: 2449600
  // µs gives 245 and "2,45", 1999600 µs gives 200 and "2,00".
  const qint64 hundredths = std::llround(double(estimate->count()) / 10000.0);
  return QStringLiteral("%1,%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

int clampAnalyzerDelayMs(int ms) { return tvn::settings::analyzerDelayMs.clamp(ms); }

std::optional<double> railHeaderLeftPadding(std::optional<double> safeInset) {
  if (!safeInset) return std::nullopt;
  // An inset of 24 gives 16 and one of 80 gives 28. An inset of 0 also gives 16, which is not the
  // same as having none.
  return std::clamp(*safeInset / 2, 16.0, 28.0);
}

double railControlsLeftPadding(std::optional<double> safeInset) {
  return safeInset ? std::max(*safeInset + 2, 14.0) : 12.0;
}

bool railUsesCompactControls(double areaWidth, double areaHeight, double leftPadding) {
  // With a left padding of 14, a width of 180 leaves 154 and keeps the large form, while 175
  // leaves 149 and takes the small one.
  return areaWidth - leftPadding - 12 < 150 || areaHeight < 300;
}

bool rangePickerAsDialog(double width, double height) {
  const TvnViewport viewport = TvnViewport::fromMedia(QSizeF(width, height));
  return viewport.isLandscape() && viewport.prefersTouchLayout();
}

}  // namespace tvn::cutcontrols

namespace {

std::optional<double> insetFrom(const QVariant &value) {
  QVariant v = value;
  // A value wrapped by the script engine is unwrapped first, so that a null or undefined inside it
  // is caught by the next test and not converted to a number.
  if (v.canConvert<QJSValue>() && v.metaType() == QMetaType::fromType<QJSValue>()) v = v.value<QJSValue>().toVariant();
  if (!v.isValid() || v.isNull()) return std::nullopt;
  bool ok = false;
  const double inset = v.toDouble(&ok);
  if (!ok || !std::isfinite(inset) || inset < 0) return std::nullopt;
  return inset;
}

}  // namespace

namespace cc = tvn::cutcontrols;

QString TvnCutControls::wheelTimeText(int minute, int second) const { return cc::wheelTimeText(minute, second); }

QVariantMap TvnCutControls::singlePickerStart(const QString &currentText) const {
  const TvnWheelTime t = cc::singlePickerStart(currentText);
  return {{QStringLiteral("minute"), t.minute}, {QStringLiteral("second"), t.second}};
}

int TvnCutControls::rangeTrackLimit(double durationSeconds) const {
  if (!std::isfinite(durationSeconds) || durationSeconds < 0) return cc::rangeTrackLimit(std::nullopt);
  // The cap of 1e9 seconds keeps the product at 1e15 µs, well inside 64 bits, before llround turns
  // it into an integer.
  return cc::rangeTrackLimit(microseconds(std::llround(std::min(durationSeconds, 1e9) * 1e6)));
}

int TvnCutControls::rangeLargestMinute(int trackLimit) const { return cc::rangeLargestMinute(trackLimit); }

QVariantMap TvnCutControls::rangePickerStart(const QString &startText, const QString &endText, int trackLimit) const {
  const cc::RangeStart r = cc::rangePickerStart(startText, endText, trackLimit);
  return {{QStringLiteral("startMinute"), r.start.minute},
          {QStringLiteral("startSecond"), r.start.second},
          {QStringLiteral("endMinute"), r.end.minute},
          {QStringLiteral("endSecond"), r.end.second}};
}

QVariantMap TvnCutControls::confirmRange(int startMinute, int startSecond, int endMinute, int endSecond,
                                         int trackLimit) const {
  const TvnTimeRangeResult r = cc::confirmRange({startMinute, startSecond}, {endMinute, endSecond}, trackLimit);
  return {{QStringLiteral("start"), r.start}, {QStringLiteral("end"), r.end}};
}

QString TvnCutControls::formatCaptureTime(double seconds) const {
  // NaN and both infinities count as 0; the clamp below would pass a NaN through.
  if (!std::isfinite(seconds)) seconds = 0;
  return cc::formatCaptureTime(microseconds(std::llround(std::clamp(seconds, 0.0, 1e9) * 1e6)));
}

QString TvnCutControls::estimatedEightText(const QVariantList &anchorSeconds) const {
  return cc::estimatedEightText(anchorsFromSeconds(anchorSeconds));
}

int TvnCutControls::clampAnalyzerDelayMs(int ms) const { return cc::clampAnalyzerDelayMs(ms); }

QVariant TvnCutControls::railHeaderLeftPadding(const QVariant &safeInset) const {
  const std::optional<double> padding = cc::railHeaderLeftPadding(insetFrom(safeInset));
  // An empty QVariant arrives in QML as undefined, which lets the view tell "no padding given"
  // from a padding of 0.
  return padding ? QVariant(*padding) : QVariant();
}

double TvnCutControls::railControlsLeftPadding(const QVariant &safeInset) const {
  return cc::railControlsLeftPadding(insetFrom(safeInset));
}

bool TvnCutControls::railUsesCompactControls(double areaWidth, double areaHeight, double leftPadding) const {
  return cc::railUsesCompactControls(areaWidth, areaHeight, leftPadding);
}

bool TvnCutControls::rangePickerAsDialog(double width, double height) const {
  return cc::rangePickerAsDialog(width, height);
}

std::vector<microseconds> TvnCutControls::anchorsFromSeconds(const QVariantList &anchorSeconds) {
  std::vector<microseconds> anchors;
  anchors.reserve(anchorSeconds.size());
  for (const QVariant &value : anchorSeconds) {
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    // Unusable entries are dropped, not replaced by 0, so the result can be shorter than the
    // input. The order of the rest is kept, and 1.2346 s becomes 1235 ms.
    if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 1e9) continue;
    anchors.push_back(std::chrono::milliseconds(std::llround(seconds * 1000)));
  }
  return anchors;
}
