#pragma once
// Fields of the host page state that belong to the HTTP server and the remotes.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

// What the host page needs of its running server: to close it when the page ends.
class TvnHostServerHandle {
 public:
  virtual ~TvnHostServerHandle() = default;
  virtual void closeForcibly() = 0;
};

struct TvnServerFields {
  std::unique_ptr<TvnHostServerHandle> server;
  bool serverStarting = false;
  bool serverRunning = false;
  QString serverUrl = QStringLiteral("http://127.0.0.1:8000/");
  QString serverAddress = QStringLiteral("127.0.0.1:8000");
  bool serverPollInFlight = false;
  bool remoteCommandPollInFlight = false;
  std::optional<double> lastServerTs;
  std::optional<double> lastTeamsTs;
  QDateTime lastPlaybackPushAt = QDateTime::fromMSecsSinceEpoch(0);
  std::optional<QString> lastPushedCurrentId;
  bool pushingCurrentTeam = false;
  int remoteOnlineCount = 0;
  QHash<QString, QDateTime> remoteLastSeen;
  QHash<QString, QVariantMap> remoteProfiles;
  QString masterRemoteId;
  bool remoteDeckSplitMode = false;
  bool powerDialogOpen = false;
  QString powerDialogSource = QStringLiteral("Remote");
  double lastPowerDialogAt = 0.0;
};
