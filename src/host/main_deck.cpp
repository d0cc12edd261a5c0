/*
 * Works out what the main deck shows and permits: progress, titles, status texts, volume, seek
 * targets and which controls are live. The functions in tvn::deck keep no state and work on
 * microsecond durations. The TvnMainDeck methods at the end take QML's doubles, bring times to
 * whole microseconds through micros(), and hand results back as numbers, texts or maps. Positions
 * and durations come in as microseconds, but seek and scrub targets go out as milliseconds.
 */
#include "main_deck.h"

#include "cut_studio_timeline_model.h"
#include "cut_time_input.h"
#include "time_format.h"
#include "tvn_numbers.h"
#include "tvn_shown_names.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace tvn::deck {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Both times are cut to whole milliseconds first, so a duration under 1 ms gives 0 instead of a
// division by zero. 1,500,000 us of 6,000,000 us becomes 1500 / 6000 = 0.25; a position past the
// end stays at 1.
double progress(us position, us duration) {
  const qint64 total = duration_cast<milliseconds>(duration).count();
  if (total < 1) return 0;
  const qint64 at = duration_cast<milliseconds>(position).count();
  return std::clamp(double(at) / double(total), 0.0, 1.0);
}

us remaining(us position, us duration) { return position < duration ? duration - position : us{0}; }

// A null team counts as having no track, which is what lets title() dereference the team after
// this check.
bool teamHasTrack(const TvnTeam *team) { return team && !team->track.trimmed().isEmpty(); }

// With fewer than two programs that have a track, the team's own name is enough; from two on, the
// active program's name tells them apart. A name that is blank after trimming falls through to the
// generic title.
QString title(const TvnTeam *team) {
  QString text;
  if (teamHasTrack(team)) {
    int withTrack = 0;
    for (const TvnMainProgram &program : team->resolvedMainPrograms())
      if (!program.track.trimmed().isEmpty()) ++withTrack;
    text = tvn::shownName((withTrack < 2 ? team->name : team->activeMainProgram().name).trimmed());
  } else {
    text = QCoreApplication::translate("main_deck", "BITTE WÄHLEN");
  }
  if (text.isEmpty()) text = QCoreApplication::translate("main_deck", "Hauptlied");
  return text;
}

// A duration under 1 us counts as unknown, and the time is left off rather than shown as zero.
QString secondLine(bool hasTrack, us duration) {
  if (!hasTrack) return {};
  const QString ready = QCoreApplication::translate("main_deck", "Bereit");
  if (duration < us{1}) return ready;
  return ready + QStringLiteral(" · ") + formatTime(duration);
}

QString statusLine(bool hasTrack, bool playing, us duration) {
  if (!hasTrack || !playing) return secondLine(hasTrack, duration);
  const QString running = QCoreApplication::translate("main_deck", "Läuft");
  if (duration < us{1}) return running;
  return running + QStringLiteral(" · ") + formatTime(duration);
}

int shownVolume(int value) { return std::clamp(value, 0, 100); }

// Maps a pointer position on a slider to 0..100: x = 50 on a width of 200 gives 25. Positions
// beyond either end are clamped, so dragging past the edge keeps the end value.
std::optional<int> volumeAt(double x, double width) {
  // The negated comparison also catches a NaN width, which `width <= 0` would let through to the
  // division.
  if (!(width > 0) || !std::isfinite(width) || std::isnan(x)) return std::nullopt;
  const double fraction = std::clamp(x / width, 0.0, 1.0);
  return int(tvn::roundHalfAwayFromZero(fraction * 100));
}

// The order is the contract: repeatIndex() returns the place in this list, so "1" is 0 and
// "Infinity" is 5.
const QStringList repeatValues{"1", "2", "3", "4", "5", "Infinity"};

// Accepts the sign as well as the word for endless repeat; a value not in the list gives -1.
int repeatIndex(const QString &value) {
  const QString converted = value == QStringLiteral("∞") ? QStringLiteral("Infinity") : value;
  return int(repeatValues.indexOf(converted));
}

