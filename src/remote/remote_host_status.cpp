/*
 * Turns connection flags and a remote count into the text and tone of a status pill; online wins
 * over standalone in both.
 */
#include "remote_host_status.h"

QString TvnRemoteHostStatus::statusBarText(int count, const QString &label, bool online, bool standalone,
                                           bool compact) {
  if (!compact) return label;
  if (online) {
    // Zero or less counts as no remote; 1 gives "1 Remote", 2 gives "2 Remotes".
    if (count < 1) return QStringLiteral("Server bereit");
    return QString::number(count) + QStringLiteral(" Remote") + (count == 1 ? QString() : QStringLiteral("s"));
  }
  return standalone ? QStringLiteral("Standalone") : QStringLiteral("Offline");
}

TvnRemoteHostStatus::Tone TvnRemoteHostStatus::tone(bool online, bool standalone) {
  if (online) return Online;
  return standalone ? Standalone : Offline;
}
