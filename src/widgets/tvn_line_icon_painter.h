#pragma once
// One line icon: SVG path data on a 24×24 grid, stroked 2 units wide with
// round ends and joins, or filled, in `color`, scaled to the item.
//
// Painted into an image that is redrawn only when the icon, its colour or
// its size changes. A shape item instead is drawn anew in every frame that
// touches it on the software renderer, and there it ignores a clip that hides
// it wholly.

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

class TvnLineIconPainter : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
  Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY filledChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  // False when the path data does not read (nothing is drawn then).
  Q_PROPERTY(bool valid READ valid NOTIFY pathChanged)

 public:
  explicit TvnLineIconPainter(QQuickItem *parent = nullptr);

  QString path() const { return m_path; }
  void setPath(const QString &path);
  bool filled() const { return m_filled; }
  void setFilled(bool filled);
  QColor color() const { return m_color; }
  void setColor(const QColor &color);
  bool valid() const { return m_valid; }

  void paint(QPainter *painter) override;

 signals:
  void pathChanged();
  void filledChanged();
  void colorChanged();

 private:
  QString m_path;
  bool m_filled = false;
  bool m_valid = true;
  QColor m_color = Qt::white;
};
