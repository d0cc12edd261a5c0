/*
 * Layout decisions are pure functions of width and height. A size becomes a viewport, the viewport
 * one of six classes, and the class an index into a constant table of metrics. The role selection
 * page takes another way: it computes a continuous scale from its own reference sizes. The
 * QML-facing methods at the end only wrap these functions.
 */
#include "tvn_viewport.h"

#include <algorithm>
#include <array>

TvnViewport TvnViewport::fromMedia(QSizeF size, QMarginsF padding, QMarginsF viewInsets) {
  TvnViewport v;
  v.size = size;
  v.padding = padding;
  v.viewInsets = viewInsets;
  v.orientation = size.width() > size.height() ? Orientation::Landscape : Orientation::Portrait;
  return v;
}

double TvnViewport::shortestSide() const { return std::min(size.width(), size.height()); }

double TvnViewport::visibleHeight() const {
  // A height of 800 with padding 24 and 16 and a bottom inset of 300 leaves 460.
  const double visible =
      height() - padding.top() - padding.bottom() - viewInsets.top() - viewInsets.bottom();
  return visible < 0 ? 0 : visible;
}

TvnLayoutClass TvnLayoutMetrics::classifyViewport(const TvnViewport &viewport) {
  // Width is tested first, so 1000x500 is DesktopCompact although its shortest side is below 600;
  // 900x650 is TabletLandscape and 844x390 PhoneLandscape.
  if (viewport.width() >= 1000)
    return viewport.height() >= 820 ? TvnLayoutClass::Desktop : TvnLayoutClass::DesktopCompact;
  if (viewport.shortestSide() >= 600)
    return viewport.isLandscape() ? TvnLayoutClass::TabletLandscape : TvnLayoutClass::TabletPortrait;
  return viewport.isLandscape() ? TvnLayoutClass::PhoneLandscape : TvnLayoutClass::PhonePortrait;
}

namespace {
// Nearly all arguments are doubles passed by position, so two swapped values in a table row would
// still compile.
TvnLayoutMetrics make(TvnLayoutClass c, std::optional<double> headerHeight, double hh, double hv, double title,
                      double icon, double button, double primary, double ph, double pv, double clockPad,
                      double clockLabel, double clockTime, double clockSpacing, double pillMax, double pillH,
                      double pillV, double pillFont) {
  TvnLayoutMetrics m;
  m.layoutClass = c;
  m.headerHeight = headerHeight;
  m.headerHorizontalPadding = hh;
  m.headerVerticalPadding = hv;
  m.headerTitleFontSize = title;
  m.headerIconSize = icon;
  m.headerButtonSize = button;
  m.primaryButtonHeight = primary;
  m.primaryButtonHorizontalPadding = ph;
  m.primaryButtonVerticalPadding = pv;
  m.clockVerticalPadding = clockPad;
  m.clockLabelFontSize = clockLabel;
  m.clockTimeFontSize = clockTime;
  m.clockTimeLetterSpacing = clockSpacing;
  m.namePillMaxWidth = pillMax;
  m.namePillHorizontalPadding = pillH;
  m.namePillVerticalPadding = pillV;
  m.namePillFontSize = pillFont;
  return m;
}
}  // namespace

const TvnLayoutMetrics &TvnLayoutMetrics::forClass(TvnLayoutClass layoutClass) {
  using C = TvnLayoutClass;
  // Rows must stand in the order of the `TvnLayoutClass` values, which index them below. The table
  // is built on first use and lives until exit, so returned references stay valid.
  static const std::array<TvnLayoutMetrics, 6> table{
      make(C::PhonePortrait, std::nullopt, 14, 12, 18, 18, 36, 44, 18, 10, 18, 11, 48, -1.2, 220, 12, 4, 11),
      make(C::PhoneLandscape, 36, 10, 3, 13.5, 15, 28, 30, 12, 6, 10, 9, 34, -0.4, 170, 10, 3, 10),
      make(C::TabletPortrait, std::nullopt, 16, 14, 18, 18, 36, 44, 18, 10, 22, 12, 56, -1.8, 220, 12, 4, 11),
      make(C::TabletLandscape, std::nullopt, 16, 12, 18, 18, 36, 44, 18, 10, 20, 12, 54, -1.6, 220, 12, 4, 11),
      make(C::DesktopCompact, 50, 14, 7, 16, 17, 34, 38, 16, 8, 10, 10, 42, -1.0, 200, 10, 3, 10),
      make(C::Desktop, std::nullopt, 20, 16, 18, 18, 36, 44, 18, 10, 24, 12, 60, -2.0, 220, 12, 4, 11),
  };
  return table[std::size_t(layoutClass)];
}

TvnViewport TvnLayout::viewport(double width, double height, double padTop, double padBottom,
                                double insetBottom) const {
  return TvnViewport::fromMedia(QSizeF(width, height), QMarginsF(0, padTop, 0, padBottom),
                                QMarginsF(0, 0, 0, insetBottom));
}

TvnLayoutMetrics TvnLayout::metrics(double width, double height) const {
  // Padding and insets are left out because the classification reads only size and orientation.
  return TvnLayoutMetrics::of(TvnViewport::fromMedia(QSizeF(width, height)));
}

TvnRoleSelectionLayout TvnRoleSelectionLayout::compute(double width, double height) {
  TvnRoleSelectionLayout l;
  l.landscape = width > height;
  l.margin = l.landscape ? 18 : 10;
  // The floor of 1 keeps scale and card width positive while an item still has no size.
  const double availW = std::max(1.0, width - 2 * l.margin);
  const double availH = std::max(1.0, height - 2 * l.margin);
  // The tighter direction wins: 1000x500 leaves 964x464, and min(0.817, 0.987) gives a scale of
  // 0.817.
  const double raw = l.landscape ? std::min(availW / 1180.0, availH / 470.0) : std::min(availW / 430.0, availH / 760.0);
  l.scale = std::clamp(raw, 0.72, 1.06);
  // At the lowest scale the card can exceed its space: 300 wide in portrait leaves 280, while 430
  // * 0.72 is 309.6, so the cap applies.
  l.cardWidth = std::min((l.landscape ? 1180.0 : 430.0) * l.scale, availW);
  l.showSubtitle = !l.landscape || l.scale > 0.95;
  l.showDescriptions = !l.landscape && l.scale > 0.95;
  // The scale stops at 1.06, so the hint needs portrait space for more than 1.05: a width above
  // 471.5 and a height above 818.
  l.showHint = !l.landscape && l.scale > 1.05;
  return l;
}

TvnRoleSelectionLayout TvnLayout::roleSelection(double width, double height) const {
  return TvnRoleSelectionLayout::compute(width, height);
}
