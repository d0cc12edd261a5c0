#pragma once
// Where the account's sign-in session (tokens and a pending browser flow's
// verifier) is kept between runs: the desktop's Secret Service through
// qtkeychain when it answers, else a file only the user can read. Never the
// preferences, a log or stdout.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

class TvnSessionStore {
 public:
  virtual ~TvnSessionStore() = default;
  // The stored bytes, or nothing when no session is stored.
  virtual QCoro::Task<std::optional<QByteArray>> read() = 0;
  virtual QCoro::Task<> write(QByteArray bytes) = 0;
  virtual QCoro::Task<> remove() = 0;
};

// Keyring first, each call bounded by a deadline; then the file. A keyring that
// misses a deadline or has no backend is not asked again in this run: its jobs
// run one after another, so one that never ends would hold every later one.
// Removing is the exception: the keyring may still hold a copy from an earlier
// run, so it is asked in every case, and when it does not answer, a marker
// beside the file makes the next start remove its copy before reading any.
class TvnKeyringSessionStore final : public QObject, public TvnSessionStore {
  Q_OBJECT
 public:
  explicit TvnKeyringSessionStore(QString filePath, QObject *parent = nullptr);

  QCoro::Task<std::optional<QByteArray>> read() override;
  QCoro::Task<> write(QByteArray bytes) override;
  QCoro::Task<> remove() override;

  void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }
  const QString &filePath() const { return m_filePath; }
  // True while the keyring's copy is still to be removed.
  bool keyringRemovalOwed() const;
  // Where the last write went, for the diagnostics: "keyring" or "file".
  const QString &lastWritePlace() const { return m_lastWritePlace; }

  // The file beside the user data: $XDG_DATA_HOME/Tenvaro/account-session.json.
  static QString defaultFilePath();

 private:
  enum class Outcome { ok, notFound, failed };
  struct KeyringAnswer {
    Outcome outcome = Outcome::failed;
    QByteArray bytes;
  };
  QCoro::Task<KeyringAnswer> runKeyringJob(int kind, QByteArray bytes, bool evenIfGone = false);
  QString removalMarkerPath() const { return m_filePath + QStringLiteral(".keyring-removal"); }

  QString m_filePath;
  std::chrono::milliseconds m_deadline{2000};
  bool m_keyringGone = false;
  QString m_lastWritePlace;
};

