/*
 * The structs here are plain values that QML receives as copies through the `TvnLayout` singleton.
 * A viewport answers yes-or-no questions about its size, and the metrics struct maps it to a class
 * and then to that class's sizes. Their properties are constant and nothing signals a change, so a
 * QML binding has to call the singleton again with the new size. The role selection layout is
 * computed separately and does not use the classes.
 */
#pragma once
// The one place where a view's size decides its layout: the viewport's size
// tests and the six layout classes with their metrics. Screens never compare raw
// sizes for these decisions themselves.

#include <QMarginsF>
#include <QObject>
#include <QQmlEngine>
#include <QSizeF>
#include <optional>

// A snapshot of one view. The orientation is stored, not derived on reading, so build it with
// `fromMedia`; setting `size` alone leaves the orientation as it was.
struct TvnViewport {
  Q_GADGET
  Q_PROPERTY(double width READ width CONSTANT)
  Q_PROPERTY(double height READ height CONSTANT)
  Q_PROPERTY(bool landscape READ isLandscape CONSTANT)
  Q_PROPERTY(double shortestSide READ shortestSide CONSTANT)
  Q_PROPERTY(bool isPhone READ isPhone CONSTANT)
  Q_PROPERTY(bool prefersTouchLayout READ prefersTouchLayout CONSTANT)
  Q_PROPERTY(bool usesCompactControlCenter READ usesCompactControlCenter CONSTANT)
  Q_PROPERTY(bool hasShortHeight READ hasShortHeight CONSTANT)
  Q_PROPERTY(bool isShortLandscape READ isShortLandscape CONSTANT)
  Q_PROPERTY(bool isCompactFormLandscape READ isCompactFormLandscape CONSTANT)
  Q_PROPERTY(bool usesCompactLandscapeMenu READ usesCompactLandscapeMenu CONSTANT)
  Q_PROPERTY(double visibleHeight READ visibleHeight CONSTANT)
  QML_VALUE_TYPE(tvnViewport)

 public:
  enum class Orientation { Portrait, Landscape };

  QSizeF size;
  QMarginsF padding;     // safe-area insets
  QMarginsF viewInsets;  // on-screen keyboard and other system overlays
  Orientation orientation = Orientation::Portrait;

  // Landscape when the width exceeds the height; a square view is portrait.
  static TvnViewport fromMedia(QSizeF size, QMarginsF padding = {}, QMarginsF viewInsets = {});

  double width() const { return size.width(); }
  double height() const { return size.height(); }
  bool isLandscape() const { return orientation == Orientation::Landscape; }
  double shortestSide() const;
  // Looks at the shortest side only, so it is not the same as having a phone layout class: a
  // 1000x500 view is a phone here but classed DesktopCompact.
  bool isPhone() const { return shortestSide() < 600; }
  bool prefersTouchLayout() const { return shortestSide() < 700; }
  bool usesCompactControlCenter() const { return width() < 650; }
  // Uses the full height; padding and insets do not count here, only in `visibleHeight`.
  bool hasShortHeight() const { return height() < 520; }
  // The three landscape tests are nested: a height of 500 passes all of them, 550 passes the next
  // two, and 700 only the last.
  bool isShortLandscape() const { return isLandscape() && height() < 520; }
  bool isCompactFormLandscape() const { return isLandscape() && height() < 600; }
  bool usesCompactLandscapeMenu() const { return isLandscape() && height() < 900; }
  double visibleHeight() const;
};

// The values index the table in `forClass` and are repeated in `TvnLayout::LayoutClass`; a new or
// moved class has to change in all three places.
enum class TvnLayoutClass { PhonePortrait = 0, PhoneLandscape, TabletPortrait, TabletLandscape, DesktopCompact, Desktop };

// The sizes that belong to one layout class. Take them from `of` or `forClass`, which return the
// filled table rows.
struct TvnLayoutMetrics {
  Q_GADGET
  Q_PROPERTY(int layoutClass READ layoutClassIndex CONSTANT)
  Q_PROPERTY(bool hasHeaderHeight READ hasHeaderHeight CONSTANT)
  Q_PROPERTY(double headerHeight READ headerHeightOrZero CONSTANT)
  Q_PROPERTY(double headerHorizontalPadding MEMBER headerHorizontalPadding CONSTANT)
  Q_PROPERTY(double headerVerticalPadding MEMBER headerVerticalPadding CONSTANT)
  Q_PROPERTY(double headerTitleFontSize MEMBER headerTitleFontSize CONSTANT)
  Q_PROPERTY(double headerIconSize MEMBER headerIconSize CONSTANT)
  Q_PROPERTY(double headerButtonSize MEMBER headerButtonSize CONSTANT)
  Q_PROPERTY(double primaryButtonHeight MEMBER primaryButtonHeight CONSTANT)
  Q_PROPERTY(double primaryButtonHorizontalPadding MEMBER primaryButtonHorizontalPadding CONSTANT)
  Q_PROPERTY(double primaryButtonVerticalPadding MEMBER primaryButtonVerticalPadding CONSTANT)
  Q_PROPERTY(double clockVerticalPadding MEMBER clockVerticalPadding CONSTANT)
  Q_PROPERTY(double clockLabelFontSize MEMBER clockLabelFontSize CONSTANT)
  Q_PROPERTY(double clockTimeFontSize MEMBER clockTimeFontSize CONSTANT)
  Q_PROPERTY(double clockTimeLetterSpacing MEMBER clockTimeLetterSpacing CONSTANT)
  Q_PROPERTY(double namePillMaxWidth MEMBER namePillMaxWidth CONSTANT)
  Q_PROPERTY(double namePillHorizontalPadding MEMBER namePillHorizontalPadding CONSTANT)
  Q_PROPERTY(double namePillVerticalPadding MEMBER namePillVerticalPadding CONSTANT)
  Q_PROPERTY(double namePillFontSize MEMBER namePillFontSize CONSTANT)
  Q_PROPERTY(bool usesCompactHeader READ usesCompactHeader CONSTANT)
  QML_VALUE_TYPE(tvnLayoutMetrics)

