#pragma once
// The account page's view model: the snapshot it shows, the busy flag, the
// notice under the main view and the password-recovery mode, the form fields
// and their errors, and every action of the page. Actions share one pattern
// (`perform`): refused while busy, their own preparation, busy, the service
// call, a check that the page is still open, one update, the failure text,
// busy cleared.

#include "account_records.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class TvnAccountService;

// The members of one club, in the snapshot's order.
class TvnAccountMemberModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the club list")
  Q_PROPERTY(int count READ rowCount CONSTANT)
 public:
  enum Role { UserIdRole = Qt::UserRole + 1, DisplayNameRole, EmailRole, MemberRoleRole, AdministrationRole, CurrentUserRole };
  TvnAccountMemberModel(QList<TvnWorkspaceMember> members, QString currentUserId, QObject *parent);
  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  QList<TvnWorkspaceMember> m_members;
  QString m_currentUserId;
};

// The snapshot's clubs (personal workspaces are not shown), each with its
// members split into management and the others.
class TvnAccountClubModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("owned by the account page")
  Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
 public:
  enum Role { WorkspaceIdRole = Qt::UserRole + 1, NameRole, UserRoleRole, CanManageRole, AllowAdminRole, ManagementRole, CoachesRole };
  using QAbstractListModel::QAbstractListModel;
  void reset(const TvnAccountSnapshot &snapshot);
  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  std::optional<TvnWorkspace> club(const QString &workspaceId) const;

 signals:
  void countChanged();

 private:
  struct Club {
    TvnWorkspace workspace;
    TvnAccountMemberModel *management;
    TvnAccountMemberModel *coaches;
  };
  QList<Club> m_clubs;
};

