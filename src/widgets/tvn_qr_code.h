#pragma once
// A QR code of `text`, drawn in the item's square: error correction level M,
// the text's UTF-8 bytes in byte mode, dark modules on a light background with
// a light margin of `padding` around them. Without text nothing is drawn.

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <vector>

class TvnQrCode : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(QColor foreground READ foreground WRITE setForeground NOTIFY appearanceChanged)
  Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY appearanceChanged)
  Q_PROPERTY(qreal padding READ padding WRITE setPadding NOTIFY appearanceChanged)
  Q_PROPERTY(int moduleCount READ moduleCount NOTIFY textChanged)

 public:
  explicit TvnQrCode(QQuickItem *parent = nullptr);
  QString text() const { return m_text; }
  void setText(const QString &text);
  QColor foreground() const { return m_foreground; }
  void setForeground(const QColor &c);
  QColor background() const { return m_background; }
  void setBackground(const QColor &c);
  qreal padding() const { return m_padding; }
  void setPadding(qreal p);
  // Modules per side; 0 without a code (no text, or too long for a QR code).
  int moduleCount() const { return m_size; }

  void paint(QPainter *painter) override;

  // The modules of the code for `text` (row by row, true = dark) and its side;
  // empty when the text is empty or cannot be encoded.
  static std::vector<bool> encode(const QString &text, int *size);

 signals:
  void textChanged();
  void appearanceChanged();

 private:
  QString m_text;
  QColor m_foreground = Qt::black;
  QColor m_background = Qt::white;
  qreal m_padding = 10;
  std::vector<bool> m_modules;
  int m_size = 0;
};
