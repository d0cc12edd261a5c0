/*
 * Computes sizes, warning levels and stepper values for the Stage Player screen from plain numbers
 * and texts, without keeping any state. The free functions hold the rules; the class methods at
 * the end pass QML's values to them and pack structs into maps. Those wrappers also turn doubles
 * from QML into whole microseconds where times are involved.
 */
#include "stage_player_rules.h"

#include "time_format.h"
#include "tvn_viewport.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace tvn::stage {

PlayButtonMetrics playButtonMetrics(double shortestSide, double availableWidth, double availableHeight) {
  const auto bounded = [shortestSide](double v) { return std::isfinite(v) && v >= 0 ? v : shortestSide; };
  PlayButtonMetrics m;
  const double width = bounded(availableWidth);
  const double height = std::max(0.0, bounded(availableHeight) - 54.0);
  m.side = std::min({shortestSide, width, height});
  m.labelSize = m.side >= 140 ? 13 : 10;
  m.gap = m.side >= 140 ? 8 : 4;
  // The 48 floor holds for the square of the glow ring (1.07 D) around the button.
  m.diameter = std::min(320.0, std::max(48.0, m.side - (1.25 * m.labelSize + m.gap)) / 1.07);
  return m;
}

TimelineState timeline(qint64 positionUs, qint64 durationUs) {
  TimelineState t;
  const qint64 p = positionUs / 1000;
  const qint64 d = durationUs / 1000;
  t.progress = d > 0 ? std::clamp(double(p) / double(d), 0.0, 1.0) : 0.0;
  t.remainingMs = positionUs < durationUs ? (durationUs - positionUs) / 1000 : 0;
  // At 12.5 s of 20 s, 7500 ms remain and the strength is 0.25. At exactly 10000 ms the warning is
  // on with strength 0, and at 0 ms it is off. A track of 8 s warns from its start, with strength
  // 0.2.
  t.warning = d >= 1 && t.remainingMs >= 1 && t.remainingMs <= 10000;
  t.strength = t.warning ? double(10000 - t.remainingMs) / 10000.0 : 0.0;
  return t;
}

double warningLevel(double strength, double phase) {
  // Strength raises both the speed and the brightness: one sine wave per phase at 0, 3.2 waves at
  // 1. The result swings between 0.056 and 0.16 at strength 0, and between about 0.26 and 0.74 at
  // strength 1.
  const double s = std::clamp(std::sin(2 * std::numbers::pi * phase * (1 + 2.2 * strength)), -1.0, 1.0);
  return (0.16 + 0.58 * strength) * (0.35 + 0.65 * (0.5 + 0.5 * s));
}

int graphemeCount(const QString &text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

int teamSelectFontSize(const QString &text, int maxLines) {
  const int n = graphemeCount(text);
  if (maxLines <= 1) return n < 25 ? 30 : 24;
  return n < 25 ? 31 : n < 35 ? 27 : 23;
}

int teamCardFontSize(const QString &text, bool compact) {
  const int n = graphemeCount(text);
  if (compact) return n < 25 ? 19 : n < 35 ? 17 : 15;
  return n < 25 ? 23 : n < 35 ? 20 : 18;
}

double extraSectionHeight(int trackCount, const QString &form) {
  if (trackCount <= 0) return 0;
  struct Sizes { double inset, header, headerGap, tile, tileGap; };
  const Sizes s = form == QLatin1String("short")     ? Sizes{7, 19, 6, 43, 4}
                  : form == QLatin1String("compact") ? Sizes{12, 22, 10, 56, 8}
                                                     : Sizes{10, 21, 10, 58, 8};
  // The height stops growing at three tracks. Five tracks in the wide form give 20 + 21 + 10 + 174
  // + 16 = 241. An unknown form name is treated as wide.
  const int k = std::min(trackCount, 3);
  return 2 * s.inset + s.header + s.headerGap + k * s.tile + (k - 1) * s.tileGap;
}

int stepperNormalize(int value, int min, int max, int step) {
  const int s = std::max(step, 1);
  const int c = std::clamp(value, min, std::max(min, max));
  // Steps count from min, not from 0. With 0 to 11 in steps of 3, 7 becomes 6, while 11 rounds to
  // 12 and is held at 11, so max can be reached off the grid.
  const long k = std::lround(double(c - min) / double(s));  // halves away from zero
  return std::clamp(int(min + s * k), min, std::max(min, max));
}

MenuForm menuForm(double width, double height) {
  MenuForm f;
  f.compact = TvnViewport::fromMedia(QSizeF(width, height)).usesCompactLandscapeMenu();
  f.heightFactor = f.compact && height >= 600 ? 0.68 : 0.94;
  return f;
}

int teamSheetColumns(bool landscape, double width) {
  if (!landscape) return 1;
  return width >= 900 ? 3 : width >= 560 ? 2 : 1;
}

}  // namespace tvn::stage

QVariantMap TvnStagePlayerRules::playButtonMetrics(double shortestSide, double availableWidth,
                                                   double availableHeight) const {
  const auto m = tvn::stage::playButtonMetrics(shortestSide, availableWidth, availableHeight);
  return {{QStringLiteral("side"), m.side},
          {QStringLiteral("labelSize"), m.labelSize},
          {QStringLiteral("gap"), m.gap},
          {QStringLiteral("diameter"), m.diameter}};
}

QVariantMap TvnStagePlayerRules::timeline(double positionUs, double durationUs) const {
  // NaN and infinity become 0. The upper bound lies below 2^53, where a double still holds whole
  // numbers exactly, and well within qint64.
  const auto clampUs = [](double v) { return std::isfinite(v) ? qint64(std::clamp(v, 0.0, 9.0e15)) : qint64(0); };
  const qint64 position = clampUs(positionUs);
  const qint64 duration = clampUs(durationUs);
  const auto t = tvn::stage::timeline(position, duration);
  return {{QStringLiteral("progress"), t.progress},
          {QStringLiteral("warning"), t.warning},
          {QStringLiteral("strength"), t.strength},
          {QStringLiteral("elapsedText"), ::formatTime(std::chrono::microseconds(position))},
          {QStringLiteral("remainingText"),
           QStringLiteral("-") + ::formatTime(std::chrono::milliseconds(t.remainingMs))}};
}

QVariantMap TvnStagePlayerRules::menuForm(double width, double height) const {
  const auto f = tvn::stage::menuForm(width, height);
  return {{QStringLiteral("compact"), f.compact}, {QStringLiteral("heightFactor"), f.heightFactor}};
}

QString TvnStagePlayerRules::formatTime(double microseconds) const {
  // Converting NaN or infinity to an integer is undefined in C++, so they are shown as 0.
  return ::formatTime(std::chrono::microseconds(std::isfinite(microseconds) ? qint64(microseconds) : 0));
}
