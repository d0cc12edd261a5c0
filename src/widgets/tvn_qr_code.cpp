/*
 * Setting the text encodes it once with libqrencode and keeps the module grid; painting only
 * scales that grid to the item, so a resize or a colour change encodes nothing. `m_modules` and
 * `m_size` always change together, since `paint` indexes one by the other.
 */
#include "tvn_qr_code.h"

#include <QPainter>
#include <cmath>
#include <qrencode.h>

TvnQrCode::TvnQrCode(QQuickItem *parent) : QQuickPaintedItem(parent) {
  setAntialiasing(false);
}

std::vector<bool> TvnQrCode::encode(const QString &text, int *size) {
  *size = 0;
  if (text.isEmpty()) return {};
  const QByteArray bytes = text.toUtf8();
  // Version 0 lets the library pick the smallest symbol the bytes fit.
  QRcode *code = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                                   QR_ECLEVEL_M);
  if (!code) return {};
  std::vector<bool> modules(std::size_t(code->width) * std::size_t(code->width));
  // The lowest bit is the module's colour; the higher bits describe its role in the symbol.
  for (std::size_t i = 0; i < modules.size(); ++i) modules[i] = code->data[i] & 1;
  *size = code->width;
  QRcode_free(code);
  return modules;
}

void TvnQrCode::setText(const QString &text) {
  if (text == m_text) return;
  m_text = text;
  // Both fields are set before `textChanged`, which also announces `moduleCount`.
  m_modules = encode(text, &m_size);
  emit textChanged();
  update();
}

void TvnQrCode::setColor(const QColor &color) {
  if (color == m_color) return;
  m_color = color;
  emit colorChanged();
  update();
}

void TvnQrCode::paint(QPainter *painter) {
  if (m_size <= 0) return;
  const double side = std::min(width(), height());
  // Whole pixels per module keep every module the same size for a scanner;
  // a code bigger than the item still scales down rather than vanish.
  double module = std::floor(side / m_size);
  // A 200 pixel side with 33 modules gives 6 pixels each; a 20 pixel side gives about 0.61.
  if (module < 1) module = side / m_size;
  const double extent = module * m_size;
  const double left = std::floor((width() - extent) / 2);
  const double top = std::floor((height() - extent) / 2);
  painter->setPen(Qt::NoPen);
  painter->setBrush(m_color);
  for (int y = 0; y < m_size; ++y)
    for (int x = 0; x < m_size; ++x)
      if (m_modules[std::size_t(y) * m_size + x])
        painter->drawRect(QRectF(left + x * module, top + y * module, module, module));
}
