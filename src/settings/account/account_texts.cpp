#include "account_texts.h"

#include "account_service.h"

namespace tvn::account {

bool isValidEmail(const QString &text) {
  const qsizetype at = text.indexOf(QLatin1Char('@'));
  return at >= 0 && text.mid(at + 1).contains(QLatin1Char('.'));
}

QString authMessage(const QString &errorMessage) {
  const QString lower = errorMessage.toLower();
  if (lower.contains(QLatin1String("invalid login credentials"))) return QStringLiteral("E-Mail oder Passwort ist nicht korrekt.");
  if (lower.contains(QLatin1String("email not confirmed"))) return QStringLiteral("Bitte zuerst die E-Mail-Adresse bestätigen.");
  return errorMessage;
}

QString validatePassword(const QString &password) {
  if (password.size() < 10) return QStringLiteral("Mindestens 10 Zeichen erforderlich.");
  bool lower = false, upper = false, digit = false;
  for (const QChar c : password) {
    const char16_t u = c.unicode();
    lower = lower || (u >= u'a' && u <= u'z');
    upper = upper || (u >= u'A' && u <= u'Z');
    digit = digit || (u >= u'0' && u <= u'9');
  }
  if (!lower || !upper || !digit) return QStringLiteral("Groß-, Kleinbuchstaben und eine Zahl erforderlich.");
  return QString();
}

QString signInEmailError(const QString &email, bool english) {
  if (isValidEmail(email.trimmed())) return QString();
  return english ? QStringLiteral("Please enter a valid email address.") : QStringLiteral("Bitte eine gültige E-Mail eingeben.");
}

QString signInPasswordError(const QString &password, bool english) {
  // Not trimmed: blanks are part of a password.
  if (password.size() >= 10) return QString();
  return english ? QStringLiteral("At least 10 characters are required.") : QStringLiteral("Mindestens 10 Zeichen erforderlich.");
}

QString repeatPasswordError(const QString &repeat, const QString &password, bool english) {
  if (repeat == password) return QString();
  return english ? QStringLiteral("The passwords do not match.") : QStringLiteral("Die Passwörter stimmen nicht überein.");
}

QString workspaceRoleLabel(bool english, const QString &role) {
  if (role == QLatin1String("owner")) return english ? QStringLiteral("Owner") : QStringLiteral("Inhaber");
  if (role == QLatin1String("admin")) return QStringLiteral("Admin");
  if (role == QLatin1String("trainer")) return QStringLiteral("Trainer");
  if (role == QLatin1String("technician")) return english ? QStringLiteral("Technician") : QStringLiteral("Techniker");
  return english ? QStringLiteral("Read only") : QStringLiteral("Lesen");
}

QString clubMemberErrorMessage(const QString &errorMessage) {
  static const std::pair<const char *, const char *> known[] = {
      {"club_member_account_not_found", "Für diese E-Mail besteht noch kein Tenvaro-Konto."},
      {"club_member_email_not_confirmed", "Die Person muss ihre E-Mail-Adresse zuerst bestätigen."},
      {"club_member_already_member", "Diese Person gehört bereits zum Verein."},
      {"club_member_admin_limit", "Für diesen Verein sind bereits zwei Verwaltungszugänge vergeben."},
      {"club_member_admin_forbidden", "Nur der Vereinsinhaber darf Administratoren hinzufügen."},
      {"club_member_forbidden", "Nur Inhaber oder Administratoren dürfen Zugänge hinzufügen."},
      {"club_member_email_invalid", "Bitte eine gültige E-Mail eingeben."},
  };
  for (const auto &[code, text] : known)
    if (errorMessage.contains(QLatin1String(code))) return QString::fromUtf8(text);
  return QStringLiteral("Zugang konnte nicht hinzugefügt werden: ") + errorMessage;
}

QString signInMethodText(bool english, const QSet<QString> &providers) {
  QStringList methods{english ? QStringLiteral("Email") : QStringLiteral("E-Mail")};
  if (providers.contains(QStringLiteral("google"))) methods << QStringLiteral("Google");
  if (providers.contains(QStringLiteral("apple"))) methods << QStringLiteral("Apple");
  return methods.join(QStringLiteral(" & "));
}

QString accountPageView(bool busy, const std::optional<TvnAccountSnapshot> &snapshot, bool passwordRecoveryMode) {
  const bool signedIn = snapshot && snapshot->state == TvnAccountState::signedIn;
  if (busy && !snapshot) return QStringLiteral("progress");
  if (passwordRecoveryMode && signedIn) return QStringLiteral("newPassword");
  if (signedIn) return QStringLiteral("signedIn");
  if (snapshot && snapshot->state == TvnAccountState::unavailable) return QStringLiteral("unavailable");
  return QStringLiteral("signedOut");
}

bool canManageClub(const QString &role) { return role == QLatin1String("owner") || role == QLatin1String("admin"); }

PillLook pillLook(const std::optional<TvnAccountSnapshot> &snapshot) {
  if (!snapshot)
    return {QStringLiteral("Account wird geprüft"), QStringLiteral("Prüfen"), QStringLiteral("Account-Status wird geladen"),
            QStringLiteral("person-search"), QStringLiteral("neutral"), QStringLiteral("Verwalten"), false};
  switch (snapshot->state) {
    case TvnAccountState::signedIn: {
      if (snapshot->isStale)
        return {QStringLiteral("Account offline"), QStringLiteral("Offline"),
                QStringLiteral("Angemeldet, Account-Daten momentan nicht erreichbar"), QStringLiteral("cloud-off"),
                QStringLiteral("attention"), QStringLiteral("Verwalten"), false};
      const QString name = snapshot->displayName.value_or(QString()).trimmed();
      const QString email = snapshot->email.value_or(QString()).trimmed();
      return {name.isEmpty() ? QStringLiteral("Angemeldet") : QStringLiteral("Angemeldet: ") + name,
              QStringLiteral("Angemeldet"),
              email.isEmpty() ? QStringLiteral("Account verwalten") : QStringLiteral("Angemeldet als ") + email,
              QStringLiteral("account-circle"), QStringLiteral("positive"), QStringLiteral("Verwalten"), true};
    }
    case TvnAccountState::signedOut:
      return {QStringLiteral("Nicht angemeldet"), QStringLiteral("Anmelden"), QStringLiteral("Account öffnen und anmelden"),
              QStringLiteral("person"), QStringLiteral("neutral"), QStringLiteral("Anmelden"), false};
    case TvnAccountState::unavailable:
      break;
  }
  return {QStringLiteral("Account nicht verfügbar"), QStringLiteral("Account"),
          snapshot->message.value_or(QStringLiteral("Account-Dienst nicht verfügbar")), QStringLiteral("cloud-off"),
          QStringLiteral("attention"), QStringLiteral("Verwalten"), false};
}

}  // namespace tvn::account

bool TvnAccount::isValidEmail(const QString &text) const { return tvn::account::isValidEmail(text); }
