#pragma once
// What the cut commands ask of playback: the players' flags and positions, the
// capture fields (kept with playback, whose busy test reads them), the main
// track's preparation, and the start and end of one played cut.

#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

struct TvnCutPlaybackView {
  bool mainPlaying = false;
  bool extraTrackPlaying = false;
  bool cmPlaying = false;
  bool specialPlaying = false;
  bool cutActive = false;
  bool extraTrackArmed = false;
  std::chrono::microseconds mainPosition{0};
  std::chrono::microseconds mainDuration{0};
  std::optional<std::chrono::microseconds> cutCaptureStart;
  std::optional<QString> cutCaptureTeamId;
};

class TvnCutTransport {
 public:
  virtual ~TvnCutTransport() = default;
  virtual TvnCutPlaybackView cutPlaybackView() const = 0;
  // Any player plays, a cut is active or captured, or an extra track is armed.
  virtual bool stagePlaybackActive() const = 0;
  // Both set, or both cleared.
  virtual void setCutCapture(std::optional<std::chrono::microseconds> start, std::optional<QString> teamId) = 0;
  virtual QCoro::Task<> playMain(bool allowActiveCutCapture) = 0;
  virtual void pausePlaybackWithoutReset() = 0;
  virtual QCoro::Task<> pushPlaybackState() = 0;
  virtual QCoro::Task<> stopMainTrackWarmupForPlayback() = 0;
  virtual void resumeMainTrackWarmupAfterPlayback() = 0;
  virtual QCoro::Task<bool> prepareCurrentMainTrackAudio(bool announceWait) = 0;
  virtual QCoro::Task<bool> ensureMainTrackLoaded() = 0;
  // Plays the cut at `index` (followed by its sync id) from `start` seconds,
  // ending at `end` (none: the track's end) at the team's main volume.
  virtual QCoro::Task<> startCut(int index, QString syncId, double start, std::optional<double> end) = 0;
  // The active cut ends: the main track pauses and goes back to 0.
  virtual QCoro::Task<> finishActiveCut() = 0;
};
