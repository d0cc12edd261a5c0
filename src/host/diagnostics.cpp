// The host's diagnostics log, its short notice and the two activity marks.

#include "tenvaro_desktop_page_state.h"
#include "tvn_clock.h"
#include "tvn_numbers.h"


namespace {
constexpr int kMaxLogLines = 500;
}

void TenvaroDesktopPageState::appendLog(const QString &message) {
  // The log belongs to the page and ends with it.
  if (m_disposed) return;
  const QString stamp = TvnClock::instance().now().toString(QStringLiteral("HH:mm:ss"));
  m_diagnostics.logLines.push_back(QLatin1Char('[') + stamp + QStringLiteral("] ") + message);
  // Qt sizes are signed, so a short log gives a negative excess and nothing is cut; with 501 lines
  // the excess is 1 and the oldest line goes.
  const auto excess = m_diagnostics.logLines.size() - kMaxLogLines;
  if (excess > 0) m_diagnostics.logLines.remove(0, excess);
  emit logChanged();
}

void TenvaroDesktopPageState::showShortcutNotice(const QString &text, bool success) {
  m_noticeTimer.stop();
  if (m_mounted) {
    m_diagnostics.noticeText = text;
    m_diagnostics.noticeSuccess = success;
    // The count rises even when text and result repeat, so two equal notices in a row can still be
    // told apart.
    ++m_diagnostics.noticeGeneration;
    emit noticeChanged();
  }
  // Starts again for a page that is not mounted too, although no text was stored then; only a
  // disposed page leaves the timer stopped.
  if (!m_disposed) m_noticeTimer.start();
}

void TenvaroDesktopPageState::markHostInteraction() { m_diagnostics.lastHostInteractionAt = TvnClock::instance().now(); }

void TenvaroDesktopPageState::markHostPlaybackActivity() {
  m_diagnostics.lastHostPlaybackActivityAt = TvnClock::instance().now();
}

// The marks decide from the most recent use down: interaction 3 s and playback 10 s ago give 100
// ms, interaction 10 s and playback 60 s ago give 200 ms. A mark that holds no valid time counts
// as 0 ms ago, because msecsTo returns 0 for it, and so gives 50 ms.
std::chrono::milliseconds TenvaroDesktopPageState::nextServerPollDelay() const {
  const QDateTime now = TvnClock::instance().now();
  const qint64 sinceInteraction = m_diagnostics.lastHostInteractionAt.msecsTo(now);
  const qint64 sincePlayback = m_diagnostics.lastHostPlaybackActivityAt.msecsTo(now);
  using std::chrono::milliseconds;
  if (sinceInteraction < 2000 || sincePlayback < 2000) return milliseconds(50);
  if (sinceInteraction < 5000) return milliseconds(100);
  if (anyPlayerPlaying() || sincePlayback < 120000) return milliseconds(200);
  return milliseconds(500);
}

QString TenvaroDesktopPageState::clockText() const { return formatClock(m_boot.clockNow); }

QString formatTime(std::chrono::microseconds duration) {
  // Whole seconds and minutes truncate toward zero; the seconds part is the
  // non-negative remainder, so -30 s shows as 0:30 and -90 s as -1:30.
  const std::int64_t totalSeconds = duration.count() / 1000000;
  const std::int64_t minutes = totalSeconds / 60;
  const std::int64_t seconds = ((totalSeconds % 60) + 60) % 60;
  // Minutes are not split into hours or padded: 3725 s shows as 62:05.
  return QString::number(minutes) + QLatin1Char(':') + QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
}

QString formatClock(const QDateTime &time) { return time.toString(QStringLiteral("HH:mm")); }

QString formatSeconds(std::optional<double> seconds) {
  if (!seconds) return QStringLiteral("--:--");
  // The clamp keeps the later conversion to microseconds inside 64 bits: 9.0e12 s become 9.0e18
  // µs, below the limit of about 9.22e18. Rounding to milliseconds comes before formatTime
  // truncates, so 59.9996 s shows as 1:00.
  const std::int64_t ms = tvn::roundHalfAwayFromZero(tvn::clampFinite(*seconds, -9.0e12, 9.0e12) * 1000.0);
  return formatTime(std::chrono::milliseconds(ms));
}

void TenvaroDesktopPageState::showExportProgress(const QString &text, double fraction) {
  if (!m_mounted) return;
  m_screens.exportProgressText = text;
  // NaN is caught first because std::clamp would hand it back unchanged.
  m_screens.exportProgressFraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  m_screens.exportProgressShown = true;
  emit exportProgressChanged();
}

void TenvaroDesktopPageState::clearExportProgress() {
  m_screens.exportProgressShown = false;
  m_screens.exportProgressText.clear();
  m_screens.exportProgressFraction = 0.0;
  // The fields are cleared even on a disposed page; only the signal is held back.
  if (!m_disposed) emit exportProgressChanged();
}

QString TenvaroDesktopPageState::hostRemoteStatusText() const {
  if (!m_server.serverRunning) return QStringLiteral("Standalone - Musik wird auf diesem Gerät abgespielt");
  const int n = m_server.remoteOnlineCount;
  if (n < 1) return QStringLiteral("Server gestartet - Remote-Zugang bereit");
  // One remote gives "1 Remote verbunden", three give "3 Remotes verbunden".
  return QStringLiteral("Server gestartet - %1 Remote%2 verbunden").arg(n).arg(n == 1 ? QString() : QStringLiteral("s"));
}
