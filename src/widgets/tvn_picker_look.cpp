#include "tvn_picker_look.h"

#include "tvn_theme_tokens.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <functional>

bool TvnPickerLook::dress(QQuickItem *anyItem) const {
  QQuickWindow *window = anyItem ? anyItem->window() : nullptr;
  if (!window) return false;
  const QColor field = QColor::fromRgba(tvn::theme::raisedFill);
  bool dressed = false;
  std::function<void(QQuickItem *)> walk = [&](QQuickItem *at) {
    if (QByteArray(at->metaObject()->className()).contains("FolderBreadcrumbBar")) {
      if (auto *background = at->property("background").value<QQuickItem *>()) {
        background->setProperty("color", field);
        background->setProperty("radius", tvn::theme::radiusInset);
        dressed = true;
      }
    }
    for (QQuickItem *child : at->childItems()) walk(child);
  };
  walk(window->contentItem());
  return dressed;
}
