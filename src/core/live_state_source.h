#pragma once
// The live playback part of the state document that remotes and peers poll.

#include "tvn_json.h"

class TvnLiveStateSource {
 public:
  virtual ~TvnLiveStateSource() = default;
  // Brings the played marks of extra tracks up to date before a document is written.
  virtual void prepareLiveState() = 0;
  // The playing flags, positions and Stage Player keys, after "teams_ts"/"diff".
  virtual void writeLiveHead(tvn::Json &head) const = 0;
  // Active cut, extra track and played marks, before the remotes' keys.
  virtual void writeLiveTail(tvn::Json &tail) const = 0;
};
