#pragma once
// Fields of the host page state that belong to the HTTP server and the remotes.

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What the network can make the host keep: remote profiles, and the length
// (in characters) of a host name sent to it.
inline constexpr std::size_t kMaxRemoteProfiles = 256;
inline constexpr qsizetype kMaxHostNameLength = 256;

// What the host page needs of its running server: to close it when the page ends.
class TvnHostServerHandle {
 public:
  virtual ~TvnHostServerHandle() = default;
  virtual void closeForcibly() = 0;
};

// One remote that ever sent a client id. Absent values were never written.
struct TvnRemoteProfile {
  QString id;
  std::optional<QString> name;
  std::optional<QString> source;
  std::optional<QString> ip;
  std::optional<double> lastSeen;
};

// One IPv4 address of a network interface, as the address choice reads it.
struct TvnInterfaceAddress {
  QString interfaceName;
  QString address;
};
// Lists the machine's interfaces; throws std::exception when listing fails.
using TvnInterfaceLister = std::function<std::vector<TvnInterfaceAddress>()>;

struct TvnServerFields {
  std::unique_ptr<TvnHostServerHandle> server;
  bool serverStarting = false;
  bool serverRunning = false;
  // Where the server listens. Always 0.0.0.0:8000 in the application; tests
  // bind a loopback address and a free port (0 = the system picks one).
  QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
  quint16 port = 8000;
  quint16 boundPort = 8000;
  // Routes that change state refuse with 503 "booting" until the local
  // document has been loaded once, so nothing from outside is overwritten by it.
  bool localStateLoaded = false;
  QString serverUrl = QStringLiteral("http://127.0.0.1:8000/");
  QString serverAddress = QStringLiteral("127.0.0.1:8000");
  bool serverPollInFlight = false;
  bool remoteCommandPollInFlight = false;
  bool statePollingStarted = false;
  std::optional<double> lastServerTs;
  std::optional<double> lastTeamsTs;
  QDateTime lastPlaybackPushAt = QDateTime::fromMSecsSinceEpoch(0);
  std::optional<QString> lastPushedCurrentId;
  bool pushingCurrentTeam = false;
  // A current team asked to be pushed while a push ran; the newest one, pushed
  // once the running push has ended.
  std::optional<QString> queuedCurrentTeamId;
  int remoteOnlineCount = 0;
  QHash<QString, QDateTime> remoteLastSeen;
  std::vector<TvnRemoteProfile> remoteProfiles;  // insertion order, at most kMaxRemoteProfiles
  QString masterRemoteId;
  bool remoteDeckSplitMode = false;
  TvnInterfaceLister interfaceLister;  // empty: the platform's list
  QString hostName = QStringLiteral("Tenvaro");
  bool hostNameLoaded = false;
};
