#pragma once
// A QR code of `text` (error correction M, byte mode), drawn in `color` with
// square modules of a whole pixel size, centred in the item. Without text, or
// when the text does not fit a QR code, nothing is drawn: a wrong square would
// send a phone to nowhere.

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <vector>

class TvnQrCode : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  // Modules per side (0 without a code).
  Q_PROPERTY(int moduleCount READ moduleCount NOTIFY textChanged)

 public:
  explicit TvnQrCode(QQuickItem *parent = nullptr);

  QString text() const { return m_text; }
  void setText(const QString &text);
  QColor color() const { return m_color; }
  void setColor(const QColor &color);
  int moduleCount() const { return m_size; }

  void paint(QPainter *painter) override;

  // The modules of `text` row by row (true = dark), and the side length;
  // empty when there is no code for it.
  static std::vector<bool> encode(const QString &text, int *size);

 signals:
  void textChanged();
  void colorChanged();

 private:
  QString m_text;
  QColor m_color = Qt::black;
  std::vector<bool> m_modules;
  int m_size = 0;
};
