/*
 * Builds user, workspace and member records from JSON and gives workspace members their sort order
 * and role labels. Most fields are read through readText, which puts a fallback in place of a
 * missing, null or blank value, so a row that is not an object still yields a record of defaults.
 */
#include "account_records.h"

#include <QCoreApplication>

// One default-constructed snapshot, built at the first call and shared by every caller, so the
// returned reference stays valid after the call.
const TvnAccountSnapshot &TvnAccountSnapshot::signedOut() {
  static const TvnAccountSnapshot snapshot;
  return snapshot;
}

TvnBackendUser TvnBackendUser::fromJson(const tvn::Json &user) {
  TvnBackendUser result;
  if (!user.is_object()) return result;
  result.id = tvn::account::readText(user, "id", QString());
  const auto email = user.find("email");
  // Only a JSON string sets the email; otherwise it stays unset, and displayNameFromUser then uses
  // its fixed text.
  if (email != user.end() && email->is_string()) result.email = QString::fromStdString(email->get<std::string>());
  const auto metadata = user.find("user_metadata");
  if (metadata != user.end() && metadata->is_object()) result.metadata = *metadata;
  const auto identities = user.find("identities");
  if (identities != user.end() && identities->is_array()) {
    for (const auto &identity : *identities) {
      if (!identity.is_object()) continue;
      const QString provider = tvn::account::readText(identity, "provider", QString());
      // Two identities of the same provider give one entry, kept in the order first seen.
      if (!provider.isEmpty() && !result.identityProviders.contains(provider)) result.identityProviders.append(provider);
    }
  }
  return result;
}

namespace tvn::account {

QString readText(const Json *value, const QString &fallback) {
  if (!value || value->is_null()) return fallback;
  const QString text = jsonValueText(*value).trimmed();
  return text.isEmpty() ? fallback : text;
}

QString readText(const Json &object, const char *key, const QString &fallback) {
  if (!object.is_object()) return fallback;
  const auto found = object.find(key);
  return readText(found == object.end() ? nullptr : &*found, fallback);
}

QString displayNameFromUser(const TvnBackendUser &user) {
  const QString fallback = user.email ? *user.email : QStringLiteral("Tenvaro Account");
  const Json &meta = user.metadata;
  // The key decides by being there: if display_name is null or blank, the fallback is taken and
  // full_name is not tried.
  if (meta.is_object() && meta.contains("display_name")) return readText(meta, "display_name", fallback);
  return readText(meta, "full_name", fallback);
}

TvnWorkspace workspaceFromMap(const Json &row) {
  const auto kind = row.is_object() ? row.find("kind") : row.end();
  // Any kind but the exact string "club", a missing one included, makes a personal workspace.
  const bool club = row.is_object() && kind != row.end() && kind->is_string() && kind->get<std::string>() == "club";
  return TvnWorkspace(readText(row, "workspace_id", QString()), readText(row, "name", QStringLiteral("Tenvaro Konto")),
                      club ? TvnWorkspaceKind::club : TvnWorkspaceKind::personal,
                      readText(row, "role", QStringLiteral("viewer")));
}

TvnWorkspaceMember workspaceMemberFromMap(const Json &row) {
  const QString email = readText(row, "email", QString());
  // Without a display name the part before the @ serves: "coach@club" gives "coach".
  const QString nameFallback = email.isEmpty() ? QStringLiteral("Tenvaro Zugang") : email.section(QLatin1Char('@'), 0, 0);
  return TvnWorkspaceMember{readText(row, "user_id", QString()), readText(row, "display_name", nameFallback), email,
                            readText(row, "role", QStringLiteral("viewer"))};
}

namespace {
int roleRank(const QString &role) {
  static const QStringList ranked = {QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("trainer"),
                                     QStringLiteral("technician"), QStringLiteral("viewer")};
  const qsizetype rank = ranked.indexOf(role);
  // Unlisted roles rank 5, behind viewer at 4.
  return rank < 0 ? 5 : int(rank);
}
}  // namespace

int compareWorkspaceMembers(const TvnWorkspaceMember &a, const TvnWorkspaceMember &b) {
  // A negative result puts a first: owner (0) against trainer (2) gives -2. Names are compared
  // only within equal ranks.
  const int byRole = roleRank(a.role) - roleRank(b.role);
  if (byRole != 0) return byRole;
  // Character codes of the lower-cased names, not the locale's collation.
  return QString::compare(a.displayName.toLower(), b.displayName.toLower(), Qt::CaseSensitive);
}

QString memberRoleLabel(const QString &role) {
  if (role == QLatin1String("admin")) return QStringLiteral("Admin");
  if (role == QLatin1String("technician")) return QCoreApplication::translate("account_texts", "Techniker");
  if (role == QLatin1String("viewer")) return QCoreApplication::translate("account_texts", "Lesezugang");
  // Owner, trainer and any unlisted role share this label, which does not pass through the
  // catalogue.
  return QStringLiteral("Coach");
}

}  // namespace tvn::account