// Gives milliseconds. Text that does not parse gives nullopt, while a parsed time with no known
// duration gives 0. 90 s asked of a 60 s track gives 60000.
std::optional<qint64> seekTarget(const QString &text, us duration) {
  const std::optional<std::chrono::seconds> parsed = parseMainDeckSeekTime(text);
  if (!parsed) return std::nullopt;
  const qint64 total = duration_cast<milliseconds>(duration).count();
  if (total < 1) return 0;
  // Parsed times fit whole seconds; their milliseconds are clamped before use.
  const double wanted = double(parsed->count()) * 1000.0;
  // The product is made and clamped as a double, because a huge parsed time could overflow a
  // qint64 before the clamp was reached.
  return qint64(std::clamp(wanted, 0.0, double(total)));
}

QString remotesLabel(int count) {
  if (count <= 0) return QCoreApplication::translate("main_deck", "Warte auf Remote...");
  if (count == 1) return QCoreApplication::translate("main_deck", "1 Remote verbunden");
  return QCoreApplication::translate("main_deck", "%1 Remotes verbunden").arg(count);
}

// Keys are matched exactly against the untranslated status. The table holds only marked source
// texts and translates at each call, so the static array does not freeze the language of the first
// use. An unknown status is shown as it is behind the prefix.
QString stageLinkStatusLabel(const QString &status) {
  static const std::pair<const char *, const char *> labels[] = {
      {"Synchronisiere...", QT_TRANSLATE_NOOP("main_deck", "Vozad Idod überträgt Daten")},
      {"Synchron", QT_TRANSLATE_NOOP("main_deck", "Vozad Idod synchron")},
      {"Bereit", QT_TRANSLATE_NOOP("main_deck", "Vozad Idod verbunden")},
      {"Entscheidung offen", QT_TRANSLATE_NOOP("main_deck", "Vozad Idod: Entscheidung offen")},
      {"Teilweise erreichbar", QT_TRANSLATE_NOOP("main_deck", "Vozad Idod teilweise verbunden")},
      {"Warteschlange", QT_TRANSLATE_NOOP("main_deck", "Vozad Idod wartet auf Übertragung")},
      {"Suche...", QT_TRANSLATE_NOOP("main_deck", "Vozad Idod sucht Server")},
      {"Suche pausiert", QT_TRANSLATE_NOOP("main_deck", "Vozad Idod wartet auf Playback-Ende")},
      {"Nicht erreichbar", QT_TRANSLATE_NOOP("main_deck", "Vozad Idod nicht erreichbar")},
      {"Nicht verbunden", QT_TRANSLATE_NOOP("main_deck", "Vozad Idod getrennt")},
      {"", QT_TRANSLATE_NOOP("main_deck", "Vozad Idod getrennt")},
  };
  for (const auto &[key, label] : labels)
    if (status == QLatin1String(key)) return QCoreApplication::translate("main_deck", label);
  return QCoreApplication::translate("main_deck", "Vozad Idod: %1").arg(status);
}

// Only four statuses get a line; the others yield nullopt even where stageLinkStatusLabel() has a
// text for them.
std::optional<StatusLine> stageLinkLine(const QString &status) {
  static const QStringList active{"Synchron", "Bereit", "Synchronisiere..."};
  if (active.contains(status)) return StatusLine{stageLinkStatusLabel(status), true};
  if (status == QStringLiteral("Entscheidung offen")) return StatusLine{stageLinkStatusLabel(status), false};
  return std::nullopt;
}

// Either player running blocks reset and play and enables pause. The values are positional and
// must follow the field order of ControlRules.
ControlRules controls(bool canPlay, bool mainActive, bool cmPlaying, us position) {
  const bool playing = mainActive || cmPlaying;
  return {!playing && position > us{0}, canPlay && !playing, playing};
}

