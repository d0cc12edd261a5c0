#pragma once
// What the remote's command sender needs of the mirror: whether this remote
// may send a master-only command, and the command's expected effect, applied
// at once so the screen answers before the host does.

#include "tvn_json.h"

#include <QString>

class TvnRemoteCommandEffects {
 public:
  // Whether the host lets this remote send master-only commands, and the
  // master it named (empty when none).
  virtual bool remoteControlAllowed() const = 0;
  virtual QString masterRemoteId() const = 0;
  // The command's effect on the mirror with its hold windows; true when it
  // counts as playback activity.
  virtual bool applyOptimisticCommand(const QString &action, const tvn::Json &arguments) = 0;

 protected:
  ~TvnRemoteCommandEffects() = default;
};
