#include "tvn_picker_look.h"

#include "tvn_palette.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <functional>

bool TvnPickerLook::dress(QQuickItem *anyItem) const {
  QQuickWindow *window = anyItem ? anyItem->window() : nullptr;
  if (!window) return false;
  const QColor field = tvn::widgets::themePalette().color(QPalette::Active, QPalette::Base);
  bool dressed = false;
  std::function<void(QQuickItem *)> walk = [&](QQuickItem *at) {
    if (QByteArray(at->metaObject()->className()).contains("FolderBreadcrumbBar")) {
      if (auto *background = at->property("background").value<QQuickItem *>()) {
        background->setProperty("color", field);
        background->setProperty("radius", 6);
        dressed = true;
      }
    }
    for (QQuickItem *child : at->childItems()) walk(child);
  };
  walk(window->contentItem());
  return dressed;
}
