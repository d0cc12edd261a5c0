#pragma once
// What every room of the host may tell the diagnostics room: a log line, a
// short notice and the two activity marks that set the polling pace.

#include <QString>
#include <chrono>

class TvnLogSink {
 public:
  virtual ~TvnLogSink() = default;
  virtual void appendLog(const QString &message) = 0;
  virtual void showShortcutNotice(const QString &text, bool success = false) = 0;
  void showSuccessNotice(const QString &text) { showShortcutNotice(text, true); }
  virtual void markHostInteraction() = 0;
  virtual void markHostPlaybackActivity() = 0;
  // The pace of the loopback poll, from the activity marks.
  virtual std::chrono::milliseconds nextServerPollDelay(bool anyPlayerPlaying) const = 0;
};
