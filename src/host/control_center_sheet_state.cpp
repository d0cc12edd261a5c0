/*
 * Keeps the sheet's team cards in step with the library: setting a library, its new lists and a
 * finished team action all end in refreshTeams, while a new center only changes which signal is
 * listened to.
 */
#include "control_center_sheet_state.h"

#include "control_center_host.h"
#include "team_library.h"

TvnControlCenterSheetState::TvnControlCenterSheetState(QObject *parent) : QObject(parent) {}

void TvnControlCenterSheetState::setLibrary(TvnTeamLibrary *library) {
  if (m_library == library) return;
  if (m_libraryLink) disconnect(m_libraryLink);
  m_library = library;
  // The library announces only new lists: each one is taken.
  if (library) m_libraryLink = connect(library, &TvnTeamLibrary::teamsChanged, this, &TvnControlCenterSheetState::refreshTeams);
  emit inputsChanged();
  refreshTeams();
}

void TvnControlCenterSheetState::setCenter(TvnControlCenterHost *center) {
  if (m_center == center) return;
  if (m_centerLink) disconnect(m_centerLink);
  m_center = center;
  if (center)
    m_centerLink =
        connect(center, &TvnControlCenterHost::teamActionFinished, this, &TvnControlCenterSheetState::refreshTeams);
  emit inputsChanged();
}

// An unset or already destroyed library reads as null here, which empties the cards.
void TvnControlCenterSheetState::refreshTeams() { m_teams.reset(m_library ? m_library->teams() : std::vector<TvnTeamPtr>{}); }
