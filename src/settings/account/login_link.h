#pragma once
// The login link tenvaro://login-callback/ comes back from the browser as a
// new program start with the link as its argument (the desktop entry's %u). A
// program started while another one runs hands its link over (without a link
// it brings the running program's window to the front) and ends; the running
// program gives a link to the account service, which exchanges it only when it
// answers a pending sign-in. The socket lives in a folder only the user can
// enter, so nobody else can listen in its place or hand it links.

#include <QLocalServer>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace tvn::account {

// The first argument that is a tenvaro: link.
std::optional<QUrl> loginLinkFromArguments(const QStringList &arguments);

// Where the running program listens: $XDG_RUNTIME_DIR/tenvaro-login-link when
// that folder is the user's own with mode 0700; else "login-link" in a folder
// made with mkdtemp, whose name is kept in the user's config folder so that
// every start of this user finds it. Empty when no such folder can be had.
QString loginLinkSocketName();

// A start that finds a running program which answers: hands it `link`, or
// without one asks it to come to the front. True once it confirmed; the
// caller then ends.
bool handOverToRunningProgram(const std::optional<QUrl> &link, int timeoutMs = 3000);

}  // namespace tvn::account

class TvnLoginLinkReceiver : public QObject {
  Q_OBJECT
 public:
  static TvnLoginLinkReceiver &instance();

  // A link the program itself was started with; delivered by start().
  void setStartLink(std::optional<QUrl> link) { m_startLink = std::move(link); }
  // Listens for later program starts, as early as possible: a second start
  // soon after this one must find it. Links wait for start().
  void listen();
  // Listens (when not yet) and delivers the start link and the links that
  // came meanwhile. Call once the account service is installed.
  void start();
  bool isListening() const { return m_server.isListening(); }
  // Stops listening; a folder made for the socket goes with it.
  void stop();

 signals:
  void linkReceived(const QUrl &link);
  // Another start without a link: the user wants this program's window.
  void showRequested();

 private:
  TvnLoginLinkReceiver() = default;
  void deliver(const QUrl &link);
  void onConnection();

  QLocalServer m_server;
  bool m_listenTried = false;
  bool m_ready = false;
  std::optional<QUrl> m_startLink;
  QList<QUrl> m_waiting;
  QString m_madeFolder;
};
