#pragma once
// The login link tenvaro://login-callback/ comes back from the browser as a
// new program start with the link as its argument (the desktop entry's %u). A
// program started with a link hands it to the one already running over a
// local socket only the same user can reach, and ends; the running program
// gives it to the account service, which exchanges it only when it answers a
// pending sign-in.

#include <QLocalServer>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace tvn::account {

// The first argument that is a tenvaro: link.
std::optional<QUrl> loginLinkFromArguments(const QStringList &arguments);

// Where the running program listens: $XDG_RUNTIME_DIR/tenvaro-login-link, else
// a per-user name in the temporary folder.
QString loginLinkSocketName();

// Hands the link to the running program; true once it confirmed.
bool passLoginLinkToRunningProgram(const QUrl &link, int timeoutMs = 3000);

}  // namespace tvn::account

class TvnLoginLinkReceiver : public QObject {
  Q_OBJECT
 public:
  static TvnLoginLinkReceiver &instance();

  // A link the program itself was started with; delivered by start().
  void setStartLink(std::optional<QUrl> link) { m_startLink = std::move(link); }
  // Listens for links of later program starts and delivers the start link.
  // Call once the account service is installed.
  void start();
  bool isListening() const { return m_server.isListening(); }

 signals:
  void linkReceived(const QUrl &link);

 private:
  TvnLoginLinkReceiver() = default;
  void deliver(const QUrl &link);
  void onConnection();

  QLocalServer m_server;
  std::optional<QUrl> m_startLink;
};
