#pragma once
// Times typed by coaches: the start and end of a cut, the time wheel pickers and
// the seek field of the main deck all read the text with one parser, which
// accepts whole seconds as "95", "1:35" or "0:01:35". The cut editors check the
// result against the song and the other end of the cut before applying it.

#include <QString>
#include <chrono>
#include <optional>

enum class CutTimeInputIssue {
  invalidFormat,
  outsideTrack,
  startNotBeforeEnd,
  endNotAfterStart,
};

struct CutTimeInputValidation {
  bool isValid = false;           // the input may be applied
  std::optional<double> seconds;  // the typed time; none for an empty end and for every invalid input
  std::optional<CutTimeInputIssue> issue;

  // An empty end: valid, the cut runs to the end of the song.
  static const CutTimeInputValidation emptyEnd;
  static const CutTimeInputValidation invalidFormat;

  friend bool operator==(const CutTimeInputValidation &, const CutTimeInputValidation &) = default;
};

inline constexpr CutTimeInputValidation CutTimeInputValidation::emptyEnd{true, std::nullopt, std::nullopt};
inline constexpr CutTimeInputValidation CutTimeInputValidation::invalidFormat{false, std::nullopt,
                                                                              CutTimeInputIssue::invalidFormat};

// The message the cut-time editors show for an issue (German only).
QString cutTimeInputIssueText(CutTimeInputIssue issue);

// "s", "m:s" or "h:m:s" in whole, non-negative numbers; seconds below 60 and
// minutes (of h:m:s) at most 59, hours unlimited. The text and each part may be
// surrounded by white space. None for anything else, also for a time too large
// to hold.
std::optional<std::chrono::seconds> parseMainDeckSeekTime(const QString &text);

// parseMainDeckSeekTime in floating-point seconds (always a whole number).
std::optional<double> parseCutTimeInput(const QString &text);

// Checks a typed start (`isEnd` false) or end (`isEnd` true) of a cut against
// the song (`songDuration` 0 while it is not loaded: nothing is outside then) and
// the cut's other end. `currentEnd` is none when the cut runs to the end of the
// song; `currentStart` is 0 when the cut has no start.
CutTimeInputValidation validateCutTimeInput(const QString &text, std::optional<double> currentEnd, bool isEnd,
                                            std::chrono::microseconds songDuration, double currentStart);
