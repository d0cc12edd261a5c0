/*
 * Turns what the account screens hold (typed text, role names, backend errors, the loaded
 * snapshot) into the words and view names they show. The form checks share one convention: an
 * empty string accepts the input, other text is the reason to display. Nothing is kept between
 * calls, and translations are looked up each time, so a text stored by a caller stays in the
 * language of that call. Page view and pill read the same optional snapshot, where none means
 * nothing has loaded.
 */
#include "account_texts.h"

#include "account_service.h"

#include <QCoreApplication>

namespace tvn::account {

bool isValidEmail(const QString &text) {
  const qsizetype at = text.indexOf(QLatin1Char('@'));
  return at >= 0 && text.mid(at + 1).contains(QLatin1Char('.'));
}

QString authMessage(const QString &errorMessage) {
  const QString lower = errorMessage.toLower();
  if (lower.contains(QLatin1String("invalid login credentials"))) return QCoreApplication::translate("account_texts", "E-Mail oder Passwort ist nicht korrekt.");
  if (lower.contains(QLatin1String("email not confirmed"))) return QCoreApplication::translate("account_texts", "Bitte zuerst die E-Mail-Adresse bestätigen.");
  return errorMessage;
}

QString validatePassword(const QString &password) {
  // Length comes first, so a short password gets this text even if it also lacks a digit.
  // "abcdefgh12" has 10 units and passes here, but fails below for want of a capital.
  if (password.size() < 10) return QCoreApplication::translate("account_texts", "Mindestens 10 Zeichen erforderlich.");
  bool lower = false, upper = false, digit = false;
  for (const QChar c : password) {
    const char16_t u = c.unicode();
    // A flag stays set once a matching character was seen. "Ä" counts towards the length but not
    // as a capital.
    lower = lower || (u >= u'a' && u <= u'z');
    upper = upper || (u >= u'A' && u <= u'Z');
    digit = digit || (u >= u'0' && u <= u'9');
  }
  if (!lower || !upper || !digit) return QCoreApplication::translate("account_texts", "Groß-, Kleinbuchstaben und eine Zahl erforderlich.");
  return QString();
}

QString signInEmailError(const QString &email) {
  if (isValidEmail(email.trimmed())) return QString();
  return QCoreApplication::translate("account_texts", "Bitte eine gültige E-Mail eingeben.");
}

// Asks for the length alone, not for the character classes validatePassword demands of a new
// password, so an existing password without a digit still gets through.
QString signInPasswordError(const QString &password) {
  // Not trimmed: blanks are part of a password.
  if (password.size() >= 10) return QString();
  return QCoreApplication::translate("account_texts", "Mindestens 10 Zeichen erforderlich.");
}

QString repeatPasswordError(const QString &repeat, const QString &password) {
  // Compared exactly, case and blanks included. Two empty fields are equal and give no error here;
  // the password's own length check catches them.
  if (repeat == password) return QString();
  return QCoreApplication::translate("account_texts", "Die Passwörter stimmen nicht überein.");
}

QString workspaceRoleLabel(const QString &role) {
  if (role == QLatin1String("owner")) return QCoreApplication::translate("account_texts", "Inhaber");
  if (role == QLatin1String("admin")) return QStringLiteral("Admin");
  if (role == QLatin1String("trainer")) return QStringLiteral("Trainer");
  if (role == QLatin1String("technician")) return QCoreApplication::translate("account_texts", "Techniker");
  return QCoreApplication::translate("account_texts", "Lesen");
}

QString clubMemberErrorMessage(const QString &errorMessage) {
  // QT_TRANSLATE_NOOP only marks the literals for extraction. The table is built once and stays
  // untranslated; the lookup below translates in the language active then.
  static const std::pair<const char *, const char *> known[] = {
      {"club_member_account_not_found", QT_TRANSLATE_NOOP("account_texts", "Für diese E-Mail besteht noch kein Tenvaro-Konto.")},
      {"club_member_email_not_confirmed", QT_TRANSLATE_NOOP("account_texts", "Die Person muss ihre E-Mail-Adresse zuerst bestätigen.")},
      {"club_member_already_member", QT_TRANSLATE_NOOP("account_texts", "Diese Person gehört bereits zum Verein.")},
      {"club_member_admin_limit", QT_TRANSLATE_NOOP("account_texts", "Für diesen Verein sind bereits zwei Verwaltungszugänge vergeben.")},
      {"club_member_admin_forbidden", QT_TRANSLATE_NOOP("account_texts", "Nur der Vereinsinhaber darf Administratoren hinzufügen.")},
      {"club_member_forbidden", QT_TRANSLATE_NOOP("account_texts", "Nur Inhaber oder Administratoren dürfen Zugänge hinzufügen.")},
      {"club_member_email_invalid", QT_TRANSLATE_NOOP("account_texts", "Bitte eine gültige E-Mail eingeben.")},
  };
  // The code may stand anywhere in the message. No listed code is part of another, so table order
  // matters only for a message holding two of them.
  for (const auto &[code, text] : known)
    if (errorMessage.contains(QLatin1String(code))) return QCoreApplication::translate("account_texts", text);
  return QCoreApplication::translate("account_texts", "Zugang konnte nicht hinzugefügt werden: %1").arg(errorMessage);
}

QString signInMethodText(const QSet<QString> &providers) {
  QStringList methods{QCoreApplication::translate("account_texts", "E-Mail")};
  // Asked by name because a QSet has no defined order: "apple" and "google" give "E-Mail & Google
  // & Apple" whichever was inserted first.
  if (providers.contains(QStringLiteral("google"))) methods << QStringLiteral("Google");
  if (providers.contains(QStringLiteral("apple"))) methods << QStringLiteral("Apple");
  return methods.join(QStringLiteral(" & "));
}

QString accountPageView(bool busy, const std::optional<TvnAccountSnapshot> &snapshot, bool passwordRecoveryMode) {
  const bool signedIn = snapshot && snapshot->state == TvnAccountState::signedIn;
  // A reload with a snapshot at hand falls through and keeps its view, so the page does not jump
  // back to the progress display.
  if (busy && !snapshot) return QStringLiteral("progress");
  if (passwordRecoveryMode && signedIn) return QStringLiteral("newPassword");
  if (signedIn) return QStringLiteral("signedIn");
  if (snapshot && snapshot->state == TvnAccountState::unavailable) return QStringLiteral("unavailable");
  return QStringLiteral("signedOut");
}

bool canManageClub(const QString &role) { return role == QLatin1String("owner") || role == QLatin1String("admin"); }

// The order of the tests matters: past the second return the snapshot is known to exist and is
// dereferenced without a check. The braces fill PillLook by position, and its first six fields are
// all QStrings, so reordering them compiles without complaint and needs a change in each return
// here.
PillLook pillLook(const std::optional<TvnAccountSnapshot> &snapshot, bool serverConfigured) {
  // A computer without an account server is no fault: the rest of the program
  // works without one, so the pill says so calmly instead of warning.
  if (!serverConfigured)
    return {QCoreApplication::translate("account_texts", "Ohne Vereinskonto"), QCoreApplication::translate("account_texts", "Account"),
            QCoreApplication::translate("account_texts", "Vereinskonten sind auf diesem Computer nicht eingerichtet."),
            QStringLiteral("person"), QStringLiteral("neutral"), QCoreApplication::translate("account_texts", "Verwalten"), false};
  if (!snapshot)
    return {QCoreApplication::translate("account_texts", "Account wird geprüft"), QCoreApplication::translate("account_texts", "Prüfen"), QCoreApplication::translate("account_texts", "Account-Status wird geladen"),
            QStringLiteral("person-search"), QStringLiteral("neutral"), QCoreApplication::translate("account_texts", "Verwalten"), false};
  switch (snapshot->state) {
    case TvnAccountState::signedIn: {
      // Stale data still means signed in, but must be caught before the positive look, which lets
      // the pill shrink to its icon.
      if (snapshot->isStale)
        return {QCoreApplication::translate("account_texts", "Account offline"), QCoreApplication::translate("account_texts", "Offline"),
                QCoreApplication::translate("account_texts", "Angemeldet, Account-Daten momentan nicht erreichbar"), QStringLiteral("cloud-off"),
                QStringLiteral("attention"), QCoreApplication::translate("account_texts", "Verwalten"), false};
      // A name or email of blanks counts as missing: name " Jo " without an email gives
      // "Angemeldet: Jo" and the tooltip "Account verwalten".
      const QString name = snapshot->displayName.value_or(QString()).trimmed();
      const QString email = snapshot->email.value_or(QString()).trimmed();
      return {name.isEmpty() ? QCoreApplication::translate("account_texts", "Angemeldet") : QCoreApplication::translate("account_texts", "Angemeldet: %1").arg(name),
              QCoreApplication::translate("account_texts", "Angemeldet"),
              email.isEmpty() ? QCoreApplication::translate("account_texts", "Account verwalten") : QCoreApplication::translate("account_texts", "Angemeldet als %1").arg(email),
              QStringLiteral("account-circle"), QStringLiteral("positive"), QCoreApplication::translate("account_texts", "Verwalten"), true};
    }
    case TvnAccountState::signedOut:
      return {QCoreApplication::translate("account_texts", "Nicht angemeldet"), QCoreApplication::translate("account_texts", "Anmelden"), QCoreApplication::translate("account_texts", "Account öffnen und anmelden"),
              QStringLiteral("person"), QStringLiteral("neutral"), QCoreApplication::translate("account_texts", "Anmelden"), false};
    case TvnAccountState::unavailable:
      break;
  }
  return {QCoreApplication::translate("account_texts", "Account nicht verfügbar"), QCoreApplication::translate("account_texts", "Account"),
          snapshot->message.value_or(QCoreApplication::translate("account_texts", "Account-Dienst nicht verfügbar")), QStringLiteral("cloud-off"),
          QStringLiteral("attention"), QCoreApplication::translate("account_texts", "Verwalten"), false};
}

}  // namespace tvn::account

// The qualified name is needed: a plain isValidEmail would find this method itself and recurse.
bool TvnAccount::isValidEmail(const QString &text) const { return tvn::account::isValidEmail(text); }
