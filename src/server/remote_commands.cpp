// The remote command dispatcher: the vocabulary's one table and the run of
// one command.

#include "tvn_async.h"
#include "remote_commands.h"

#include "log_sink.h"

#include <stdexcept>

using tvn::Json;

const std::vector<TvnRemoteCommandName> &TvnRemoteCommands::table() {
  // name, master only, waits
  static const std::vector<TvnRemoteCommandName> rows = {
      {"open_control_center", false, false},
      {"close_control_center", false, false},
      {"enter_stage_player", true, false},
      {"exit_stage_player", false, true},
      {"open_cuts", true, false},
      {"open_countmaster", true, false},
      {"toggle_fullscreen", false, false},
      {"select_team", true, false},
      {"select_main_program", true, false},
      {"play_main", true, true},
      {"cue_main_start", true, true},
      {"cue_main_end", true, true},
      {"pause_main", true, true},
      {"reset_main", true, true},
      {"seek_main", true, true},
      {"start_cut_capture", true, true},
      {"finish_cut_capture", true, true},
      {"vol_main", true, false},
      {"set_extra_track_fade_out_seconds", true, true},
      {"set_extra_track_played_threshold_percent", true, true},
      {"set_extra_track_played_visible_minutes", true, true},
      {"play_cm", true, true},
      {"pause_cm", true, true},
      {"reset_cm", true, true},
      {"vol_cm", true, false},
      {"set_cm_repeat", true, false},
      {"pick_cm", true, true},
      {"clear_cm", true, false},
      {"update_segment", true, true},
      {"add_segment", true, true},
      {"delete_segment", true, true},
      {"reorder_segment", true, true},
      {"reorder_extra_track", false, true},
      {"play_cut", true, true},
      {"stop_cut", true, true},
      {"play_extra_track", true, true},
      {"fade_extra_track", true, true},
      {"reset_extra_track", true, true},
      {"toggle_pause_reset_mode", false, true},
      {"set_remote_deck_split", true, false},
      {"set_special_mode", true, true},
      {"special_play", true, true},
      {"special_reset", true, true},
      {"special_select", false, true},
      {"special_next", true, true},
      {"special_stop", true, true},
      {"special_vol", true, true},
  };
  return rows;
}

const TvnRemoteCommandName *TvnRemoteCommands::find(const QString &name) {
  for (const auto &row : table())
    if (name == QLatin1String(row.name)) return &row;
  return nullptr;
}

bool TvnRemoteCommands::masterOnly(const QString &name) {
  const TvnRemoteCommandName *row = find(name);
  return row && row->masterOnly;
}

QString TvnRemoteCommands::commandName(const Json &body) {
  if (!body.is_object()) return {};
  for (const char *key : {"action", "type"}) {
    const auto it = body.find(key);
    if (it != body.end() && !it->is_null()) return tvn::jsonValueText(*it);
  }
  return {};
}

TvnRemoteCommands::TvnRemoteCommands(TvnLogSink &log, QObject *parent) : QObject(parent), m_log(log) {}

void TvnRemoteCommands::add(const QString &name, Operation operation) {
  if (!find(name)) throw std::logic_error("no remote command named " + name.toStdString());
  m_rows.insert(name, std::move(operation));
}

QStringList TvnRemoteCommands::pendingNames() const {
  QStringList names;
  for (const auto &row : table())
    if (!m_rows.contains(QLatin1String(row.name))) names << QLatin1String(row.name);
  return names;
}

QCoro::Task<> TvnRemoteCommands::executeRemoteCommand(Json body) {
  const QString name = commandName(body);
  if (name.isEmpty()) co_return;
  m_log.markHostInteraction();
  const TvnRemoteCommandName *row = find(name);
  const auto operation = m_rows.constFind(name);
  if (!row || operation == m_rows.constEnd()) {
    m_log.appendLog(QStringLiteral("Unbekannter Remote-Befehl: ") + name);
    co_return;
  }
  const Operation run = *operation;  // the table may change while it runs
  auto task = run(body);
  if (row->waits || task.isReady()) {
    co_await task;
    co_return;
  }
  tvn::startDetached(std::move(task), QStringLiteral("Remote-Befehl ") + name);
}
