#pragma once
// The wall clock behind one seam, so a test can move time without waiting.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>

// Local time in ISO 8601 without zone, milliseconds always and microseconds when
// not zero ("2025-03-07T14:05:09.250", "2025-03-07T14:05:09.250123").
QString tvnIsoLocal(std::int64_t epochMicros);
// Parses such a text (also without fraction, or with a zone); invalid gives an invalid QDateTime.
QDateTime tvnParseIso(const QString &text);

class TvnClock {
 public:
  virtual ~TvnClock() = default;
  virtual QDateTime now() const;                // local time
  virtual std::int64_t epochMicroseconds() const;
  // A clock that never jumps (no NTP step, no time-zone change), for
  // interpolating between position reports.
  virtual std::int64_t monotonicMicroseconds() const;

  double epochSeconds() const;  // with millisecond resolution
  std::int64_t epochMilliseconds() const;

  static TvnClock &instance();
  static void setInstance(std::shared_ptr<TvnClock> clock);
};

// A clock that stands still until a test moves it.
class TvnManualClock final : public TvnClock {
 public:
  explicit TvnManualClock(std::int64_t epochMicros) : m_micros(epochMicros) {}
  QDateTime now() const override;
  std::int64_t epochMicroseconds() const override { return m_micros; }
  // Moves with the wall clock, so advancing the test clock moves both.
  std::int64_t monotonicMicroseconds() const override { return m_micros; }
  void advanceMs(std::int64_t ms) { m_micros += ms * 1000; }
  void setEpochMicroseconds(std::int64_t micros) { m_micros = micros; }

 private:
  std::int64_t m_micros;
};
