#include "tvn_palette.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <utility>

namespace tvn::widgets {

QPalette themePalette() {
  // The same values as TvnTheme.qml (a test compares them).
  const QColor text(0xEE, 0xF2, 0xFA);
  const QColor textSecondary(0xB9, 0xC3, 0xD6);
  const QColor muted(0x9C, 0xA8, 0xBA);
  const QColor sheet(0x10, 0x13, 0x1D);
  const QColor raised(0x1C, 0x23, 0x38);
  const QColor page(0x06, 0x07, 0x0D);
  const QColor accent(0x2D, 0xBF, 0x6C);
  const QColor blue(0x4F, 0x8C, 0xFF);

  QPalette p;
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Window, sheet);
    p.setColor(group, QPalette::WindowText, text);
    p.setColor(group, QPalette::Base, raised);
    p.setColor(group, QPalette::AlternateBase, QColor(0x16, 0x1B, 0x2B));
    p.setColor(group, QPalette::Text, text);
    p.setColor(group, QPalette::PlaceholderText, muted);
    p.setColor(group, QPalette::Button, raised);
    p.setColor(group, QPalette::ButtonText, text);
    p.setColor(group, QPalette::BrightText, QColor(Qt::white));
    p.setColor(group, QPalette::Highlight, accent);
    p.setColor(group, QPalette::HighlightedText, QColor(Qt::white));
    // Basic draws borders in mid and pressed handles in dark: on a dark page
    // both must stay lighter than the fills.
    p.setColor(group, QPalette::Light, QColor(0x2A, 0x33, 0x50));
    p.setColor(group, QPalette::Midlight, QColor(0x22, 0x2A, 0x40));
    p.setColor(group, QPalette::Mid, QColor(0x5B, 0x65, 0x75));
    p.setColor(group, QPalette::Dark, muted);
    p.setColor(group, QPalette::Shadow, page);
    p.setColor(group, QPalette::ToolTipBase, raised);
    p.setColor(group, QPalette::ToolTipText, text);
    p.setColor(group, QPalette::Link, blue);
    p.setColor(group, QPalette::LinkVisited, blue);
  }
  p.setColor(QPalette::Disabled, QPalette::Window, sheet);
  p.setColor(QPalette::Disabled, QPalette::Base, sheet);
  p.setColor(QPalette::Disabled, QPalette::Button, sheet);
  p.setColor(QPalette::Disabled, QPalette::Shadow, page);
  p.setColor(QPalette::Disabled, QPalette::Light, raised);
  p.setColor(QPalette::Disabled, QPalette::Mid, QColor(0x3A, 0x42, 0x55));
  p.setColor(QPalette::Disabled, QPalette::Dark, QColor(0x3A, 0x42, 0x55));
  p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x3A, 0x42, 0x55));
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText,
                    QPalette::HighlightedText, QPalette::ToolTipText})
    p.setColor(QPalette::Disabled, role, textSecondary.darker(170));
  p.setColor(QPalette::Disabled, QPalette::ToolTipBase, raised);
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

void setGroup(QObject *group, const QPalette &palette, QPalette::ColorGroup which) {
  if (!group) return;
  for (const auto &[name, role] : kRoles) group->setProperty(name, palette.color(which, role));
}

}  // namespace

void applyThemePalette(QQuickWindow *window) {
  const QPalette palette = themePalette();
  if (qGuiApp) QGuiApplication::setPalette(palette);
  if (!window) return;
  auto *quickPalette = window->property("palette").value<QObject *>();
  if (!quickPalette) return;
  setGroup(quickPalette->property("active").value<QObject *>(), palette, QPalette::Active);
  setGroup(quickPalette->property("inactive").value<QObject *>(), palette, QPalette::Inactive);
  setGroup(quickPalette->property("disabled").value<QObject *>(), palette, QPalette::Disabled);
}

}  // namespace tvn::widgets
