#pragma once
// The account screens' rules that are pure functions of their input: the
// email and password checks of the forms, the texts of roles and backend
// errors, and how the status pill looks for a snapshot. Kept apart from the
// views so each can be checked by a table.

#include "account_records.h"

#include <QSet>
#include <QString>
#include <optional>

namespace tvn::account {

// Contains "@", and the part after the first "@" contains ".".
bool isValidEmail(const QString &text);

// The text shown for an authentication error of the backend client: two
// messages get German texts, every other one is shown as it is.
QString authMessage(const QString &errorMessage);

// The rule for a new password (lengths in UTF-16 units, letters ASCII only):
// empty when valid, else the reason in the active language.
QString validatePassword(const QString &password);

// The sign-in form's own checks: empty when valid.
QString signInEmailError(const QString &email);
QString signInPasswordError(const QString &password);
QString repeatPasswordError(const QString &repeat, const QString &password);

// "Inhaber", "Admin", "Trainer", "Techniker", else "Lesen", in the active language.
QString workspaceRoleLabel(const QString &role);

// The text for a failure of adding club access: the first known code in the
// backend's message wins; an unknown one is shown behind a prefix.
QString clubMemberErrorMessage(const QString &errorMessage);

// "E-Mail" followed by the linked providers the screens know, joined by " & ".
QString signInMethodText(const QSet<QString> &providers);

// The account page's main view, first match wins: "progress" while the first
// load runs, "newPassword" in recovery mode once signed in, "signedIn",
// "unavailable", else "signedOut".
QString accountPageView(bool busy, const std::optional<TvnAccountSnapshot> &snapshot, bool passwordRecoveryMode);

// Owners and administrators may give access to their club.
bool canManageClub(const QString &role);

// How the account pill and card look for a snapshot (none: still loading), on a
// computer with or without an account server.
struct PillLook {
  QString label;
  QString compactLabel;
  QString tooltip;
  QString iconName;
  QString tone;  // "attention", "positive" or "neutral": the accent colour
  QString actionWord;  // of the card form
  bool mayCollapse = false;  // signed in and up to date
};
PillLook pillLook(const std::optional<TvnAccountSnapshot> &snapshot, bool serverConfigured = true);

}  // namespace tvn::account
