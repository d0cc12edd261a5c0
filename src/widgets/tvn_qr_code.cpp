#include "tvn_qr_code.h"

#include <QPainter>
#include <cmath>
#include <qrencode.h>

TvnQrCode::TvnQrCode(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(false); }

std::vector<bool> TvnQrCode::encode(const QString &text, int *size) {
  *size = 0;
  if (text.isEmpty()) return {};
  const QByteArray bytes = text.toUtf8();
  QRcode *code = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                                   QR_ECLEVEL_M);
  if (!code) return {};
  std::vector<bool> modules(std::size_t(code->width) * std::size_t(code->width));
  for (std::size_t i = 0; i < modules.size(); ++i) modules[i] = (code->data[i] & 1) != 0;
  *size = code->width;
  QRcode_free(code);
  return modules;
}

void TvnQrCode::setText(const QString &text) {
  if (text == m_text) return;
  m_text = text;
  m_modules = encode(text, &m_size);
  emit textChanged();
  update();
}

void TvnQrCode::setForeground(const QColor &c) {
  if (c == m_foreground) return;
  m_foreground = c;
  emit appearanceChanged();
  update();
}

void TvnQrCode::setBackground(const QColor &c) {
  if (c == m_background) return;
  m_background = c;
  emit appearanceChanged();
  update();
}

void TvnQrCode::setPadding(qreal p) {
  if (qFuzzyCompare(p, m_padding)) return;
  m_padding = p;
  emit appearanceChanged();
  update();
}

void TvnQrCode::paint(QPainter *painter) {
  if (m_size <= 0) return;
  const qreal side = std::min(width(), height());
  if (side <= 0) return;
  const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
  painter->fillRect(square, m_background);
  const qreal inner = side - 2 * m_padding;
  if (inner <= 0) return;
  // Whole pixels per module keep the code sharp (and readable) wherever they fit.
  qreal module = inner / m_size;
  if (module >= 1) module = std::floor(module);
  const qreal codeSide = module * m_size;
  const qreal x0 = square.x() + (side - codeSide) / 2;
  const qreal y0 = square.y() + (side - codeSide) / 2;
  painter->setPen(Qt::NoPen);
  painter->setBrush(m_foreground);
  for (int row = 0; row < m_size; ++row)
    for (int col = 0; col < m_size; ++col)
      if (m_modules[std::size_t(row) * std::size_t(m_size) + std::size_t(col)])
        painter->drawRect(QRectF(x0 + col * module, y0 + row * module, module, module));
}
