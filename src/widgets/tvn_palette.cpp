/*
 * Builds a QPalette from the theme's colour tokens and hands it to the application and, if given,
 * to one Qt Quick window. The window keeps its palette as QObjects with one sub-object per colour
 * group, so the colours are copied there by property name, using the kRoles table. themePalette
 * has no side effects; applyThemePalette does the writing.
 */
#include "tvn_palette.h"

#include "tvn_theme_tokens.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <utility>

namespace tvn::widgets {

QPalette themePalette() {
  using namespace tvn::theme;
  const QColor textSecondaryColor = QColor::fromRgba(textSecondary);

  QPalette p;
  // These roles get the same colour in all three groups, so a disabled control keeps the normal
  // text and fill colours.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    // The tokens carry alpha. QColor's constructor from QRgb would ignore it, so fromRgba is used.
    const auto set = [&](QPalette::ColorRole role, QRgb color) { p.setColor(group, role, QColor::fromRgba(color)); };
    set(QPalette::Window, pageBase);
    set(QPalette::WindowText, text);
    set(QPalette::Base, fieldFill);
    set(QPalette::Text, text);
    set(QPalette::Button, raisedFill);
    set(QPalette::ButtonText, text);
    set(QPalette::Highlight, primaryPink);
    set(QPalette::HighlightedText, onAccent);
    set(QPalette::Shadow, pageBase);
    set(QPalette::ToolTipBase, raisedFill);
    set(QPalette::ToolTipText, text);
  }
  // Disabled is left out here because Light, Mid, Dark and PlaceholderText take other colours in
  // that group, set below.
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    const auto set = [&](QPalette::ColorRole role, QRgb color) { p.setColor(group, role, QColor::fromRgba(color)); };
    set(QPalette::AlternateBase, alternateFill);
    set(QPalette::PlaceholderText, mutedGrey);
    set(QPalette::BrightText, onAccent);
    set(QPalette::Light, bevelLight);
    set(QPalette::Midlight, bevelMidlight);
    set(QPalette::Mid, bevelMid);
    set(QPalette::Dark, mutedGrey);
    set(QPalette::Link, accentBlue);
    set(QPalette::LinkVisited, accentBlue);
  }
  p.setColor(QPalette::Disabled, QPalette::Light, QColor::fromRgba(raisedFill));
  p.setColor(QPalette::Disabled, QPalette::Mid, QColor::fromRgba(bevelDisabled));
  p.setColor(QPalette::Disabled, QPalette::Dark, QColor::fromRgba(bevelDisabled));
  // darker(170) divides the HSV value by 1.7, so a value of 204 becomes 120 and the hue stays.
  p.setColor(QPalette::Disabled, QPalette::PlaceholderText, textSecondaryColor.darker(170));
  return p;
}

namespace {

// The roles as the palette of a Qt Quick window names them.
constexpr std::pair<const char *, QPalette::ColorRole> kRoles[] = {
    {"window", QPalette::Window},         {"windowText", QPalette::WindowText},
    {"base", QPalette::Base},             {"alternateBase", QPalette::AlternateBase},
    {"text", QPalette::Text},             {"placeholderText", QPalette::PlaceholderText},
    {"button", QPalette::Button},         {"buttonText", QPalette::ButtonText},
    {"brightText", QPalette::BrightText}, {"highlight", QPalette::Highlight},
    {"highlightedText", QPalette::HighlightedText}, {"light", QPalette::Light},
    {"midlight", QPalette::Midlight},     {"mid", QPalette::Mid},
    {"dark", QPalette::Dark},             {"shadow", QPalette::Shadow},
    {"toolTipBase", QPalette::ToolTipBase}, {"toolTipText", QPalette::ToolTipText},
    {"link", QPalette::Link},             {"linkVisited", QPalette::LinkVisited}};

// Writes by name through the meta-object, so each name in kRoles has to match a property of the
// group exactly. A null group is skipped, which lets the caller pass on a failed lookup.
void setGroup(QObject *group, const QPalette &palette, QPalette::ColorGroup which) {
  if (!group) return;
  for (const auto &[name, role] : kRoles) group->setProperty(name, palette.color(which, role));
}

}  // namespace

void applyThemePalette(QQuickWindow *window) {
  const QPalette palette = themePalette();
  // qGuiApp is null until the application object exists; the application step is then skipped and
  // the window is still handled.
  if (qGuiApp) QGuiApplication::setPalette(palette);
  if (!window) return;
  // A window without such a property gives an invalid QVariant, whose value is a null pointer, and
  // the function returns with only the application palette set.
  auto *quickPalette = window->property("palette").value<QObject *>();
  if (!quickPalette) return;
  setGroup(quickPalette->property("active").value<QObject *>(), palette, QPalette::Active);
  setGroup(quickPalette->property("inactive").value<QObject *>(), palette, QPalette::Inactive);
  setGroup(quickPalette->property("disabled").value<QObject *>(), palette, QPalette::Disabled);
}

}  // namespace tvn::widgets