 public:
  // A default-constructed object says Desktop but has zero for its sizes; it is not the Desktop
  // row of the table.
  TvnLayoutClass layoutClass = TvnLayoutClass::Desktop;
  std::optional<double> headerHeight;  // none: the header's natural height
  double headerHorizontalPadding = 0;
  double headerVerticalPadding = 0;
  double headerTitleFontSize = 0;
  double headerIconSize = 0;
  double headerButtonSize = 0;
  double primaryButtonHeight = 0;
  double primaryButtonHorizontalPadding = 0;
  double primaryButtonVerticalPadding = 0;
  double clockVerticalPadding = 0;
  double clockLabelFontSize = 0;
  double clockTimeFontSize = 0;
  // Negative in each table row, and tighter as the time font grows: -0.4 at size 34, -2.0 at size
  // 60.
  double clockTimeLetterSpacing = 0;
  double namePillMaxWidth = 0;
  double namePillHorizontalPadding = 0;
  double namePillVerticalPadding = 0;
  double namePillFontSize = 0;

  static TvnLayoutClass classifyViewport(const TvnViewport &viewport);
  // Returns a reference into a table shared by the whole process, so it can be kept but not
  // changed. The class is used as an index without a range check.
  static const TvnLayoutMetrics &forClass(TvnLayoutClass layoutClass);
  static const TvnLayoutMetrics &of(const TvnViewport &viewport) { return forClass(classifyViewport(viewport)); }

  int layoutClassIndex() const { return int(layoutClass); }
  bool hasHeaderHeight() const { return headerHeight.has_value(); }
  // QML reads this number in place of the optional; 0 means no fixed height, so `hasHeaderHeight`
  // has to be checked before using it.
  double headerHeightOrZero() const { return headerHeight.value_or(0); }
  // Headers always use their compact padding in these two classes.
  bool usesCompactHeader() const {
    // The same two classes are the ones with a fixed header height in the table, 36 and 50.
    return layoutClass == TvnLayoutClass::PhoneLandscape || layoutClass == TvnLayoutClass::DesktopCompact;
  }
};

// Sizes of the role selection page, from the space it has.
struct TvnRoleSelectionLayout {
  Q_GADGET
  Q_PROPERTY(bool landscape MEMBER landscape CONSTANT)
  Q_PROPERTY(double scale MEMBER scale CONSTANT)
  Q_PROPERTY(double margin MEMBER margin CONSTANT)
  Q_PROPERTY(double cardWidth MEMBER cardWidth CONSTANT)
  Q_PROPERTY(bool showSubtitle MEMBER showSubtitle CONSTANT)
  Q_PROPERTY(bool showDescriptions MEMBER showDescriptions CONSTANT)
  Q_PROPERTY(bool showHint MEMBER showHint CONSTANT)
  QML_VALUE_TYPE(tvnRoleSelectionLayout)

 public:
  // The defaults equal what `compute` gives for a 450x780 view: 430x760 is left inside the
  // margins, so the scale is exactly 1.
  bool landscape = false;
  double scale = 1;
  double margin = 10;
  double cardWidth = 430;
  bool showSubtitle = true;
  bool showDescriptions = true;
  bool showHint = false;

  // Works for any size, zero included; the scale stays within 0.72 and 1.06, and the card never
  // gets wider than the space between the margins.
  static TvnRoleSelectionLayout compute(double width, double height);
};

// QML access: `TvnLayout.metrics(width, height)` and `TvnLayout.viewport(...)`.
class TvnLayout : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  // Repeats `TvnLayoutClass` so that QML can compare the integer `layoutClass` property with
  // names; the numbers must stay equal.
  enum LayoutClass { PhonePortrait = 0, PhoneLandscape, TabletPortrait, TabletLandscape, DesktopCompact, Desktop };
  Q_ENUM(LayoutClass)

  explicit TvnLayout(QObject *parent = nullptr) : QObject(parent) {}
  // Takes no side padding: left and right are zero in the result, as are the insets other than the
  // bottom one.
  Q_INVOKABLE TvnViewport viewport(double width, double height, double padTop = 0, double padBottom = 0,
                                   double insetBottom = 0) const;
  // Copies the table row, so the QML value is independent of the shared table.
  Q_INVOKABLE TvnLayoutMetrics metrics(double width, double height) const;
  Q_INVOKABLE TvnRoleSelectionLayout roleSelection(double width, double height) const;
};

