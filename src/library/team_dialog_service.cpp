#include "team_dialog_service.h"

#include "team_dialog_states.h"
#include "tvn_dialog_host.h"

#include <QQuickWindow>
#include <QTimer>

namespace {

// The view model lives as long as the dialog that shows it: it goes after
// the dialog item, which the dialog host deletes first.
struct LaterDelete {
  void operator()(QObject *object) const {
    if (object) object->deleteLater();
  }
};
template <typename T>
using StatePtr = std::unique_ptr<T, LaterDelete>;

QVariantMap withState(QObject *state) { return {{QStringLiteral("viewModel"), QVariant::fromValue(state)}}; }

// Runs `action` once the next frame of the dialogs' window has been drawn, so
// what it opens comes in place of the closed dialog, never above it.
void afterNextFrame(std::function<void()> action) {
  QQuickWindow *window = TvnDialogHost::instance().window();
  if (!window || !window->isVisible()) {
    QTimer::singleShot(0, std::move(action));
    return;
  }
  auto shared = std::make_shared<std::function<void()>>(std::move(action));
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [shared, connection] {
    QObject::disconnect(*connection);
    if (*shared) {
      auto run = std::move(*shared);
      *shared = nullptr;
      // Out of the render signal, on the next turn of the event loop.
      QTimer::singleShot(0, run);
    }
  });
  window->update();
}

}  // namespace

QCoro::Task<std::optional<TvnTeamCreateResult>> TvnQmlTeamDialogs::createTeam() {
  StatePtr<TvnTeamCreateDialogState> state(new TvnTeamCreateDialogState);
  auto opening = TvnDialogHost::instance().open(QStringLiteral("TvnTeamCreateDialog"), withState(state.get()));
  const QVariant answer = co_await opening;
  state->close();
  if (answer.toBool()) co_return state->result();
  co_return std::nullopt;
}

QCoro::Task<std::optional<TvnTeamEditResult>> TvnQmlTeamDialogs::editTeam(TvnTeamEditRequest request) {
  StatePtr<TvnTeamEditDialogState> state(new TvnTeamEditDialogState(request));
  auto opening = TvnDialogHost::instance().open(QStringLiteral("TeamCategoryDialog"), withState(state.get()));
  const QVariant answer = co_await opening;
  state->close();
  if (answer.toBool()) co_return state->result();
  // A season action closed the dialog: unsaved edits go, the action runs.
  const QString action = state->seasonAction();
  if (action == QLatin1String("new-season") && request.startNewSeason) afterNextFrame(request.startNewSeason);
  if (action == QLatin1String("history") && request.showSeasonHistory) afterNextFrame(request.showSeasonHistory);
  co_return std::nullopt;
}

QCoro::Task<bool> TvnQmlTeamDialogs::confirmDelete(TvnTeamPtr team) {
  StatePtr<TvnTeamDeleteConfirmState> state(new TvnTeamDeleteConfirmState(team ? team->name : QString()));
  auto opening = TvnDialogHost::instance().open(QStringLiteral("TeamDeleteConfirmDialog"), withState(state.get()));
  const QVariant answer = co_await opening;
  // The dialog answers true only while the word matched; checked again here.
  co_return answer.toBool() && state->confirmed();
}

QCoro::Task<std::optional<TvnCountmasterPickerResult>> TvnQmlTeamDialogs::pickCountmasterTrack(
    std::vector<TvnCountmasterTrackEntry> entries) {
  StatePtr<TvnCountmasterPickerState> state(new TvnCountmasterPickerState(std::move(entries)));
  auto opening = TvnDialogHost::instance().open(QStringLiteral("CountmasterPickerDialog"), withState(state.get()));
  const QVariant answer = co_await opening;
  state->close();
  const QVariantMap map = answer.toMap();
  if (map.value(QStringLiteral("importFile")).toBool()) co_return TvnCountmasterPickerResult{std::nullopt, true};
  const QString track = map.value(QStringLiteral("cmTrack")).toString();
  if (track.isEmpty()) co_return std::nullopt;
  co_return TvnCountmasterPickerResult{track, false};
}

void tvn::library::installTeamDialogs() { TvnTeamDialogs::setInstance(std::make_shared<TvnQmlTeamDialogs>()); }
