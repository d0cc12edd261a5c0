#pragma once
// The drawing area of the cut studio timeline: a window of the main track
// centred on the shown position with the time grid, the waveform, the cuts,
// the eight-count grid, the cue, shading outside the track and the fixed
// playhead. One pure function draws it, so the item, the tests and the
// benchmark all paint the same picture on a QImage.
//
// Speed: QPainter hands every translucent fill of 96 rows or more to Qt's GUI
// thread pool (about 40 us a call), and one drawLine per waveform bar costs
// tens of milliseconds a frame. So on an ARGB32 premultiplied QImage the
// narrow shapes (bars, marks, grid, cue, playhead lines) are blended straight
// into the scanlines, and the wide fills go in strips of 24 rows. Any other
// device gets the same shapes through QPainter.

#include "tvn_segment.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

struct TvnCutStudioTimelinePaintInputs {
  using us = std::chrono::microseconds;
  us position{0};        // centre of the area
  us duration{0};        // below 1 us: no length
  std::shared_ptr<const TvnSegments> segments;
  bool compact = false;
  us windowDuration{40000000};
  std::optional<us> cuePosition;
  std::shared_ptr<const QList<double>> waveformLevels;
  std::optional<us> audioStart;
  std::shared_ptr<const std::vector<us>> eightCountAnchors;
};

// Draws nothing unless the size is positive in both directions.
void paintCutStudioTimeline(QPainter &painter, QSizeF size, const TvnCutStudioTimelinePaintInputs &inputs);

// The repaint rule: position, length or window differ; the cut or anchor list
// is another list object; compact differs; cue, waveform list (by identity) or
// audio start differ.
bool cutStudioTimelineNeedsRepaint(const TvnCutStudioTimelinePaintInputs &before,
                                   const TvnCutStudioTimelinePaintInputs &after);

// The grid step in milliseconds for a window of `windowMs`.
std::int64_t cutStudioTimelineGridStepMs(std::int64_t windowMs);

// The item that shows the drawing area; the timeline's model hands it new
// inputs and it repaints only when the rule above says so.
class CutStudioTimelinePainter : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject *model READ model WRITE setModel NOTIFY modelChanged)

 public:
  explicit CutStudioTimelinePainter(QQuickItem *parent = nullptr);

  void paint(QPainter *painter) override;

  QObject *model() const { return m_model; }
  void setModel(QObject *model);
  void setInputs(const TvnCutStudioTimelinePaintInputs &inputs);
  const TvnCutStudioTimelinePaintInputs &inputs() const { return m_inputs; }
  int paints() const { return m_paints; }

 signals:
  void modelChanged();

 private:
  void pullInputs();

  QObject *m_model = nullptr;
  QMetaObject::Connection m_modelConnection;
  TvnCutStudioTimelinePaintInputs m_inputs;
  QImage m_frame;
  int m_paints = 0;
};
