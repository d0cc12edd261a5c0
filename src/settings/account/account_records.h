#pragma once
// The account's immutable records and the rules that turn backend rows into
// them. Screens only ever see these values, never the backend's rows.

#include "tvn_json.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

enum class TvnAccountState { signedIn, signedOut, unavailable };

enum class TvnWorkspaceKind { club, personal };

struct TvnWorkspaceMember {
  QString userId;
  QString displayName;
  QString email;
  QString role;
  bool isAdministration() const { return role == QLatin1String("owner") || role == QLatin1String("admin"); }
};

class TvnWorkspace {
 public:
  TvnWorkspace(QString id, QString name, TvnWorkspaceKind kind, QString role, QList<TvnWorkspaceMember> members = {})
      : m_id(std::move(id)), m_name(std::move(name)), m_kind(kind), m_role(std::move(role)), m_members(std::move(members)) {}

  const QString &id() const { return m_id; }
  const QString &name() const { return m_name; }
  TvnWorkspaceKind kind() const { return m_kind; }
  const QString &role() const { return m_role; }
  const QList<TvnWorkspaceMember> &members() const { return m_members; }
  TvnWorkspace withMembers(QList<TvnWorkspaceMember> members) const {
    return TvnWorkspace(m_id, m_name, m_kind, m_role, std::move(members));
  }

 private:
  QString m_id;
  QString m_name;
  TvnWorkspaceKind m_kind;
  QString m_role;
  QList<TvnWorkspaceMember> m_members;
};

struct TvnAccountSnapshot {
  TvnAccountState state = TvnAccountState::signedOut;
  std::optional<QString> userId;
  std::optional<QString> email;
  std::optional<QString> displayName;
  QList<TvnWorkspace> workspaces;
  QSet<QString> identityProviders;
  bool isStale = false;
  std::optional<QString> message;

  // The one signed-out snapshot: nobody, nothing, no message.
  static const TvnAccountSnapshot &signedOut();
};

struct TvnAccountActionResult {
  QString message;
};

// What the backend's sign-in session tells about its user.
struct TvnBackendUser {
  QString id;
  std::optional<QString> email;
  tvn::Json metadata = tvn::Json::object();
  QStringList identityProviders;

  static TvnBackendUser fromJson(const tvn::Json &user);
};

namespace tvn::account {

// The value's text, trimmed; the fallback when it is absent, null or blank.
QString readText(const Json *value, const QString &fallback);
QString readText(const Json &object, const char *key, const QString &fallback);

// The name shown for a user: metadata "display_name", else "full_name" (only
// when "display_name" is absent), else the email, else "Tenvaro Account".
QString displayNameFromUser(const TvnBackendUser &user);

TvnWorkspace workspaceFromMap(const Json &row);
TvnWorkspaceMember workspaceMemberFromMap(const Json &row);

// Owner, admin, trainer, technician, viewer, then any other role; within a
// role by the lower-cased names' character codes.
int compareWorkspaceMembers(const TvnWorkspaceMember &a, const TvnWorkspaceMember &b);

// "Admin", "Techniker", "Lesezugang", or "Coach" for every other role.
QString memberRoleLabel(const QString &role);

}  // namespace tvn::account
