#pragma once
// Where a new eight-count "1" lands. While the host workspace's cut studio
// timeline is on screen it knows the position the coach hears better than the
// player's last report (interpolated, delay-compensated, snapped to the
// waveform while playing), so it registers itself with the cut studio; without
// one the cut studio uses the main player's position.

class TvnEightCountMarkSource {
 public:
  virtual ~TvnEightCountMarkSource() = default;
  // Seconds into the main track.
  virtual double positionForEightCountMark() const = 0;
};
