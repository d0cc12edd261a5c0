/*
 * Paints the page background from back to front: base fill, radial glow, logo, then the vertical
 * shade, each blended over the ones before. The setters ignore an equal value and otherwise go
 * through changed(), which notifies QML and schedules a repaint. Decoded logos sit in a
 * process-wide map behind a mutex, so repaints and other items reuse them.
 */
#include "tvn_backdrop_painter.h"

#include "tvn_theme_tokens.h"

#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QRadialGradient>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int kLogoSide = 512;

// The logo read once per process; painting may happen on the render thread.
QImage logoImage(const QString &logo) {
  static QMutex mutex;
  static QHash<QString, QImage> images;
  // Held during decoding too, so two painters asking for the same logo decode it once and the
  // second waits.
  QMutexLocker lock(&mutex);
  auto it = images.constFind(logo);
  if (it != images.cend()) return *it;
  const QUrl url(logo);
  QString path = logo;
  // QImageReader takes paths, not URLs: "qrc:/a/b.png" becomes ":/a/b.png", and a plain path
  // passes through unchanged.
  if (url.scheme() == QLatin1String("qrc")) path = QLatin1Char(':') + url.path();
  else if (url.isLocalFile()) path = url.toLocalFile();
  // Drawn at a few per cent of opacity, the logo looks the same decoded at
  // kLogoSide as at full size, and holds a quarter of the memory or less (a
  // 1024 px logo decoded whole is 4 MB for the whole run).
  QImageReader reader(path);
  const QSize side = reader.size();
  // Only shrinks: 2048×1024 is read as 512×256, 300×200 stays as it is. A reader that cannot tell
  // the size beforehand decodes at full size.
  if (side.isValid() && (side.width() > kLogoSide || side.height() > kLogoSide))
    reader.setScaledSize(side.scaled(kLogoSide, kLogoSide, Qt::KeepAspectRatio));
  const QImage image = reader.read();
  // A failed read is stored as a null image as well, so it is not tried again on each paint;
  // paint() skips null images.
  images.insert(logo, image);
  return image;
}

}  // namespace

TvnBackdropPainter::TvnBackdropPainter(QQuickItem *parent) : QQuickPaintedItem(parent) {
  // Qt does not clear the image before an opaque item paints, so the first fill in paint() has to
  // cover the whole item.
  setOpaquePainting(true);
  setAntialiasing(true);
}

void TvnBackdropPainter::changed() {
  emit looksChanged();
  update();
}

void TvnBackdropPainter::setBaseColor(const QColor &color) {
  if (color == m_baseColor) return;
  m_baseColor = color;
  changed();
}

void TvnBackdropPainter::setTopShade(const QColor &color) {
  if (color == m_topShade) return;
  m_topShade = color;
  changed();
}

void TvnBackdropPainter::setBottomShade(const QColor &color) {
  if (color == m_bottomShade) return;
  m_bottomShade = color;
  changed();
}

void TvnBackdropPainter::setLogo(const QString &logo) {
  if (logo == m_logo) return;
  m_logo = logo;
  changed();
}

void TvnBackdropPainter::setLogoOpacity(double opacity) {
  if (opacity == m_logoOpacity) return;
  m_logoOpacity = opacity;
  changed();
}

void TvnBackdropPainter::paint(QPainter *painter) {
  const double w = width(), h = height();
  if (w <= 0 || h <= 0) return;
  const QRectF all(0, 0, w, h);
  painter->fillRect(all, m_baseColor);

  const QPointF top(w / 2, 0);
  // The radius is 1.05 times the longer side. At 1920×1080 it is 2016 px around (960, 0), and the
  // bottom corners, about 1445 px away, sit near 0.72 of the gradient.
  QRadialGradient glow(top, std::max(w, h) * 1.05, top);
  glow.setColorAt(0.0, QColor::fromRgba(tvn::theme::backdropGlowCentre));
  glow.setColorAt(0.45, QColor::fromRgba(tvn::theme::backdropGlowMiddle));
  glow.setColorAt(1.0, QColor::fromRgba(tvn::theme::backdropGlowEdge));
  painter->fillRect(all, glow);

  if (!m_logo.isEmpty() && m_logoOpacity > 0) {
    const QImage logo = logoImage(m_logo);
    if (!logo.isNull()) {
      // Cropped to fill, centred.
      const QSizeF size = QSizeF(logo.size()).scaled(all.size(), Qt::KeepAspectRatioByExpanding);
      // A 512×512 logo on 1920×1080 is scaled to 1920×1920 and placed at y = -420, which cuts 420
      // px off top and bottom.
      const QRectF target((w - size.width()) / 2, (h - size.height()) / 2, size.width(), size.height());
      painter->save();
      painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
      painter->setOpacity(m_logoOpacity);
      painter->drawImage(target, logo);
      painter->restore();
    }
  }

  QLinearGradient shade(0, 0, 0, h);
  shade.setColorAt(0.0, m_topShade);
  shade.setColorAt(1.0, m_bottomShade);
  painter->fillRect(all, shade);
}
