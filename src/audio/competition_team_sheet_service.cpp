/*
 * Asks for a team through the dialog host: the teams become id and name rows, the coroutine waits
 * for the dialog's answer, and that answer is checked against the same list.
 */
#include "competition_team_sheet_service.h"

#include "tvn_dialog_host.h"

#include <QVariantList>

QCoro::Task<std::optional<QString>> TvnQmlCompetitionTeamSheet::chooseTeam(std::vector<TvnTeamPtr> teams,
                                                                           std::optional<QString> currentTeamId) {
  QVariantList rows;
  // Null entries get no row and are skipped again in the check below.
  for (const TvnTeamPtr &team : teams)
    if (team) rows << QVariantMap{{QStringLiteral("id"), team->id}, {QStringLiteral("name"), team->name}};
  const QVariantMap properties{{QStringLiteral("teams"), rows},
                               {QStringLiteral("currentTeamId"), currentTeamId.value_or(QString())}};
  auto opening = TvnDialogHost::instance().open(QStringLiteral("CompetitionTeamSheet"), properties);
  const QVariant answer = co_await opening;
  // Only an id the sheet was given counts as a choice.
  if (answer.typeId() != QMetaType::QString) co_return std::nullopt;
  const QString id = answer.toString();
  for (const TvnTeamPtr &team : teams)
    if (team && team->id == id) co_return id;
  // Text matching no listed team ends like a closed sheet.
  co_return std::nullopt;
}

void tvn::audio::installCompetitionTeamSheet() {
  TvnCompetitionTeamSheet::setInstance(std::make_shared<TvnQmlCompetitionTeamSheet>());
}
