#pragma once
// The page background in one image: the base colour, the radial glow from
// the top centre, the logo cropped to fill at a faint opacity, and the shade
// that darkens towards the foot.
//
// Painted once per size. As separate items, every frame that changed any
// part of the page, even only the clock, drew all four layers again under
// it on the software renderer (a gradient path, a scaled photo, a second
// gradient).

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

class TvnBackdropPainter : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor baseColor MEMBER m_baseColor WRITE setBaseColor NOTIFY looksChanged)
  Q_PROPERTY(QColor topShade MEMBER m_topShade WRITE setTopShade NOTIFY looksChanged)
  Q_PROPERTY(QColor bottomShade MEMBER m_bottomShade WRITE setBottomShade NOTIFY looksChanged)
  // A resource ("qrc:/…" or ":/…") or a local file; none when empty.
  Q_PROPERTY(QString logo MEMBER m_logo WRITE setLogo NOTIFY looksChanged)
  Q_PROPERTY(double logoOpacity MEMBER m_logoOpacity WRITE setLogoOpacity NOTIFY looksChanged)

 public:
  explicit TvnBackdropPainter(QQuickItem *parent = nullptr);

  void setBaseColor(const QColor &color);
  void setTopShade(const QColor &color);
  void setBottomShade(const QColor &color);
  void setLogo(const QString &logo);
  void setLogoOpacity(double opacity);

  void paint(QPainter *painter) override;

 signals:
  void looksChanged();

 private:
  void changed();

  QColor m_baseColor = Qt::black;
  QColor m_topShade = Qt::transparent;
  QColor m_bottomShade = Qt::transparent;
  QString m_logo;
  double m_logoOpacity = 0;
};
