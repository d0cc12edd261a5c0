/*
 * Turns typed text such as "1:35" into whole seconds and decides whether it can serve as the start
 * or end of a cut. validateCutTimeInput deals with empty text itself, then goes through
 * parseCutTimeInput to parseMainDeckSeekTime, which reads each part between colons with
 * readWholeNumber. A failure travels up as an empty optional and becomes an issue that
 * cutTimeInputIssueText can word. No state is kept between calls.
 */
#include "cut_time_input.h"

#include <QStringList>
#include <cstdint>
#include <limits>

namespace {

constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::chrono::seconds::rep>::max();

// A whole number of ASCII digits, white space around it ignored. A sign, a
// fraction or an exponent is no part of a typed time, so "-5" is refused like
// "1.5". None as well when the number does not fit.
std::optional<std::int64_t> readWholeNumber(const QString &part) {
  const QString digits = part.trimmed();
  if (digits.isEmpty()) return std::nullopt;
  std::int64_t value = 0;
  for (const QChar c : digits) {
    if (c < u'0' || c > u'9') return std::nullopt;
    const int digit = c.unicode() - u'0';
    // The test is rearranged so that value * 10 + digit is never computed when it would overflow.
    // With a limit of 127, 12 followed by 7 passes (120 / 10 = 12), but 12 followed by 8 is
    // refused (119 / 10 = 11).
    if (value > (kMaxSeconds - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

QString cutTimeInputIssueText(CutTimeInputIssue issue) {
  switch (issue) {
    case CutTimeInputIssue::invalidFormat:
      return QStringLiteral("Zeit bitte als Min:Sek eingeben, zum Beispiel 1:30.");
    case CutTimeInputIssue::outsideTrack:
      return QStringLiteral("Die Cut-Zeit liegt außerhalb des Liedes.");
    case CutTimeInputIssue::startNotBeforeEnd:
      return QStringLiteral("Der Cut-Start muss vor dem Ende liegen.");
    case CutTimeInputIssue::endNotAfterStart:
      return QStringLiteral("Das Cut-Ende muss nach dem Start liegen.");
  }
  return {};
}

std::optional<std::chrono::seconds> parseMainDeckSeekTime(const QString &text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  // Empty parts are kept by split, so "1:" and ":30" reach readWholeNumber with an empty part and
  // are refused.
  const QStringList parts = trimmed.split(u':');
  if (parts.size() > 3) return std::nullopt;

  std::int64_t values[3] = {};
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const auto value = readWholeNumber(parts[i]);
    if (!value) return std::nullopt;
    values[i] = *value;
  }
  const qsizetype n = parts.size();
  // A lone number is exempt: "95" is 95 s, while "1:75" is refused.
  if (n >= 2 && values[n - 1] >= 60) return std::nullopt;
  if (n == 3 && values[1] > 59) return std::nullopt;

  // The leading part is unlimited, so the sum is checked before it could overflow.
  static constexpr std::int64_t unitOf[3][3] = {{1}, {60, 1}, {3600, 60, 1}};
  std::int64_t total = 0;
  for (qsizetype i = 0; i < n; ++i) {
    // The row is chosen by the number of parts: "1:02:03" uses 3600, 60, 1 and gives 3600 + 120 +
    // 3 = 3723.
    const std::int64_t unit = unitOf[n - 1][i];
    if (values[i] > (kMaxSeconds - total) / unit) return std::nullopt;
    total += values[i] * unit;
  }
  return std::chrono::seconds(total);
}

std::optional<double> parseCutTimeInput(const QString &text) {
  const auto time = parseMainDeckSeekTime(text);
  if (!time) return std::nullopt;
  return static_cast<double>(time->count());
}

CutTimeInputValidation validateCutTimeInput(const QString &text, std::optional<double> currentEnd, bool isEnd,
                                            std::chrono::microseconds songDuration, double currentStart) {
  // Blank text has to be caught before parsing, because the parser returns none for it and an
  // empty end would then count as a format error.
  if (text.trimmed().isEmpty()) return isEnd ? CutTimeInputValidation::emptyEnd : CutTimeInputValidation::invalidFormat;
  const auto seconds = parseCutTimeInput(text);
  if (!seconds) return CutTimeInputValidation::invalidFormat;

  const auto invalid = [](CutTimeInputIssue issue) { return CutTimeInputValidation{false, std::nullopt, issue}; };
  if (songDuration.count() > 0) {
    // Only the song's whole milliseconds count: a song of 180.0004 s ends at 3:00.
    const double songSeconds =
        static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(songDuration).count()) / 1000.0;
    // An end may equal the song's length, a start may not: in a song of 180 s, 3:00 is valid only
    // as an end.
    if (isEnd ? *seconds > songSeconds : *seconds >= songSeconds) return invalid(CutTimeInputIssue::outsideTrack);
  }
  if (isEnd && *seconds <= currentStart) return invalid(CutTimeInputIssue::endNotAfterStart);
  if (!isEnd && currentEnd && *seconds >= *currentEnd) return invalid(CutTimeInputIssue::startNotBeforeEnd);
  return CutTimeInputValidation{true, seconds, std::nullopt};
}
