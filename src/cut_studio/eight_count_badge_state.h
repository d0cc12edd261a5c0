#pragma once
// The main deck's eight-count badge: which eight and which count the main
// track is at, and whether the badge pops (a "1" while playing). The grid is
// laid from where the track's audio audibly begins, read from its cached
// waveform; only the newest track path's answer counts.

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class TvnEightCountBadgeState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  // Inputs: anchors, position and duration in seconds.
  Q_PROPERTY(QVariantList anchors READ anchors WRITE setAnchors NOTIFY anchorsChanged)
  Q_PROPERTY(double position READ position WRITE setPosition NOTIFY positionChanged)
  Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY durationChanged)
  Q_PROPERTY(QString trackPath READ trackPath WRITE setTrackPath NOTIFY trackPathChanged)
  Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY playingChanged)
  // What the badge shows.
  Q_PROPERTY(bool contentStartReady READ contentStartReady NOTIFY displayChanged)
  Q_PROPERTY(bool hasPosition READ hasPosition NOTIFY displayChanged)
  Q_PROPERTY(int blockNumber READ blockNumber NOTIFY displayChanged)
  Q_PROPERTY(int count READ count NOTIFY displayChanged)
  Q_PROPERTY(bool pop READ pop NOTIFY displayChanged)
  Q_PROPERTY(QString blockText READ blockText NOTIFY displayChanged)
  Q_PROPERTY(QString countText READ countText NOTIFY displayChanged)
  Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY displayChanged)
  // Moves whenever the eight, the count or `playing` changes: the scale
  // animation starts again from it.
  Q_PROPERTY(int animationKey READ animationKey NOTIFY animationKeyChanged)

 public:
  using LevelsLoader = std::function<QCoro::Task<std::optional<QList<double>>>(QString)>;

  explicit TvnEightCountBadgeState(QObject *parent = nullptr);
  ~TvnEightCountBadgeState() override;

  void classBegin() override {}
  void componentComplete() override;

  QVariantList anchors() const { return m_anchorSeconds; }
  void setAnchors(const QVariantList &anchors);
  double position() const { return m_position; }
  void setPosition(double seconds);
  double duration() const { return m_duration; }
  void setDuration(double seconds);
  QString trackPath() const { return m_trackPath; }
  void setTrackPath(const QString &path);
  bool playing() const { return m_playing; }
  void setPlaying(bool playing);

  bool contentStartReady() const { return m_contentStartReady; }
  bool hasPosition() const { return m_block > 0; }
  int blockNumber() const { return m_block; }
  int count() const { return m_count; }
  bool pop() const { return m_playing && m_count == 1; }
  QString blockText() const;
  QString countText() const;
  QString accessibleName() const;
  int animationKey() const { return m_animationKey; }

 signals:
  void anchorsChanged();
  void positionChanged();
  void durationChanged();
  void trackPathChanged();
  void playingChanged();
  void displayChanged();
  void animationKeyChanged();

 private:
  friend struct TvnEightCountBadgeTestAccess;
  void startContentStartLoad();
  QCoro::Task<> loadContentStart(int generation, QString path);
  void recompute();
  static std::chrono::microseconds toMicros(double seconds);

  QVariantList m_anchorSeconds;
  std::vector<std::chrono::microseconds> m_anchors;
  double m_position = 0;
  double m_duration = 0;
  QString m_trackPath;
  bool m_playing = false;
  bool m_complete = false;
  // The path and duration the last content-start load was started for.
  std::optional<std::pair<QString, double>> m_loadedFor;

  std::optional<std::chrono::microseconds> m_contentStart;
  bool m_contentStartReady = true;
  int m_loadGeneration = 0;
  int m_block = 0;
  int m_count = 0;
  int m_animationKey = 0;
  LevelsLoader m_loadLevels;
};
