/*
 * Gives wall and steady time through one replaceable process-wide clock object, and turns epoch
 * microseconds into ISO 8601 text and back. The millisecond and second readings derive from the
 * virtual epochMicroseconds, so a substituted clock changes them as well.
 */
#include "tvn_clock.h"

#include <QRegularExpression>
#include <chrono>

QDateTime TvnClock::now() const { return QDateTime::currentDateTime(); }

std::int64_t TvnClock::epochMicroseconds() const {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t TvnClock::monotonicMicroseconds() const {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t TvnClock::epochMilliseconds() const { return epochMicroseconds() / 1000; }

double TvnClock::epochSeconds() const { return double(epochMilliseconds()) / 1000.0; }

namespace {
std::shared_ptr<TvnClock> &clockSlot() {
  static std::shared_ptr<TvnClock> clock = std::make_shared<TvnClock>();
  return clock;
}
}  // namespace

TvnClock &TvnClock::instance() { return *clockSlot(); }

void TvnClock::setInstance(std::shared_ptr<TvnClock> clock) {
  // Null puts a fresh real clock back, so the slot is not left empty. References from instance()
  // must not outlive the clock replaced here.
  clockSlot() = clock ? std::move(clock) : std::make_shared<TvnClock>();
}

QDateTime TvnManualClock::now() const { return QDateTime::fromMSecsSinceEpoch(m_micros / 1000); }

QString tvnIsoLocal(std::int64_t epochMicros) {
  // Rounds down before 1970 too, keeping the remainder within 0 to 999: -1 gives ms -1 and micros
  // 999.
  const std::int64_t ms = epochMicros >= 0 ? epochMicros / 1000 : -((-epochMicros + 999) / 1000);
  const int micros = int(epochMicros - ms * 1000);
  QString text = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  // Padding keeps the digits in place: a remainder of 5 appends "005".
  if (micros != 0) text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
  return text;
}

QDateTime tvnParseIso(const QString &text) {
  const QString trimmed = text.trimmed();
  QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
  if (parsed.isValid()) return parsed;
  // Six fraction digits: keep the milliseconds.
  static const QRegularExpression micro(QStringLiteral(R"(^(.*\.\d{3})\d{1,3}(.*)$)"));
  // Cuts "09.250123+01:00" to "09.250+01:00", so a zone behind the fraction survives.
  const auto m = micro.match(trimmed);
  if (m.hasMatch()) return QDateTime::fromString(m.captured(1) + m.captured(2), Qt::ISODateWithMs);
  return {};
}
