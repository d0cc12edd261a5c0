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
  // How many saves were asked for so far. The keys of the document are the
  // rooms' kept state, and a room asks for a save with each change of it: a
  // reader that saw the document at one count can trust it while the count
  // stays.
  virtual quint64 savesAsked() const = 0;
};
