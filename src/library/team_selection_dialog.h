#pragma once
// Asking the user to pick teams: the dialog's call, apart from its model, so
// a caller needs no view type to open it.

#include "tvn_team.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

// What a caller may say in its own words; empty keeps the dialog's German text.
struct TvnTeamSelectionTexts {
  QString title;
  QString message;
  QString confirmLabel;
};

// Shows the dialog over the program's window and gives the chosen ids, or
// none when the user left it. `dismissible`: a tap outside leaves it.
QCoro::Task<std::optional<QStringList>> showTeamSelectionDialog(std::vector<TvnTeamPtr> teams,
                                                                QStringList initialSelectedIds, QString hostName,
                                                                TvnTeamSelectionTexts texts = {},
                                                                bool dismissible = true);