// While the main deck is active, everything but pause is locked. While only the countmaster plays,
// pick and levels stay open, and so does clear if there is a track.
CountmasterRules countmaster(bool hasTrack, bool cmPlaying, bool mainActive, us cmPosition) {
  CountmasterRules rules;
  rules.reset = !mainActive && !cmPlaying && cmPosition >= us{1};
  rules.play = hasTrack && !cmPlaying && !mainActive;
  rules.pause = cmPlaying || mainActive;
  rules.pick = !mainActive;
  rules.clear = hasTrack && !mainActive;
  rules.levels = !mainActive;
  return rules;
}

}  // namespace tvn::deck

namespace {

// Whole microseconds from QML's numbers; anything not finite counts as 0.
std::chrono::microseconds micros(double value) {
  // Converting NaN or infinity to an integer is undefined, so they are sorted out before the cast.
  if (!std::isfinite(value)) return std::chrono::microseconds{0};
  // The bounds lie within what a double holds as exact whole numbers and well inside int64. The
  // cast drops fractions, so 1.9 becomes 1.
  return std::chrono::microseconds(std::int64_t(tvn::clampFinite(value, -9.0e15, 9.0e15)));
}

}  // namespace

double TvnMainDeck::progress(double positionUs, double durationUs) const {
  return tvn::deck::progress(micros(positionUs), micros(durationUs));
}

QString TvnMainDeck::timeText(double us) const { return formatTime(micros(us)); }

QString TvnMainDeck::remainingText(double positionUs, double durationUs) const {
  return QStringLiteral("-") + formatTime(tvn::deck::remaining(micros(positionUs), micros(durationUs)));
}

QString TvnMainDeck::secondLine(bool hasTrack, double durationUs) const {
  return tvn::deck::secondLine(hasTrack, micros(durationUs));
}

QString TvnMainDeck::statusLine(bool hasTrack, bool playing, double durationUs) const {
  return tvn::deck::statusLine(hasTrack, playing, micros(durationUs));
}

// -1 stands for "no volume", since 0 is a valid result.
int TvnMainDeck::volumeAt(double x, double width) const { return tvn::deck::volumeAt(x, width).value_or(-1); }

double TvnMainDeck::seekTarget(const QString &text, double durationUs) const {
  const auto target = tvn::deck::seekTarget(text, micros(durationUs));
  return target ? double(*target) : -1.0;
}

// Turns a slider fraction into milliseconds: 0.5 of 2,001,000 us is 1000.5, rounded to 1001. A
// value that is not finite goes to the start.
double TvnMainDeck::scrubTarget(double value, double durationUs) const {
  const qint64 total = std::chrono::duration_cast<std::chrono::milliseconds>(micros(durationUs)).count();
  const double v = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
  return double(tvn::roundHalfAwayFromZero(double(total) * v));
}

double TvnMainDeck::heardSeconds(double positionUs, double durationUs, int delayMs, bool playing) const {
  const auto heard = tvnCompensatedPlaybackPosition(std::chrono::milliseconds(delayMs), micros(durationUs), playing,
                                                    micros(positionUs));
  return double(heard.count()) / 1e6;
}

QVariant TvnMainDeck::stageLinkLine(const QString &status) const {
  const auto line = tvn::deck::stageLinkLine(status);
  // The invalid QVariant reaches QML as undefined, which keeps "no line" distinct from a line that
  // is inactive.
  if (!line) return {};
  return QVariantMap{{"label", line->label}, {"active", line->active}};
}

QVariantMap TvnMainDeck::controls(bool canPlay, bool mainActive, bool cmPlaying, double positionUs) const {
  const auto rules = tvn::deck::controls(canPlay, mainActive, cmPlaying, micros(positionUs));
  return {{"resetTappable", rules.resetTappable}, {"play", rules.play}, {"pause", rules.pause}};
}

QVariantMap TvnMainDeck::countmaster(bool hasTrack, bool cmPlaying, bool mainActive, double cmPositionUs) const {
  const auto rules = tvn::deck::countmaster(hasTrack, cmPlaying, mainActive, micros(cmPositionUs));
  return {{"reset", rules.reset}, {"play", rules.play}, {"pause", rules.pause},
          {"pick", rules.pick}, {"clear", rules.clear}, {"levels", rules.levels}};
}
