#pragma once
// Times as every screen shows them.

#include <QDateTime>
#include <QString>
#include <chrono>
#include <optional>

QString formatTime(std::chrono::microseconds duration);  // "m:ss"
QString formatClock(const QDateTime &time);              // "HH:mm"
QString formatSeconds(std::optional<double> seconds);    // "--:--" without a value

inline QDateTime tvnEpoch() { return QDateTime::fromMSecsSinceEpoch(0); }
