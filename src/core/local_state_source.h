#pragma once
// The local state document as rooms beside its store use it: saved on
// request, read whole for a package, or without its team list as the head of
// the document remotes and peers poll.

#include "state_saver.h"
#include "tvn_json.h"

class TvnLocalStateSource : public TvnStateSaver {
 public:
  virtual tvn::Json localStatePayload() const = 0;
  // Keys 2.. of the document, in order, without the team list.
  virtual tvn::Json localStatePayloadWithoutTeams() const = 0;
};
