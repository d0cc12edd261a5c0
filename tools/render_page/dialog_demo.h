#pragma once
// Demo data for the dialogs tvn-render opens with --demo: a view model with
// made-up entries for each team dialog.

#include <QObject>
#include <QString>

namespace tvn::render {
// The view model the dialog `qmlType` shows in the demo `variant` (empty: the
// usual one), or null when the type has no demo.
QObject *makeDialogDemo(const QString &qmlType, const QString &variant);
}  // namespace tvn::render
