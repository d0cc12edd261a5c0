#pragma once
// The state behind one cut studio timeline (made by CutStudioTimeline.qml):
// the position clock that interpolates between the player's reports, the
// preview of a tap or a scrub, the drag, the cue, the zoom, the view's own
// eight-count anchors and the waveform of the loaded track. The view shows
// what it says and reports gestures to it; seeks and stored anchors go out
// through its signals.

#include "cut_studio_timeline_painter.h"
#include "eight_count_mark_source.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <QVariant>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

// The position a listener hears: `position` less the output `delay` while
// `compensate` is set, never below 0 and, with a known track length, never past it.
std::chrono::microseconds tvnCompensatedPlaybackPosition(std::chrono::microseconds delay,
                                                         std::chrono::microseconds trackLength, bool compensate,
                                                         std::chrono::microseconds position);

class CutStudioTimelineModel : public QObject, public TvnEightCountMarkSource {
  Q_OBJECT
  QML_ELEMENT
  // Inputs (seconds unless said otherwise).
  Q_PROPERTY(double position READ position WRITE setPosition NOTIFY inputsChanged)
  Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY inputsChanged)
  Q_PROPERTY(bool isPlaying READ isPlaying WRITE setIsPlaying NOTIFY inputsChanged)
  Q_PROPERTY(QString trackPath READ trackPath WRITE setTrackPath NOTIFY inputsChanged)
  Q_PROPERTY(int analyzerDelayMs READ analyzerDelayMs WRITE setAnalyzerDelayMs NOTIFY inputsChanged)
  Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY inputsChanged)
  // A list of {name, start, end} or a list model with those roles.
  Q_PROPERTY(QVariant segments READ segments WRITE setSegments NOTIFY inputsChanged)
  // The page's anchors, seconds.
  Q_PROPERTY(QVariant eightCountAnchors READ inputAnchors WRITE setInputAnchors NOTIFY inputsChanged)
  // Derived.
  Q_PROPERTY(bool enabled READ enabled NOTIFY inputsChanged)
  Q_PROPERTY(double visiblePosition READ visiblePositionSeconds NOTIFY frameChanged)
  Q_PROPERTY(QString positionText READ positionText NOTIFY frameChanged)
  Q_PROPERTY(QString remainingText READ remainingText NOTIFY frameChanged)
  Q_PROPERTY(int zoomLevel READ zoomLevel NOTIFY zoomChanged)
  Q_PROPERTY(double windowSeconds READ windowSeconds NOTIFY zoomChanged)
  Q_PROPERTY(QString windowText READ windowText NOTIFY zoomChanged)
  Q_PROPERTY(bool canZoomIn READ canZoomIn NOTIFY zoomChanged)
  Q_PROPERTY(bool canZoomOut READ canZoomOut NOTIFY zoomChanged)
  Q_PROPERTY(bool dragging READ dragging NOTIFY previewChanged)
  Q_PROPERTY(bool previewActive READ previewActive NOTIFY previewChanged)
  Q_PROPERTY(bool hasCue READ hasCue NOTIFY cueChanged)
  Q_PROPERTY(double cuePosition READ cuePositionSeconds NOTIFY cueChanged)
  Q_PROPERTY(QString cueText READ cueText NOTIFY cueChanged)
  Q_PROPERTY(bool waveformLoading READ waveformLoading NOTIFY waveformChanged)
  Q_PROPERTY(QList<double> anchors READ anchorSeconds NOTIFY anchorsChanged)
  Q_PROPERTY(int anchorCount READ anchorCount NOTIFY anchorsChanged)
  // The estimated length of one eight, "3,75"; empty with fewer than two anchors.
  Q_PROPERTY(QString estimatedEightText READ estimatedEightText NOTIFY anchorsChanged)

 public:
  using us = std::chrono::microseconds;
  static constexpr int kMinZoom = -3;
  static constexpr int kMaxZoom = 4;

  explicit CutStudioTimelineModel(QObject *parent = nullptr);
  ~CutStudioTimelineModel() override;

  // --- inputs ---------------------------------------------------------------
  double position() const { return seconds(m_position); }
  void setPosition(double seconds);
  double duration() const { return seconds(m_duration); }
  void setDuration(double seconds);
  bool isPlaying() const { return m_playing; }
  void setIsPlaying(bool playing);
  QString trackPath() const { return m_trackPath; }
  void setTrackPath(const QString &path);
  int analyzerDelayMs() const { return m_delayMs; }
  void setAnalyzerDelayMs(int ms);
  bool compact() const { return m_compact; }
  void setCompact(bool compact);
  QVariant segments() const { return m_segmentsInput; }
  void setSegments(const QVariant &segments);
  QVariant inputAnchors() const { return m_inputAnchorsVariant; }
  void setInputAnchors(const QVariant &anchors);

  // --- positions --------------------------------------------------------------
  bool enabled() const { return m_duration.count() > 0; }
  us rawClockPosition() const;
  us clockPosition() const;
  us visiblePosition() const;
  us windowDuration() const;
  us clampPosition(us p) const;
  us positionAtViewportX(double x, double width) const;
  us positionForEightCountMarkTime() const;
  double positionForEightCountMark() const override { return seconds(positionForEightCountMarkTime()); }

  double visiblePositionSeconds() const { return seconds(visiblePosition()); }
  QString positionText() const;
  QString remainingText() const;
  int zoomLevel() const { return m_zoomLevel; }
  double windowSeconds() const { return seconds(windowDuration()); }
  QString windowText() const;
  bool canZoomIn() const { return m_zoomLevel < kMaxZoom; }
  bool canZoomOut() const { return m_zoomLevel >= kMinZoom + 1; }
  bool dragging() const { return m_dragging; }
  bool previewActive() const { return m_preview.has_value(); }
  std::optional<us> previewPosition() const { return m_preview; }
  bool hasCue() const { return m_cue.has_value(); }
  std::optional<us> cue() const { return m_cue; }
  double cuePositionSeconds() const { return m_cue ? seconds(*m_cue) : 0.0; }
  QString cueText() const;
  bool waveformLoading() const { return m_waveformLoading; }
  const std::shared_ptr<const QList<double>> &waveformLevels() const { return m_levels; }
  std::optional<us> audioStart() const { return m_audioStart; }
  const std::vector<us> &anchors() const { return *m_anchors; }
  QList<double> anchorSeconds() const;
  int anchorCount() const { return int(m_anchors->size()); }
  QString estimatedEightText() const;

  TvnCutStudioTimelinePaintInputs paintInputs() const;

  // --- commands -----------------------------------------------------------------
  // Every display frame while playing: the clock moved.
  Q_INVOKABLE void frameTick();
  Q_INVOKABLE void beginDrag(double x);
  Q_INVOKABLE void updateDrag(double x, double width);
  Q_INVOKABLE void commitPreview();
  Q_INVOKABLE void previewTap(double x, double width);
  // A tap or a drag that was cancelled: drag and preview go, nothing is sought.
  Q_INVOKABLE void cancelGesture();
  Q_INVOKABLE void zoomIn();
  Q_INVOKABLE void zoomOut();
  Q_INVOKABLE void setOrJumpCue();
  Q_INVOKABLE void clearCue();
  Q_INVOKABLE void markEightCountOne();
  Q_INVOKABLE void undoEightCountOne();
  Q_INVOKABLE void clearEightCounts();
  void setEightCountAnchors(std::vector<us> anchors);

 signals:
  void inputsChanged();
  void frameChanged();
  void zoomChanged();
  void previewChanged();
  void cueChanged();
  void waveformChanged();
  void anchorsChanged();
  void paintInputsChanged();
  // The view asks to seek the main player (seconds).
  void seekRequested(double position);
  // The view's anchors changed; the page stores them (seconds, in the view's order).
  void eightCountAnchorsEdited(const QList<double> &anchors);

 private:
  friend struct TvnTestAccess;
  static double seconds(us t) { return double(t.count()) / 1e6; }
  static us fromSeconds(double seconds);
  static std::int64_t now();
  void reanchorIfNeeded(bool playingChanged);
  void checkPreviewArrival();
  void restartPreviewTimer();
  void setPreview(std::optional<us> preview);
  void setDraggingState(bool dragging, std::optional<double> startX, std::optional<us> startPosition);
  void setZoom(int level);
  void setCue(std::optional<us> cue);
  void readSegments();
  void copyInputAnchors();
  void beginWaveformLoad();
  QCoro::Task<> loadWaveform(int generation, QString path);
  void frameMoved();

  // Inputs.
  us m_position{0};
  us m_duration{0};
  bool m_playing = false;
  QString m_trackPath;
  int m_delayMs = 0;
  bool m_compact = false;
  QVariant m_segmentsInput;
  QPointer<QAbstractItemModel> m_segmentModel;
  std::vector<QMetaObject::Connection> m_segmentConnections;
  std::shared_ptr<const TvnSegments> m_segments;
  QVariant m_inputAnchorsVariant;
  std::vector<us> m_inputAnchors;

  // State.
  us m_anchorPosition{0};
  std::int64_t m_anchorTime = 0;
  std::optional<us> m_preview;
  std::optional<us> m_cue;
  bool m_dragging = false;
  std::optional<double> m_dragStartX;
  std::optional<us> m_dragStartPosition;
  // The position shown when the finger went down, before its tap preview: a
  // scrub that grows out of that press starts from there.
  std::optional<us> m_tapBase;
  QTimer m_previewTimer;
  std::shared_ptr<const QList<double>> m_levels;
  std::optional<us> m_audioStart;
  bool m_waveformLoading = false;
  int m_waveformGeneration = 0;
  int m_zoomLevel = 0;
  std::shared_ptr<const std::vector<us>> m_anchors;
};
