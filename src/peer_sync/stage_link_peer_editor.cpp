/*
 * Holds the state shown by the editor for the stage link's peer and turns it into display texts.
 * Setters store a value and emit `changed` only if it differs; the text getters compute from the
 * stored values at each call. The address field is kept apart from the peer address and has its
 * own signal. User actions leave as signals: submitting an address or choosing teams does not
 * alter the stored address or selection here, which change only through the setters.
 */
#include "stage_link_peer_editor.h"

#include "peer_heartbeat.h"
#include "team_selection_model.h"
#include "tvn_team_card_list_model.h"
#include "tvn_async.h"
#include "tvn_locale_controller.h"

#include <QSet>
#include <QCoreApplication>

TvnStageLinkPeerEditorModel::TvnStageLinkPeerEditorModel(QObject *parent) : QObject(parent) {
  // The texts are translated when read, so a new language only needs the readers to ask again.
  connect(&TvnLocaleController::instance(), &TvnLocaleController::languageChanged, this,
          &TvnStageLinkPeerEditorModel::changed);
}


// The field must be compared before the stored address is replaced. Going from "peer-a" to
// "peer-b", a field showing "peer-a " follows, since outer spaces don't count, while "peer-x"
// stays.
void TvnStageLinkPeerEditorModel::setPeerAddress(const QString &address) {
  if (address == m_peerAddress) return;
  // Text the coach typed stays; a field still showing the old address follows.
  if (m_fieldText.trimmed() == m_peerAddress.trimmed()) setFieldText(address);
  m_peerAddress = address;
  emit changed();
}

void TvnStageLinkPeerEditorModel::setStatus(const QString &status) {
  if (status == m_status) return;
  m_status = status;
  emit changed();
}

void TvnStageLinkPeerEditorModel::setLastSyncAt(const QDateTime &at) {
  if (at == m_lastSyncAt) return;
  m_lastSyncAt = at;
  emit changed();
}

// The link to the previous list is cut first, so its replacements no longer emit `changed` here.
// Null is accepted and leaves the model without teams.
void TvnStageLinkPeerEditorModel::setTeams(TvnTeamCardListModel *teams) {
  if (teams == m_teams) return;
  disconnect(m_teamsLink);
  m_teams = teams;
  if (teams) m_teamsLink = connect(teams, &TvnTeamCardListModel::teamsReplaced, this, &TvnStageLinkPeerEditorModel::changed);
  emit changed();
}

// The comparison respects order, so the same ids in another order count as a change.
void TvnStageLinkPeerEditorModel::setSelectedTeamIds(const QStringList &ids) {
  if (ids == m_selectedTeamIds) return;
  m_selectedTeamIds = ids;
  emit changed();
}

void TvnStageLinkPeerEditorModel::setConnectedPeerCount(int count) {
  if (count == m_connectedPeerCount) return;
  m_connectedPeerCount = count;
  emit changed();
}

void TvnStageLinkPeerEditorModel::setAutoConnectCount(int count) {
  if (count == m_autoConnectCount) return;
  m_autoConnectCount = count;
  emit changed();
}

void TvnStageLinkPeerEditorModel::setPendingDecisionCount(int count) {
  if (count == m_pendingDecisionCount) return;
  m_pendingDecisionCount = count;
  emit changed();
}

void TvnStageLinkPeerEditorModel::setFieldText(const QString &text) {
  if (text == m_fieldText) return;
  m_fieldText = text;
  emit fieldTextChanged();
}

QString TvnStageLinkPeerEditorModel::statusText() const {
  return tvn::peers::stageLinkStatusShown(m_status);
}

bool TvnStageLinkPeerEditorModel::statusLit() const { return tvn::peers::stageLinkStatusConnected(m_status); }

