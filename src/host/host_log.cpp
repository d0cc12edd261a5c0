// The host's diagnostics log, its short notice and the two activity marks.

#include "host_log.h"

#include "tvn_clock.h"

#include <QLoggingCategory>

namespace {
constexpr int kMaxLogLines = 500;
}

// Every log line also goes to the program's standard error when asked for
// (QT_LOGGING_RULES="tvn.host.log.info=true"): how a headless run is followed.
Q_LOGGING_CATEGORY(lcHostLog, "tvn.host.log", QtWarningMsg)

int TvnLogLinesModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_lines.size()); }

// Roles other than LineRole, and rows past the end, give an empty QVariant.
QVariant TvnLogLinesModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= m_lines.size() || role != LineRole) return {};
  return m_lines.at(index.row());
}

QHash<int, QByteArray> TvnLogLinesModel::roleNames() const { return {{LineRole, "line"}}; }

void TvnLogLinesModel::append(const QString &line, int maxLines) {
  // Room is made before the new line goes in, so the list does not exceed maxLines even between
  // the two steps: with 500 lines and a limit of 500, excess is 1 and row 0 goes. The insert
  // position is read after the trim, and each change sits between its begin and end call, as
  // attached views need.
  const int excess = int(m_lines.size()) + 1 - maxLines;
  if (excess > 0) {
    beginRemoveRows({}, 0, excess - 1);
    m_lines.remove(0, excess);
    endRemoveRows();
  }
  beginInsertRows({}, int(m_lines.size()), int(m_lines.size()));
  m_lines.push_back(line);
  endInsertRows();
}

TvnHostLog::TvnHostLog(QObject *parent) : QObject(parent), m_lines(this) {
  m_noticeTimer.setSingleShot(true);
  m_noticeTimer.setInterval(3000);
  connect(&m_noticeTimer, &QTimer::timeout, this, [this] {
    if (m_ended) return;
    m_noticeText.reset();
    m_noticeSuccess = false;
    emit noticeChanged();
  });
}

// Stopping the timer leaves a notice still showing as it is; nothing clears it afterwards.
void TvnHostLog::end() {
  m_ended = true;
  m_noticeTimer.stop();
}

void TvnHostLog::appendLog(const QString &message) {
  // The log belongs to the page and ends with it.
  if (m_ended) return;
  const QString stamp = TvnClock::instance().now().toString(QStringLiteral("HH:mm:ss"));
  m_lines.append(QLatin1Char('[') + stamp + QStringLiteral("] ") + message, kMaxLogLines);
  qCInfo(lcHostLog).noquote() << message;
  emit logChanged();
}

void TvnHostLog::showShortcutNotice(const QString &text, bool success) {
  if (m_ended) return;
  m_noticeTimer.stop();
  m_noticeText = text;
  m_noticeSuccess = success;
  // Counts each showing, so that the same text shown twice still changes a property. Expiry leaves
  // the number alone.
  ++m_noticeGeneration;
  emit noticeChanged();
  // Started anew for each notice, so a second one after 2 s still gets its full 3 s.
  m_noticeTimer.start();
}

void TvnHostLog::markHostInteraction() { m_lastHostInteractionAt = TvnClock::instance().now(); }

void TvnHostLog::markHostPlaybackActivity() { m_lastHostPlaybackActivityAt = TvnClock::instance().now(); }

std::chrono::milliseconds TvnHostLog::nextServerPollDelay(bool anyPlayerPlaying) const {
  const QDateTime now = TvnClock::instance().now();
  const qint64 sinceInteraction = m_lastHostInteractionAt.msecsTo(now);
  const qint64 sincePlayback = m_lastHostPlaybackActivityAt.msecsTo(now);
  using std::chrono::milliseconds;
  // The tests run from the fastest pace to the slowest and the first match wins. A touch 3 s ago
  // gives 100 ms if playback was marked 10 s ago, but 50 ms if that was 1 s ago.
  if (sinceInteraction < 2000 || sincePlayback < 2000) return milliseconds(50);
  if (sinceInteraction < 5000) return milliseconds(100);
  // The playback mark holds this pace for two minutes after the last activity, even with no player
  // running.
  if (anyPlayerPlaying || sincePlayback < 120000) return milliseconds(200);
  return milliseconds(500);
}
