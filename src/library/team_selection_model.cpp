/*
 * Holds the list of teams offered in a selection dialog together with the ids picked so far, and
 * runs the dialog to its answer. The constructor fixes the teams and the starting selection; after
 * that toggleTeam and selectAll change the selection, and both report through changed(), which
 * refreshes the rows and the texts around them. showTeamSelectionDialog builds the model, passes
 * it to the dialog host and waits. Its result is taken from the dialog's answer, not read from the
 * model.
 */
#include "team_selection_model.h"

#include "tvn_dialog_host.h"
#include "tvn_shown_names.h"

#include <QCoreApplication>

#include <algorithm>

TvnTeamSelectionModel::TvnTeamSelectionModel(std::vector<TvnTeamPtr> teams, const QStringList &initialSelectedIds,
                                             const QString &hostName, const TvnTeamSelectionTexts &texts,
                                             QObject *parent)
    : QAbstractListModel(parent),
      m_teams(std::move(teams)),
      m_title(texts.title.isEmpty() ? QCoreApplication::translate("team_selection_model", "Teams für Standalone laden") : texts.title),
      m_message(texts.message.isEmpty() ? defaultMessage(hostName) : texts.message),
      m_confirmLabel(texts.confirmLabel.isEmpty() ? QCoreApplication::translate("team_selection_model", "Auswahl laden") : texts.confirmLabel) {
  // Keeps the selection a duplicate-free subset of the offered teams: with teams a and b, initial
  // ids b, x, b leave just b.
  for (const QString &id : initialSelectedIds) {
    const bool offered = std::any_of(m_teams.begin(), m_teams.end(), [&](const TvnTeamPtr &t) { return t->id == id; });
    if (offered && !m_selectedIds.contains(id)) m_selectedIds << id;
  }
}

int TvnTeamSelectionModel::rowCount(const QModelIndex &parent) const {
  // The list is flat, so a valid parent, which is a row, has no children.
  return parent.isValid() ? 0 : int(m_teams.size());
}

QVariant TvnTeamSelectionModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= int(m_teams.size())) return {};
  const TvnTeam &team = *m_teams[std::size_t(index.row())];
  switch (role) {
    case IdRole: return team.id;
    case NameRole: return tvn::shownName(team.name);
    // Blank is none: the tile shows the name alone.
    case CategoryRole: return team.category.trimmed();
    case SelectedRole: return m_selectedIds.contains(team.id);
    default: return {};
  }
}

QHash<int, QByteArray> TvnTeamSelectionModel::roleNames() const {
  return {{IdRole, "teamId"}, {NameRole, "name"}, {CategoryRole, "category"}, {SelectedRole, "selected"}};
}

QString TvnTeamSelectionModel::counterText() const {
  if (m_selectedIds.isEmpty()) return QCoreApplication::translate("team_selection_model", "Noch nichts ausgewählt");
  return QCoreApplication::translate("team_selection_model", "%1 von %2 ausgewählt").arg(selectedCount()).arg(teamCount());
}

QString TvnTeamSelectionModel::toggleAllLabel() const {
  return allSelected() ? QCoreApplication::translate("team_selection_model", "Leeren") : QCoreApplication::translate("team_selection_model", "Alle");
}

void TvnTeamSelectionModel::toggleTeam(const QString &teamId, bool selected) {
  // A call that asks for the present state ends here and emits no signals.
  if (selected == m_selectedIds.contains(teamId)) return;
  if (selected) {
    // An id that no offered team has is ignored, as in the constructor.
    const bool offered =
        std::any_of(m_teams.begin(), m_teams.end(), [&](const TvnTeamPtr &t) { return t->id == teamId; });
    if (!offered) return;
    m_selectedIds << teamId;
  } else {
    m_selectedIds.removeAll(teamId);
  }
  changed();
}

void TvnTeamSelectionModel::selectAll() {
  // Works as a toggle: with equal counts it empties the selection, otherwise it fills it.
  if (selectedCount() == teamCount()) {
    m_selectedIds.clear();
  } else {
    // Starting from empty puts the ids in team order, whatever order they were tapped in.
    m_selectedIds.clear();
    for (const TvnTeamPtr &team : m_teams)
      if (!m_selectedIds.contains(team->id)) m_selectedIds << team->id;
  }
  changed();
}

void TvnTeamSelectionModel::changed() {
  // An empty list has no first or last row to name, so only the selection signal goes out then.
  if (!m_teams.empty()) emit dataChanged(index(0), index(int(m_teams.size()) - 1), {SelectedRole});
  emit selectionChanged();
}

// A share of the screen, held within fixed bounds; a square screen counts as portrait. 1280 x 800
// gives 691.2 x 720, while 400 x 900 gives 360 x 620, because 648 is cut to the upper bound.
QSizeF TvnTeamSelectionModel::dialogSize(QSizeF screen) {
  const bool landscape = screen.width() > screen.height();
  if (landscape)
    return {std::clamp(screen.width() * 0.54, 360.0, 820.0), std::clamp(screen.height() * 0.9, 420.0, 900.0)};
  return {std::clamp(screen.width() * 0.9, 360.0, 520.0), std::clamp(screen.height() * 0.72, 460.0, 620.0)};
}

QString TvnTeamSelectionModel::defaultMessage(const QString &hostName) {
  const QString host = hostName.trimmed();
  return QCoreApplication::translate("team_selection_model",
                                     "Wähle aus, welche Teams von %1 inklusive Musik auf diesem Gerät gespeichert werden sollen.")
      .arg(host.isEmpty() ? QCoreApplication::translate("team_selection_model", "diesem Host") : host);
}

QCoro::Task<std::optional<QStringList>> showTeamSelectionDialog(std::vector<TvnTeamPtr> teams,
                                                                QStringList initialSelectedIds, QString hostName,
                                                                TvnTeamSelectionTexts texts, bool dismissible) {
  // The model goes after the dialog item, which the dialog host deletes first.
  std::unique_ptr<TvnTeamSelectionModel, void (*)(QObject *)> model(
      new TvnTeamSelectionModel(std::move(teams), initialSelectedIds, hostName, texts),
      [](QObject *o) { o->deleteLater(); });
  // The dialog gets a plain pointer; ownership stays with this coroutine's frame, which lives
  // until the answer has come.
  const QVariantMap properties{{QStringLiteral("viewModel"), QVariant::fromValue(static_cast<QObject *>(model.get()))},
                               {QStringLiteral("dismissible"), dismissible}};
  auto opening = TvnDialogHost::instance().open(QStringLiteral("RemoteStandaloneTeamsDialog"), properties);
  const QVariant answer = co_await opening;
  // Leaving without a list gives none, which callers must keep apart from an empty list, a
  // selection of no teams.
  if (!answer.isValid() || answer.isNull() || !answer.canConvert<QStringList>()) co_return std::nullopt;
  co_return answer.toStringList();
}