class TvnAccountSettingsPageState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // What the page shows; `changed` fires once per update.
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString view READ view NOTIFY changed)
  Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY changed)
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
  Q_PROPERTY(bool stale READ stale NOTIFY changed)
  Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
  Q_PROPERTY(QString email READ email NOTIFY changed)
  Q_PROPERTY(bool hasGoogle READ hasGoogle NOTIFY changed)
  Q_PROPERTY(bool hasApple READ hasApple NOTIFY changed)
  // "E-Mail & Google" / "Email & Google": follows the snapshot and the language.
  Q_PROPERTY(QString signInMethod READ signInMethod NOTIFY changed)
  Q_PROPERTY(QString unavailableMessage READ unavailableMessage NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY changed)
  Q_PROPERTY(bool passwordRecoveryMode READ passwordRecoveryMode NOTIFY changed)
  Q_PROPERTY(TvnAccountClubModel *clubs READ clubs CONSTANT)
  // The form fields and the errors shown under them after a check.
  Q_PROPERTY(QString emailField READ emailField WRITE setEmailField NOTIFY fieldsChanged)
  Q_PROPERTY(QString passwordField READ passwordField WRITE setPasswordField NOTIFY fieldsChanged)
  Q_PROPERTY(QString newPasswordField READ newPasswordField WRITE setNewPasswordField NOTIFY fieldsChanged)
  Q_PROPERTY(QString repeatPasswordField READ repeatPasswordField WRITE setRepeatPasswordField NOTIFY fieldsChanged)
  Q_PROPERTY(QString emailError READ emailError NOTIFY fieldsChanged)
  Q_PROPERTY(QString passwordError READ passwordError NOTIFY fieldsChanged)
  Q_PROPERTY(QString newPasswordError READ newPasswordError NOTIFY fieldsChanged)
  Q_PROPERTY(QString repeatPasswordError READ repeatPasswordError NOTIFY fieldsChanged)
  // False on a computer without an account server: the page says club
  // accounts are not set up here and offers nothing that needs one.
  Q_PROPERTY(bool accountsConfigured READ accountsConfigured NOTIFY changed)
  // The website's pages, offered only while a website address is configured.
  Q_PROPERTY(bool websiteConfigured READ websiteConfigured NOTIFY changed)
  Q_PROPERTY(QUrl websiteUrl READ websiteUrl CONSTANT)
  Q_PROPERTY(QUrl registrationUrl READ registrationUrl CONSTANT)
  Q_PROPERTY(QUrl privacyUrl READ privacyUrl CONSTANT)
  Q_PROPERTY(QUrl imprintUrl READ imprintUrl CONSTANT)
  Q_PROPERTY(QUrl accountDeletionUrl READ accountDeletionUrl CONSTANT)

 public:
  explicit TvnAccountSettingsPageState(QObject *parent = nullptr);
  ~TvnAccountSettingsPageState() override;

  // The page's start: the recovery mode, the subscription, the first load.
  Q_INVOKABLE void start(bool passwordRecovery);

  bool busy() const { return m_busy; }
  QString view() const;
  bool hasSnapshot() const { return m_snapshot.has_value(); }
  bool signedIn() const { return m_snapshot && m_snapshot->state == TvnAccountState::signedIn; }
  bool stale() const { return m_snapshot && m_snapshot->isStale; }
  QString displayName() const;
  QString email() const;
  bool hasGoogle() const;
  bool hasApple() const;
  QString unavailableMessage() const;
  QString message() const { return m_message.value_or(QString()); }
  bool messageIsError() const { return m_messageIsError; }
  bool passwordRecoveryMode() const { return m_passwordRecoveryMode; }
  TvnAccountClubModel *clubs() { return &m_clubs; }
  const std::optional<TvnAccountSnapshot> &snapshot() const { return m_snapshot; }

  QString emailField() const { return m_emailField; }
  QString passwordField() const { return m_passwordField; }
  QString newPasswordField() const { return m_newPasswordField; }
  QString repeatPasswordField() const { return m_repeatPasswordField; }
  void setEmailField(const QString &text);
  void setPasswordField(const QString &text);
  void setNewPasswordField(const QString &text);
  void setRepeatPasswordField(const QString &text);
  QString emailError() const { return m_emailError; }
  QString passwordError() const { return m_passwordError; }
  QString newPasswordError() const { return m_newPasswordError; }
  QString repeatPasswordError() const { return m_repeatPasswordError; }

  bool accountsConfigured() const;
  bool websiteConfigured() const;
  QUrl websiteUrl() const;
  QUrl registrationUrl() const;
  QUrl privacyUrl() const;
  QUrl imprintUrl() const;
  QUrl accountDeletionUrl() const;

  Q_INVOKABLE QString roleLabel(const QString &role) const;
  QString signInMethod() const;

  Q_INVOKABLE void reload();
  // "Erneut prüfen": asks the account server again (a service that could not
  // reach it at start is set up anew) and says when it checked.
  Q_INVOKABLE void retry();
  Q_INVOKABLE void submit();
  Q_INVOKABLE void requestPasswordReset();
  Q_INVOKABLE void signInWithApple();
  Q_INVOKABLE void signInWithGoogle();
  Q_INVOKABLE void signOut();
  Q_INVOKABLE void linkAppleIdentity();
  Q_INVOKABLE void linkGoogleIdentity();
  Q_INVOKABLE void createClubWorkspace();
  Q_INVOKABLE void addClubMember(const QString &workspaceId);
  Q_INVOKABLE void updatePassword();
  // Opens a page of the website in the browser; says so when it cannot.
  Q_INVOKABLE void openWebPage(const QUrl &address);

 signals:
  void changed();
  void fieldsChanged();
  // A short message at the bottom of the page.
  void snackBar(const QString &text, int durationMs);

 private:
  // One action of the page; see the pattern above.
  struct Action {
    QString name;  // for the log
    bool clearsMessage = true;
    bool reloads = false;
    std::function<QCoro::Task<bool>()> prepare;  // false: gave up
    std::function<QCoro::Task<std::optional<TvnAccountActionResult>>(TvnAccountService *)> call;
    std::function<void()> onSuccess;  // the action's own changes, inside the one update
    std::function<QString(std::exception_ptr)> errorText;
  };
  void perform(Action action);
  QCoro::Task<> run(Action action);
  QCoro::Task<> runReload();
  QCoro::Task<> runRetry();
  void subscribe();
  void onChanges();
  void setError(const QString &text);
  void setBusy(bool busy);
  bool validateSignInForm();
  bool validateNewPasswordForm();

  std::optional<TvnAccountSnapshot> m_snapshot;
  bool m_busy = false;
  bool m_passwordRecoveryMode = false;
  std::optional<QString> m_message;
  bool m_messageIsError = false;
  bool m_started = false;
  QString m_emailField, m_passwordField, m_newPasswordField, m_repeatPasswordField;
  QString m_emailError, m_passwordError, m_newPasswordError, m_repeatPasswordError;
  TvnAccountClubModel m_clubs;
  QMetaObject::Connection m_changesSubscription;
  QMetaObject::Connection m_serviceSwap;
};
