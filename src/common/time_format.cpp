#include "time_format.h"

#include "tvn_numbers.h"

QString formatTime(std::chrono::microseconds duration) {
  // Whole seconds and minutes truncate toward zero; the seconds part is the
  // non-negative remainder, so -30 s shows as 0:30 and -90 s as -1:30.
  const std::int64_t totalSeconds = duration.count() / 1000000;
  const std::int64_t minutes = totalSeconds / 60;
  const std::int64_t seconds = ((totalSeconds % 60) + 60) % 60;
  return QString::number(minutes) + QLatin1Char(':') + QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
}

QString formatClock(const QDateTime &time) {
  if (!time.isValid()) return {};
  // The clocks call this every second; two fixed fields need no format parsing.
  const QTime clock = time.time();
  return QString::asprintf("%02d:%02d", clock.hour(), clock.minute());
}

QString formatSeconds(std::optional<double> seconds) {
  if (!seconds) return QStringLiteral("--:--");
  const std::int64_t ms = tvn::roundHalfAwayFromZero(tvn::clampFinite(*seconds, -9.0e12, 9.0e12) * 1000.0);
  return formatTime(std::chrono::milliseconds(ms));
}
