#pragma once
// A command of POST /api/cmd as the room that runs it registers it: its name,
// who may send it while a master remote is set, whether the answer waits for
// its operation, and the operation, which reads its own arguments from the
// body. The dispatcher knows exactly the commands registered with it; its
// master gate reads the same registrations.

#include "tvn_json.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

struct TvnRemoteCommand {
  // Takes the body by value: an operation that is not waited for runs on
  // after the request ended.
  using Operation = std::function<QCoro::Task<>(tvn::Json body)>;
  enum Sender { AnyRemote, MasterOnly };
  enum Answer { AnswersAtOnce, AnswersWhenDone };

  QString name;
  Sender sender = AnyRemote;
  Answer answer = AnswersAtOnce;
  Operation operation;

  bool masterOnly() const { return sender == MasterOnly; }
  bool waits() const { return answer == AnswersWhenDone; }
};

// Thrown by an operation that refuses its command before it starts (the
// thing it waits for is taken already): the route answers `status` with
// {"ok": false, "error": error}.
struct TvnRemoteCommandRefused : std::runtime_error {
  TvnRemoteCommandRefused(int status, const char *error) : std::runtime_error(error), status(status) {}
  int status;
};

// Where rooms register their commands.
class TvnRemoteCommandRegistry {
 public:
  // A name registered twice is a programming error and throws.
  virtual void add(TvnRemoteCommand command) = 0;

 protected:
  ~TvnRemoteCommandRegistry() = default;
};

namespace tvn {
// The commands only the master remote may send while a master is set. The
// host's gate and a remote's own refusal both read this one list; a room that
// registers a command with another sender than the list says fails at once.
inline const QStringList &masterOnlyRemoteCommands() {
  static const QStringList names{
      "select_team", "select_main_program", "play_main", "cue_main_start", "cue_main_end", "pause_main",
      "reset_main", "seek_main", "start_cut_capture", "finish_cut_capture", "vol_main", "play_cm", "pause_cm",
      "reset_cm", "vol_cm", "set_cm_repeat", "pick_cm", "clear_cm", "update_segment", "add_segment",
      "delete_segment", "reorder_segment", "play_cut", "stop_cut", "play_extra_track", "fade_extra_track",
      "reset_extra_track", "set_special_mode", "special_play", "special_reset", "special_stop", "special_next",
      "special_vol", "set_extra_track_fade_out_seconds", "set_extra_track_played_threshold_percent",
      "set_extra_track_played_visible_minutes", "enter_stage_player", "open_cuts", "open_countmaster",
      "set_remote_deck_split"};
  return names;
}
inline bool isMasterOnlyRemoteCommand(const QString &name) { return masterOnlyRemoteCommands().contains(name); }

// The finished task of an operation that has nothing to wait for.
inline QCoro::Task<> finishedTask() { co_return; }
}  // namespace tvn

namespace tvn {
// A body value as text; none when absent or null.
inline std::optional<QString> commandText(const Json &body, const char *key) {
  if (!body.is_object()) return std::nullopt;
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  return jsonValueText(*it);
}
// An integer argument held to a range every setter can take before it narrows.
inline int clampedCommandInt(std::int64_t value) { return int(std::clamp<std::int64_t>(value, -1'000'000, 1'000'000)); }
}  // namespace tvn
