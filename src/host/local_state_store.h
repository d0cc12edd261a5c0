#pragma once
// The local state document: composed from the rooms' sections in its key
// order, saved through one serial chain (preference copy, then an atomic file
// write with rotation and timestamped backups), read back at boot with the
// restore from the newest usable backup.

#include "tvn_text_pieces.h"
#include "local_state_source.h"
#include "time_format.h"
#include "tvn_json.h"
#include "tvn_serial_chain.h"
#include "tvn_team.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QQmlEngine>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TvnLogSink;
class TvnRuntimeFolder;

struct TvnBackupInfo {
  QString folder;
  int count = 0;
  std::optional<QDateTime> newest;
};

// A local state document as the boot reads it from its file. The team list of
// a big library is made into records on the worker, one team's text at a
// time, so no tree of the whole list is ever built: then `teams` holds the
// records (their texts made too) and `document` every other key. Without
// `teams` the document holds its list itself.
struct TvnLocalStateDocument {
  tvn::Json document;
  std::optional<std::vector<TvnTeamPtr>> teams;
  bool usableTeams = false;  // as tvnLocalStateHasUsableTeams() says of the whole document
};

// The file's text read as a TvnLocalStateDocument; std::nullopt when it is no
// JSON object. A text the member walk cannot take apart cleanly (a second
// "teams", a list that is no array) is decoded whole instead.
std::optional<TvnLocalStateDocument> tvnReadLocalStateText(QByteArrayView text);

// What the boot's load found: the document to apply (with its team records
// when they were made while reading), whether it came from the preference
// copy (then it is saved back as a file), and the team status line when
// nothing could be applied.
struct TvnLocalStateLoad {
  std::optional<tvn::Json> document;
  std::optional<std::vector<TvnTeamPtr>> teams;
  bool fromPreferenceCopy = false;
  std::optional<QString> teamStatusText;
};

// True when a state document holds teams worth keeping (an empty list counts).
bool tvnLocalStateHasUsableTeams(const tvn::Json *document);

class TvnLocalStateStore : public QObject, public TvnLocalStateSource {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host page makes its state store.")
  Q_PROPERTY(QString backupFolder READ backupFolder NOTIFY backupInfoChanged)
  Q_PROPERTY(int backupCount READ backupCount NOTIFY backupInfoChanged)
  Q_PROPERTY(QDateTime lastBackupAt READ lastBackupAt NOTIFY backupInfoChanged)
  // "Speichern fehlgeschlagen: …" while the last disk save failed; empty once one succeeds.
  Q_PROPERTY(QString saveFailureText READ saveFailureText NOTIFY saveFailureChanged)

 public:
  // A room's part of the document: it adds its keys to the object it is given.
  using Section = std::function<void(tvn::Json &)>;
  // The team list as compact JSON text, kept by the team library.
  using TeamsJson = std::function<TvnTextPieces()>;

  TvnLocalStateStore(TvnLogSink &log, TvnRuntimeFolder &runtime, QObject *parent = nullptr);

  // The sections after "teams", in the document's key order.
  void setSections(TeamsJson teams, std::vector<Section> sections);

  static QString backupTimestamp(const QDateTime &time);

  tvn::Json localStatePayload() const override;
  // Keys 2.. of the document, in order, without the team list.
  tvn::Json localStatePayloadWithoutTeams() const override;
  QCoro::Task<> saveLocalState(bool forceTimestampBackup = false) override;
  quint64 savesAsked() const override { return m_savesAsked; }
  // The save after an applied peer event: its timestamped backup is forced at
  // most once per 10 minutes, so a peer's burst of events keeps the older
  // backups (the 120 s rule still applies in between).
  QCoro::Task<> saveLocalStateAfterPeerEvent();
  static constexpr std::chrono::minutes kPeerEventBackupEvery{10};
  QCoro::Task<> refreshBackupInfo();
  QCoro::Task<TvnLocalStateLoad> readLocalState();
  QCoro::Task<std::optional<TvnLocalStateDocument>> loadLocalStateFromDiskWithRestore();
  // Starts reading the local document on a worker at once, for the boot's
  // load that follows the runtime search and the server start. The load takes
  // what was read only from the very file that is there by then.
  void readAhead();
  QCoro::Task<> localSaveIdle();
  // No disk save runs or waits.
  bool localSaveIdleNow() const { return m_localSaveChain.idle() && !m_queuedSave; }
  void end() {
    m_ended = true;
    m_saveRetry.stop();
  }
  QString saveFailureText() const { return m_saveFailureText; }
  static constexpr std::chrono::milliseconds kSaveRetryInterval{10'000};

  const std::optional<TvnBackupInfo> &backupInfo() const { return m_backupInfo; }
  QString backupFolder() const { return m_backupInfo ? m_backupInfo->folder : QString(); }
  int backupCount() const { return m_backupInfo ? m_backupInfo->count : 0; }
  QDateTime lastBackupAt() const { return m_backupInfo && m_backupInfo->newest ? *m_backupInfo->newest : QDateTime(); }

 signals:
  void backupInfoChanged();
  void saveFailureChanged();

 private:
  friend struct TvnTestAccess;
  // One write of the document, with every save that joined it while it waited.
  struct QueuedSave {
    TvnTextPieces teams;
    QByteArray rest;
    bool forceTimestampBackup = false;
    bool started = false;
    TvnChainLink written;
  };
  QCoro::Task<> saveLocalStateToDisk(std::shared_ptr<QueuedSave> queued);
  QCoro::Task<std::optional<QString>> findConfigFile() const;
  void setSaveFailure(const QString &text);

  struct ReadAhead;
  std::optional<QFuture<std::shared_ptr<ReadAhead>>> m_readAhead;

  TvnLogSink &m_log;
  TvnRuntimeFolder &m_runtime;
  bool m_ended = false;
  quint64 m_savesAsked = 0;
  TeamsJson m_teamsJson;
  std::vector<Section> m_sections;
  QDateTime m_lastTimestampBackupAt = tvnEpoch();
  std::optional<QDateTime> m_lastPeerEventBackupAt;
  std::optional<TvnBackupInfo> m_backupInfo;
  // The boot found a document it could neither read nor restore.
  bool m_unrestoredDocument = false;
  QString m_saveFailureText;
  QTimer m_saveRetry;
  TvnSerialChain m_localSaveChain;
  std::shared_ptr<QueuedSave> m_queuedSave;
  // Tests interrupt a disk save between its steps: the hook throws to fail there.
  std::function<void(const QString &step)> m_diskSaveFaultHook;
};
