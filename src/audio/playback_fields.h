#pragma once
// Playback fields of the host page state, with their values at page start.

#include "tvn_settings_table.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <optional>
#include <vector>

namespace tvn::playback {
// The playback room's settings are rows of the one settings table.
namespace settings = tvn::settings;
}  // namespace tvn::playback

struct TvnPlaybackFields {
  using us = std::chrono::microseconds;

  bool cmPlaybackAllowed = false;
  bool mainPlaying = false;
  bool extraTrackPlaying = false;
  bool isCmPlaying = false;
  bool specialPlaying = false;
  us mainPosition{0}, mainDuration{0};
  us extraTrackPosition{0}, extraTrackDuration{0};
  us cmPosition{0}, cmDuration{0};
  us specialPosition{0}, specialDuration{0};
  int volMain = 100;
  int volCm = 100;
  int volTabata = 50;
  int volSally = 50;
  QString cmRepeat = QStringLiteral("Infinity");
  int cmRepeatsLeft = 0;
  std::optional<QString> loadedMainTrackPath;
  std::optional<QString> loadedCmTrackPath;
  std::optional<QString> activeOverlay;
  QStringList hostSpecialTracks;
  int hostSpecialIndex = 0;
  std::optional<QDateTime> specialStartedAt;
  int specialPrematureEnds = 0;
  std::optional<QString> activeExtraTrackId;
  // Played marks by extra-track id, in the order of their first mark.
  QList<QPair<QString, QDateTime>> playedExtraTrackIds;
  int extraTrackOperationToken = 0;
  std::optional<int> activeCutIndex;
  std::optional<double> activeCutStart;
  std::optional<double> activeCutEnd;
  // The active cut's sync id: its index follows edits of the cut list.
  std::optional<QString> activeCutSyncId;
  std::optional<us> cutCaptureStart;
  std::optional<QString> cutCaptureTeamId;
  // Main tracks held in memory, by path.
  QHash<QString, QByteArray> mainTrackMemory;
  int mainTrackMemoryGeneration = 0;
  bool mainTrackWarmupRunning = false;
  bool mainTrackWarmupRerun = false;
  bool mainTrackWarmupPaused = false;
  QString mainTrackWarmupKey;
  bool competitionMode = false;
  bool competitionTrackPreparing = false;
  bool competitionCueActive = false;
  int competitionPrepareRequest = 0;
  std::optional<QString> competitionReadyTeamId;
  std::optional<QString> competitionReadyTrackPath;
  bool startupIntroActive = false;
  bool startupIntroStarted = false;
  std::optional<QString> startupIntroFile;
  std::vector<double> smoothedAnalyzerBands;
  std::optional<QDateTime> lastAnalyzerBandsAt;
  int analyzerDelayToken = 0;
};