QString TvnStageLinkPeerEditorModel::syncTimeText() const {
  if (!m_lastSyncAt.isValid()) return QCoreApplication::translate("stage_link_peer_editor", "Noch kein Abgleich");
  return m_lastSyncAt.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

// Names come in the order of the team list, not of the selection, and selected ids without a team
// in the list are left out of the count as well. Two names give "A, B"; five give "A, B +3".
QString TvnStageLinkPeerEditorModel::teamsText() const {
  QStringList names;
  if (m_teams) {
    const QSet<QString> selected(m_selectedTeamIds.begin(), m_selectedTeamIds.end());
    for (const TvnTeamPtr &team : m_teams->teams())
      if (selected.contains(team->id)) names << team->name;
  }
  if (names.isEmpty()) return QCoreApplication::translate("stage_link_peer_editor", "Keine Teams ausgewählt");
  if (names.size() <= 2) return names.join(QStringLiteral(", "));
  return names.mid(0, 2).join(QStringLiteral(", ")) + QStringLiteral(" +") + QString::number(names.size() - 2);
}

// Uses the same match as teamsText(), so it is true exactly when that text names a team.
bool TvnStageLinkPeerEditorModel::teamsLit() const {
  if (!m_teams) return false;
  const QSet<QString> selected(m_selectedTeamIds.begin(), m_selectedTeamIds.end());
  for (const TvnTeamPtr &team : m_teams->teams())
    if (selected.contains(team->id)) return true;
  return false;
}

// Only 1 takes the singular; 0 reads "0 Geräte".
QString TvnStageLinkPeerEditorModel::devicesText() const {
  const int n = m_connectedPeerCount;
  return n == 1 ? QCoreApplication::translate("stage_link_peer_editor", "1 Gerät")
                : QCoreApplication::translate("stage_link_peer_editor", "%1 Geräte").arg(n);
}

QString TvnStageLinkPeerEditorModel::decisionsText() const {
  const int d = m_pendingDecisionCount;
  if (d <= 0) return {};
  return d == 1 ? QCoreApplication::translate("stage_link_peer_editor", "1 Entscheidung offen")
                : QCoreApplication::translate("stage_link_peer_editor", "%1 Entscheidungen offen").arg(d);
}

bool TvnStageLinkPeerEditorModel::selectTeamsEnabled() const { return m_teams && m_teams->count() > 0; }

QString TvnStageLinkPeerEditorModel::noticeLabel() const {
  if (m_pendingDecisionCount > 0) return QCoreApplication::translate("stage_link_peer_editor", "Offene Meldung anzeigen");
  return QCoreApplication::translate("stage_link_peer_editor", "Letzte Meldung anzeigen");
}

// The field is emptied before the signal, so a receiver already sees it blank. The empty address
// stands for no peer; m_peerAddress keeps its value until setPeerAddress() is called.
void TvnStageLinkPeerEditorModel::disconnectAll() {
  setFieldText(QString());
  emit peerAddressSubmitted(QString());
}

void TvnStageLinkPeerEditorModel::selectTeams() {
  // One dialog at a time: further calls do nothing until the open one is answered.
  if (m_selecting || !selectTeamsEnabled()) return;
  m_selecting = true;
  TvnTeamSelectionTexts texts;
  texts.title = QCoreApplication::translate("stage_link_peer_editor", "Teams für Vozad Idod");
  texts.message = QCoreApplication::translate("stage_link_peer_editor", "Wähle nur die bereits auf diesem Gerät vorhandenen Teams, deren Cuts abgeglichen "
                                      "werden sollen. Andere Vereinsteams werden nicht übertragen.");
  texts.confirmLabel = QCoreApplication::translate("stage_link_peer_editor", "Auswahl speichern");
  // Everything comes in as a parameter, not a capture: parameters are copied into the coroutine's
  // frame, while captures would die with the lambda when selectTeams() returns, with the dialog
  // still open. The list of teams is thus also the one from the moment of the call.
  auto choosing = [](QPointer<TvnStageLinkPeerEditorModel> self, std::vector<TvnTeamPtr> teams, QStringList initial,
                     TvnTeamSelectionTexts texts) -> QCoro::Task<> {
    auto asking = showTeamSelectionDialog(std::move(teams), initial, QStringLiteral("Vozad Idod"), texts, true);
    const std::optional<QStringList> chosen = co_await asking;
    // The model may have been destroyed while the dialog was open; the QPointer is null then and
    // no member may be touched.
    if (!self) co_return;
    // Cleared before the signal and for a cancelled dialog too, so a receiver may open the
    // selection again at once.
    self->m_selecting = false;
    // No value means no choice was made and nothing is sent; an empty list is a choice and is
    // sent.
    if (chosen) emit self->selectedTeamIdsChosen(*chosen);
  };
  tvn::startDetached(choosing(this, m_teams->teams(), m_selectedTeamIds, texts), QStringLiteral("selectTeams"));
}
