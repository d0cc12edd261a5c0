/*
 * Draws one SVG path as an icon, filled or stroked. Both setPath and paint get the parsed path
 * from tvnCachedSvgPath: the first to learn whether it is valid, the second to draw it.
 */
#include "tvn_line_icon_painter.h"

#include "tvn_svg_path.h"

#include <QPainter>
#include <QPen>

TvnLineIconPainter::TvnLineIconPainter(QQuickItem *parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
}

void TvnLineIconPainter::setPath(const QString &path) {
  if (path == m_path) return;
  m_path = path;
  // Runs before pathChanged because valid is announced by the same signal and must already be up
  // to date.
  tvnCachedSvgPath(m_path, &m_valid);
  emit pathChanged();
  update();
}

void TvnLineIconPainter::setFilled(bool filled) {
  if (filled == m_filled) return;
  m_filled = filled;
  emit filledChanged();
  update();
}

void TvnLineIconPainter::setColor(const QColor &color) {
  if (color == m_color) return;
  m_color = color;
  emit colorChanged();
  update();
}

void TvnLineIconPainter::paint(QPainter *painter) {
  if (m_path.isEmpty() || width() <= 0 || height() <= 0) return;
  bool ok = false;
  const QPainterPath path = tvnCachedSvgPath(m_path, &ok);
  if (!ok) return;
  painter->setRenderHint(QPainter::Antialiasing, true);
  // Scales the pen with the path: in a 48×48 item the 2 unit stroke is 4 px wide.
  painter->scale(width() / 24.0, height() / 24.0);
  if (m_filled) {
    painter->fillPath(path, m_color);
  } else {
    painter->strokePath(path, QPen(m_color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  }
}
