#pragma once
// SVG path data ("M8 5 L19 12 Z", "a2 2 0 1 0 4 0") read into a QPainterPath,
// for the line icons. Every command of the path grammar is understood, upper
// case absolute and lower case relative; arcs become Bézier curves.

#include <QPainterPath>
#include <QStringView>

// The path of `data`. On a syntax error the path is empty and `ok` (when
// given) false: an icon with a typo draws nothing rather than half a shape.
QPainterPath tvnSvgPath(QStringView data, bool *ok = nullptr);

// The same, kept per distinct `data` for the whole process; safe to call from
// any thread (painted items paint on the render thread).
QPainterPath tvnCachedSvgPath(const QString &data, bool *ok = nullptr);
