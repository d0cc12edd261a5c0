/*
 * Opens the time wheel and audio-sync dialogs and passes their results on as signals. The two free
 * coroutines turn field text into starting values for the wheels, await the dialog host's answer
 * and return an empty optional when nothing was picked. The launchers run such work detached:
 * opening sets the busy flag, further calls are dropped until the dialog has ended, and the flag
 * is cleared before the result is announced.
 */
#include "time_wheel_pickers.h"

#include "tvn_async.h"
#include "tvn_dialog_host.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>
#include <cmath>

using std::chrono::microseconds;
namespace cc = tvn::cutcontrols;

namespace {

// A picker opens with no field keeping the keyboard: the typed text of a
// field that still had focus would otherwise be committed over the pick.
void clearKeyboardFocus() {
  // The content item is the root of the scene and not a field, so it may keep the focus.
  QQuickWindow *window = TvnDialogHost::instance().window();
  if (window && window->activeFocusItem() && window->activeFocusItem() != window->contentItem())
    window->activeFocusItem()->setFocus(false);
}

}  // namespace

QCoro::Task<std::optional<QString>> showTvnTimeWheelPicker(bool editsEnd, QString currentText) {
  const TvnWheelTime start = cc::singlePickerStart(currentText);
  auto opening = TvnDialogHost::instance().open(
      QStringLiteral("TvnTimeWheelPicker"),
      {{QStringLiteral("editsEnd"), editsEnd},
       {QStringLiteral("initialMinute"), start.minute},
       {QStringLiteral("initialSecond"), start.second}});
  const QVariant answer = co_await opening;
  // An invalid or null answer means that no time was picked, which the caller sees as an empty
  // optional.
  if (!answer.isValid() || answer.isNull()) co_return std::nullopt;
  co_return answer.toString();
}

QCoro::Task<std::optional<TvnTimeRangeResult>> showTvnTimeRangeWheelPicker(QString title, QString startText,
                                                                         QString endText,
                                                                         std::optional<microseconds> trackDuration) {
  clearKeyboardFocus();
  // The same limit bounds the starting values and is handed to the dialog, so the wheels do not
  // open on a range computed for another limit.
  const int limit = cc::rangeTrackLimit(trackDuration);
  const cc::RangeStart start = cc::rangePickerStart(startText, endText, limit);
  auto opening = TvnDialogHost::instance().open(QStringLiteral("TvnTimeRangeWheelPicker"),
                                                {{QStringLiteral("title"), title.trimmed()},
                                                 {QStringLiteral("trackLimit"), limit},
                                                 {QStringLiteral("initialStartMinute"), start.start.minute},
                                                 {QStringLiteral("initialStartSecond"), start.start.second},
                                                 {QStringLiteral("initialEndMinute"), start.end.minute},
                                                 {QStringLiteral("initialEndSecond"), start.end.second}});
  const QVariant answer = co_await opening;
  const QVariantMap picked = answer.toMap();
  // An invalid answer converts to an empty map, so a dismissed dialog and an answer with only one
  // of the two times both end here.
  if (!picked.contains(QStringLiteral("start")) || !picked.contains(QStringLiteral("end"))) co_return std::nullopt;
  // Cleared again because a field may have regained the focus once the dialog closed, and its old
  // text could then be committed over the pick.
  clearKeyboardFocus();
  co_return TvnTimeRangeResult{picked.value(QStringLiteral("start")).toString(),
                               picked.value(QStringLiteral("end")).toString()};
}

void TvnTimeWheelPickerLauncher::setBusy(bool busy) {
  if (busy == m_busy) return;
  m_busy = busy;
  emit busyChanged();
}

void TvnTimeWheelPickerLauncher::openSingle(bool editsEnd, const QString &currentText) {
  if (m_busy) return;
  // Set before the start: the coroutine runs at once up to its first suspension, and if it ended
  // there, its setBusy(false) would come first and leave the launcher busy for good.
  setBusy(true);
  tvn::startDetached(runSingle(editsEnd, currentText), QStringLiteral("time wheel picker"));
}

void TvnTimeWheelPickerLauncher::openRange(const QString &title, const QString &startText, const QString &endText,
                                           double durationSeconds) {
  if (m_busy) return;
  setBusy(true);
  // Stays empty for a negative, infinite or NaN duration, while 0 is kept as a real value. The cap
  // of 1e9 seconds keeps the product inside 64 bits: 92.5 s gives 92500000.
  std::optional<microseconds> duration;
  if (std::isfinite(durationSeconds) && durationSeconds >= 0)
    duration = microseconds(std::llround(std::min(durationSeconds, 1e9) * 1e6));
  tvn::startDetached(runRange(title, startText, endText, duration), QStringLiteral("time range wheel picker"));
}

QCoro::Task<> TvnTimeWheelPickerLauncher::runSingle(bool editsEnd, QString currentText) {
  QPointer<TvnTimeWheelPickerLauncher> self(this);
  auto picking = showTvnTimeWheelPicker(editsEnd, currentText);
  const std::optional<QString> text = co_await picking;
  // The launcher can be destroyed while the dialog is open; then there is no flag to clear and
  // nobody to signal.
  if (!tvn::stillAlive(self)) co_return;
  // Cleared before the signals, so a handler of picked or dismissed can open the next picker
  // directly.
  setBusy(false);
  if (text)
    emit picked(*text);
  else
    emit dismissed();
}

QCoro::Task<> TvnTimeWheelPickerLauncher::runRange(QString title, QString startText, QString endText,
                                                   std::optional<microseconds> duration) {
  QPointer<TvnTimeWheelPickerLauncher> self(this);
  auto picking = showTvnTimeRangeWheelPicker(title, startText, endText, duration);
  const std::optional<TvnTimeRangeResult> range = co_await picking;
  if (!tvn::stillAlive(self)) co_return;
  setBusy(false);
  if (range)
    emit rangePicked(range->start, range->end);
  else
    emit dismissed();
}

void TvnAudioSyncLauncher::open(int analyzerDelayMs) {
  if (m_busy) return;
  m_busy = true;
  emit busyChanged();
  tvn::startDetached(run(analyzerDelayMs), QStringLiteral("audio-sync dialog"));
}

int TvnAudioSyncLauncher::report(int ms) {
  // The clamped value is both emitted and returned, so the caller learns what was really passed on
  // when `ms` was out of range.
  const int value = cc::clampAnalyzerDelayMs(ms);
  emit delayChanged(value);
  return value;
}

QCoro::Task<> TvnAudioSyncLauncher::run(int analyzerDelayMs) {
  QPointer<TvnAudioSyncLauncher> self(this);
  auto opening = TvnDialogHost::instance().open(
      QStringLiteral("CutCaptureAudioSyncDialog"),
      {{QStringLiteral("initialDelayMs"), cc::clampAnalyzerDelayMs(analyzerDelayMs)},
       {QStringLiteral("relay"), QVariant::fromValue<QObject *>(this)}});
  // The dialog's answer is dropped. Delay changes leave through report(), and closed() only tells
  // that the dialog has ended.
  co_await opening;
  if (!tvn::stillAlive(self)) co_return;
  // As with the pickers, the flag falls before closed(), so a handler may call open() again.
  m_busy = false;
  emit busyChanged();
  emit closed();
}
