#pragma once
// What other rooms ask of playback before they act: one sound source at a
// time, and no team change while music plays.

class TvnPlaybackGate {
 public:
  virtual ~TvnPlaybackGate() = default;
  virtual bool anyPlayerPlaying() const = 0;
  // Any player plays, a cut is active or captured, or an extra track is armed.
  virtual bool stagePlaybackActive() const = 0;
  virtual bool playbackBlocksTeamChange() const = 0;
  virtual bool cutCaptureRunning() const = 0;
  // Peer events wait while this holds (a player plays, a cut or extra track is active).
  virtual bool playbackBusyForPeers() const = 0;
};
