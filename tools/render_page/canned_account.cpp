/*
 * Turns a JSON file into an account service that answers from memory. The factory parses the file
 * once into a snapshot, filling gaps with defaults, and hands it to the service. From then on
 * load() returns that snapshot, while the account actions return a fixed result and change
 * nothing, so a screen keeps the state the file gave it. A pending password recovery is requested
 * on the finished service before the caller receives it.
 */
#include "canned_account.h"

#include "tvn_async.h"
#include "tvn_json.h"

#include <QFile>
#include <cstdio>

namespace {

class CannedAccountService final : public TvnAccountService {
 public:
  CannedAccountService(TvnAccountSnapshot snapshot, bool loading) : m_snapshot(std::move(snapshot)), m_loading(loading) {}
  bool isAvailable() const override { return m_snapshot.state != TvnAccountState::unavailable; }
  QString message() const override { return m_snapshot.message.value_or(QString()); }

  QCoro::Task<TvnAccountSnapshot> load() override {
    if (m_loading) {
      // An hour outlasts a normal render, so the page is grabbed while its load is still pending.
      auto waiting = tvn::sleepFor(std::chrono::hours(1));
      co_await waiting;
    }
    // The caller gets a copy and the member stays intact, so a repeated load() gives the same
    // answer.
    TvnAccountSnapshot copy = m_snapshot;
    co_return copy;
  }
  QCoro::Task<TvnAccountActionResult> signIn(QString, QString) override { return done(); }
  QCoro::Task<TvnAccountActionResult> signInWithApple() override { return done(); }
  QCoro::Task<TvnAccountActionResult> signInWithGoogle() override { return done(); }
  QCoro::Task<TvnAccountActionResult> linkAppleIdentity() override { return done(); }
  QCoro::Task<TvnAccountActionResult> linkGoogleIdentity() override { return done(); }
  QCoro::Task<TvnAccountActionResult> requestPasswordReset(QString) override { return done(); }
  QCoro::Task<TvnAccountActionResult> updatePassword(QString) override { return done(); }
  QCoro::Task<> signOut() override { co_return; }
  QCoro::Task<TvnAccountActionResult> createClubWorkspace(QString) override { return done(); }
  QCoro::Task<TvnAccountActionResult> addClubMember(QString, QString, QString) override { return done(); }
  // Reports false for any link, without looking at it.
  QCoro::Task<bool> handleLoginLink(QUrl) override { co_return false; }

 private:
  // Shared answer of the actions above. Their arguments are ignored, so signing in here does not
  // turn a signed-out snapshot into a signed-in one.
  static QCoro::Task<TvnAccountActionResult> done() { co_return TvnAccountActionResult{QStringLiteral("Erledigt.")}; }
  TvnAccountSnapshot m_snapshot;
  bool m_loading;
};

// A missing key and a value that is not a string both give nullopt, so a number as "email" counts
// as no email. An empty string is kept as a value.
std::optional<QString> textOf(const tvn::Json &object, const char *key) {
  if (!object.contains(key) || !object[key].is_string()) return std::nullopt;
  return QString::fromStdString(object[key].get<std::string>());
}

}  // namespace

std::unique_ptr<TvnAccountService> tvn::render::makeCannedAccountService(const QString &file) {
  QFile in(file);
  // A file that cannot be opened and text that does not parse both end as nullopt and share the
  // message below.
  const auto json = in.open(QIODevice::ReadOnly) ? tvn::parseJson(QByteArrayView(in.readAll())) : std::nullopt;
  if (!json || !json->is_object()) {
    std::fprintf(stderr, "--account %s: not a JSON object\n", qPrintable(file));
    return nullptr;
  }
  const tvn::Json &j = *json;
  TvnAccountSnapshot snapshot;
  const QString state = textOf(j, "state").value_or(QStringLiteral("signedOut"));
  // Any other state text, a typo included, falls back to signedOut, the same as a missing "state".
  snapshot.state = state == QLatin1String("signedIn")      ? TvnAccountState::signedIn
                   : state == QLatin1String("unavailable") ? TvnAccountState::unavailable
                                                           : TvnAccountState::signedOut;
  snapshot.userId = textOf(j, "userId");
  snapshot.email = textOf(j, "email");
  snapshot.displayName = textOf(j, "displayName");
  snapshot.message = textOf(j, "message");
  snapshot.isStale = j.value("stale", false);
  for (const auto &provider : j.value("providers", tvn::Json::array()))
    if (provider.is_string()) snapshot.identityProviders.insert(QString::fromStdString(provider.get<std::string>()));
  // Missing texts become empty strings, except for roles, which fall back to "viewer". A workspace
  // is personal unless its kind is exactly "club".
  for (const auto &w : j.value("workspaces", tvn::Json::array())) {
    QList<TvnWorkspaceMember> members;
    for (const auto &m : w.value("members", tvn::Json::array()))
      members.append({textOf(m, "userId").value_or(QString()), textOf(m, "displayName").value_or(QString()),
                      textOf(m, "email").value_or(QString()), textOf(m, "role").value_or(QStringLiteral("viewer"))});
    snapshot.workspaces.append(TvnWorkspace(textOf(w, "id").value_or(QString()), textOf(w, "name").value_or(QString()),
                                            textOf(w, "kind") == QStringLiteral("club") ? TvnWorkspaceKind::club
                                                                                          : TvnWorkspaceKind::personal,
                                            textOf(w, "role").value_or(QStringLiteral("viewer")), members));
  }
  auto service = std::make_unique<CannedAccountService>(snapshot, j.value("loading", false));
  // This has to happen here, since the recovery request is kept by the service and is not part of
  // the snapshot.
  if (j.value("recovery", false)) service->requestPasswordRecovery();
  return service;
}
