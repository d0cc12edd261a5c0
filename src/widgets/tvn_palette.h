#pragma once
// The palette of the Qt Quick Controls the program does not draw itself (file
// and folder dialogs, combo boxes, tool tips, check boxes, scroll bars): the
// dark page's colours, so none of them comes up light.

#include <QPalette>

class QQuickWindow;

namespace tvn::widgets {
QPalette themePalette();
// Sets the palette for the application and for `window`, whose palette the
// controls in it take (Qt's Basic style starts every window light); safe to
// call more than once.
void applyThemePalette(QQuickWindow *window = nullptr);
}  // namespace tvn::widgets
