#pragma once
// Demo data for the dialogs tvn-render opens with --demo: a view model with
// made-up entries for each team dialog.

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace tvn::render {
// The view model the dialog `qmlType` shows in the demo `variant` (empty: the
// usual one), or null when the type has no demo.
QObject *makeDialogDemo(const QString &qmlType, const QString &variant);
// The properties a view (not a dialog) shows in its demo, with objects owned
// by `owner`; empty when the type has no view demo.
QVariantMap makeViewDemo(const QString &qmlType, const QString &variant, QObject *owner);
}  // namespace tvn::render
