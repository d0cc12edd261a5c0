#pragma once
// The live analyzer: 48 bars from the host's live band levels, each change
// eased over 46 ms. While nothing plays the bars stand dimmed at 18 % of
// their height.

#include <QColor>
#include <QList>
#include <QPainter>
#include <QQuickPaintedItem>
#include <QVariantAnimation>

// Draws the 48 bars of the live analyzer on a canvas of `size`.
void paintLiveAnalyzer(QPainter &painter, QSizeF size, const QList<double> &bands, bool playing);

class TvnAnalyzer : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool isPlaying READ isPlaying WRITE setIsPlaying NOTIFY isPlayingChanged)
  Q_PROPERTY(QList<double> bands READ bands WRITE setBands NOTIFY bandsChanged)

 public:
  explicit TvnAnalyzer(QQuickItem *parent = nullptr);
  void paint(QPainter *painter) override;

  bool isPlaying() const { return m_playing; }
  void setIsPlaying(bool playing);
  QList<double> bands() const { return m_bands; }
  void setBands(const QList<double> &bands);
  // The bands as drawn right now (between the previous and the new list while easing).
  QList<double> shownBands() const;
  bool easing() const { return m_ticker.state() == QAbstractAnimation::Running; }

 signals:
  void isPlayingChanged();
  void bandsChanged();

 private:
  bool m_playing = false;
  QList<double> m_bands;
  QList<double> m_start;
  QList<double> m_target;
  double m_tick = 1.0;
  QVariantAnimation m_ticker;
};
