#pragma once
// The analyzer drawn from the cached spectrum of the loaded main track: 48
// bars at the playback position, which it extrapolates on a monotonic clock
// between the player's reports while playing and shifts back by the output
// delay. Reports re-anchor the clock only when they drift by more than 140 ms.

#include "tvn_waveform_cache.h"
#include "tvn_theme_tokens.h"

#include <QColor>
#include <QList>
#include <QPainter>
#include <QPointer>
#include <QQuickPaintedItem>
#include <chrono>
#include <optional>

// The 18 bands stretched over 48 bars by linear blending, times `scale`.
void paintCachedSpectrum(QPainter &painter, QSizeF size, const QList<double> &bands, QColor colour, double scale);

class TvnCachedSpectrumAnalyzer : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString path READ path WRITE setPath NOTIFY inputsChanged)
  Q_PROPERTY(double position READ position WRITE setPosition NOTIFY inputsChanged)    // seconds
  Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY inputsChanged)    // seconds
  Q_PROPERTY(bool isPlaying READ isPlaying WRITE setIsPlaying NOTIFY inputsChanged)
  Q_PROPERTY(int delayMs READ delayMs WRITE setDelayMs NOTIFY inputsChanged)
  Q_PROPERTY(QColor activeColor READ activeColor WRITE setActiveColor NOTIFY inputsChanged)
  Q_PROPERTY(QColor idleColor READ idleColor WRITE setIdleColor NOTIFY inputsChanged)
  Q_PROPERTY(bool hasSpectrum READ hasSpectrum NOTIFY analysisChanged)

 public:
  using us = std::chrono::microseconds;
  explicit TvnCachedSpectrumAnalyzer(QQuickItem *parent = nullptr);
  ~TvnCachedSpectrumAnalyzer() override;
  void paint(QPainter *painter) override;

  QString path() const { return m_path; }
  void setPath(const QString &path);
  double position() const { return double(m_position.count()) / 1e6; }
  void setPosition(double seconds);
  double duration() const { return double(m_duration.count()) / 1e6; }
  void setDuration(double seconds);
  bool isPlaying() const { return m_playing; }
  void setIsPlaying(bool playing);
  int delayMs() const { return m_delayMs; }
  void setDelayMs(int ms);
  QColor activeColor() const { return m_activeColor; }
  void setActiveColor(const QColor &c);
  QColor idleColor() const { return m_idleColor; }
  void setIdleColor(const QColor &c);
  bool hasSpectrum() const { return m_analysis.has_value(); }

  // The extrapolated playback position now, and the bands drawn for it.
  us effectivePosition() const;
  QList<double> currentBands() const;

 signals:
  void inputsChanged();
  void analysisChanged();

 protected:
  void itemChange(ItemChange change, const ItemChangeData &value) override;

 private:
  static us fromSeconds(double seconds);
  void reanchor();
  void reanchorIfDrifted();
  void updateTicker();
  void loadAnalysis();
  QCoro::Task<> runLoad(int generation, QString path);

  QString m_path;
  us m_position{0};
  us m_duration{0};
  bool m_playing = false;
  int m_delayMs = 0;
  QColor m_activeColor = tvn::theme::withAlpha(tvn::theme::accentGreen, 0.92);
  QColor m_idleColor = tvn::theme::withAlpha(tvn::theme::accentGreen, 0.10);
  std::optional<TvnCachedAudioAnalysis> m_analysis;
  us m_anchor{0};
  std::int64_t m_anchorTime = 0;
  int m_loadGeneration = 0;
  QMetaObject::Connection m_frameConnection;
};
