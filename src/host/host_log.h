#pragma once
// The host's diagnostics room: the log (newest last, at most 500 lines), the
// one short notice with its 3 s timer, and the activity marks that pace the
// loopback poll.

#include "log_sink.h"
#include "time_format.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <optional>

// The log lines as the diagnostics screen lists them.
class TvnLogLinesModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host's log owns its lines.")
 public:
  enum Role { LineRole = Qt::UserRole + 1 };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  friend class TvnHostLog;
  void append(const QString &line, int maxLines);
  QStringList m_lines;
};

class TvnHostLog : public QObject, public TvnLogSink {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host page makes its diagnostics room.")
  Q_PROPERTY(QStringList logLines READ logLines NOTIFY logChanged)
  Q_PROPERTY(TvnLogLinesModel *lines READ lines CONSTANT)
  Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)
  Q_PROPERTY(bool noticeVisible READ noticeVisible NOTIFY noticeChanged)
  Q_PROPERTY(bool noticeSuccess READ noticeSuccess NOTIFY noticeChanged)
  Q_PROPERTY(int noticeGeneration READ noticeGeneration NOTIFY noticeChanged)

 public:
  explicit TvnHostLog(QObject *parent = nullptr);

  void appendLog(const QString &message) override;
  void showShortcutNotice(const QString &text, bool success = false) override;
  void markHostInteraction() override;
  void markHostPlaybackActivity() override;
  // The pace of the loopback polling loop, from the activity marks.
  std::chrono::milliseconds nextServerPollDelay(bool anyPlayerPlaying) const override;
  // The page ends: notices stop, later log lines are dropped.
  void end();

  QStringList logLines() const { return m_lines.m_lines; }
  TvnLogLinesModel *lines() { return &m_lines; }
  QString noticeText() const { return m_noticeText.value_or(QString()); }
  bool noticeVisible() const { return m_noticeText.has_value(); }
  bool noticeSuccess() const { return m_noticeSuccess; }
  int noticeGeneration() const { return m_noticeGeneration; }
  QDateTime lastHostInteractionAt() const { return m_lastHostInteractionAt; }
  QDateTime lastHostPlaybackActivityAt() const { return m_lastHostPlaybackActivityAt; }
  bool noticeTimerActive() const { return m_noticeTimer.isActive(); }

 signals:
  void logChanged();
  void noticeChanged();

 private:
  bool m_ended = false;
  TvnLogLinesModel m_lines;
  std::optional<QString> m_noticeText;
  bool m_noticeSuccess = false;
  int m_noticeGeneration = 0;
  QDateTime m_lastHostInteractionAt = tvnEpoch();
  QDateTime m_lastHostPlaybackActivityAt = tvnEpoch();
  QTimer m_noticeTimer;
};
