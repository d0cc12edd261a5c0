#include "session_store.h"

#include "tvn_files.h"
#include "tvn_json.h"
#include "tvn_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcTvnSessionStore, "tvn.account.session")

namespace {
const QString kKeyringService = QStringLiteral("Tenvaro");
const QString kKeyringKey = QStringLiteral("account-session");
enum JobKind { readJob, writeJob, deleteJob };

// Settles once: the job's end or the deadline, whichever comes first.
class JobWatch : public QObject {
  Q_OBJECT
 public:
  bool settled = false;
  bool timedOut = false;
  void settle(bool late) {
    if (settled) return;
    settled = true;
    timedOut = late;
    emit done();
  }
 signals:
  void done();
};

// The stored blob carries the time it was saved: when the keyring keeps an
// older copy than the file (a later write found it locked), the newer wins.
double savedAt(const QByteArray &bytes) {
  const auto json = tvn::parseJson(QByteArrayView(bytes));
  if (!json || !json->is_object()) return -1;
  const auto at = json->find("savedAt");
  return at != json->end() && at->is_number() ? at->get<double>() : -1;
}

std::optional<QByteArray> readFile(const QString &path) {
  QFile file(path);
  if (!file.exists()) return std::nullopt;
  if (!file.open(QIODevice::ReadOnly)) {
    qCWarning(lcTvnSessionStore) << "Sitzungsdatei nicht lesbar:" << file.errorString();
    return std::nullopt;
  }
  const QByteArray bytes = file.readAll();
  if (bytes.isEmpty()) return std::nullopt;
  return bytes;
}
}  // namespace

namespace {
// The session is a secret: the file and its temporary twin are the user's alone.
void writePrivateFile(const QString &path, const QByteArray &bytes) {
  const QString dir = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(dir)) throw tvn::files::FileError(("Ordner nicht anlegbar: " + dir).toStdString());
  tvn::files::writeFileAtomic(path, bytes, tvn::files::FileAccess::ownerOnly);
}
}  // namespace

TvnKeyringSessionStore::TvnKeyringSessionStore(QString filePath, QObject *parent)
    : QObject(parent), m_filePath(std::move(filePath)) {}

QString TvnKeyringSessionStore::defaultFilePath() {
  return QDir(tvn::paths::userDataRoot()).filePath(QStringLiteral("account-session.json"));
}

bool TvnKeyringSessionStore::keyringRemovalOwed() const { return QFile::exists(removalMarkerPath()); }

QCoro::Task<TvnKeyringSessionStore::KeyringAnswer> TvnKeyringSessionStore::runKeyringJob(int kind, QByteArray bytes,
                                                                                        bool evenIfGone) {
  KeyringAnswer answer;
  if (m_keyringGone && !evenIfGone) co_return answer;
  QKeychain::Job *job = nullptr;
  if (kind == readJob) {
    job = new QKeychain::ReadPasswordJob(kKeyringService);
  } else if (kind == writeJob) {
    auto *write = new QKeychain::WritePasswordJob(kKeyringService);
    write->setBinaryData(bytes);
    job = write;
  } else {
    job = new QKeychain::DeletePasswordJob(kKeyringService);
  }
  job->setKey(kKeyringKey);
  job->setInsecureFallback(false);
  job->setAutoDelete(true);
  QPointer<QKeychain::Job> guard(job);
  auto watch = std::make_unique<JobWatch>();
  QPointer<TvnKeyringSessionStore> self(this);
  Outcome outcome = Outcome::failed;
  QByteArray data;
  int error = 0;
  QString errorText;
  QObject::connect(job, &QKeychain::Job::finished, watch.get(), [&, w = watch.get()](QKeychain::Job *finished) {
    error = finished->error();
    errorText = finished->errorString();
    if (error == QKeychain::NoError) {
      outcome = Outcome::ok;
      if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished)) data = read->binaryData();
    } else if (error == QKeychain::EntryNotFound) {
      outcome = Outcome::notFound;
    }
    w->settle(false);
  });
  QTimer::singleShot(m_deadline, watch.get(), [w = watch.get()] { w->settle(true); });
  job->start();
  if (!watch->settled) {
    auto settled = qCoro(watch.get(), &JobWatch::done);
    co_await settled;
  }
  if (!self) co_return answer;
  if (watch->timedOut) {
    qCWarning(lcTvnSessionStore) << "Schlüsselbund antwortet nicht; die Sitzung liegt in diesem Lauf in der Datei";
    m_keyringGone = true;
    if (guard) QObject::disconnect(guard, nullptr, watch.get(), nullptr);
    co_return answer;
  }
  if (error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented) m_keyringGone = true;
  if (outcome == Outcome::failed)
    qCInfo(lcTvnSessionStore) << "Schlüsselbund nicht nutzbar (" << error << "):" << errorText;
  answer.outcome = outcome;
  answer.bytes = data;
  co_return answer;
}

QCoro::Task<std::optional<QByteArray>> TvnKeyringSessionStore::read() {
  // A sign-out the keyring did not confirm: its copy goes before anything is
  // read, and while it stays it is never read.
  QPointer<TvnKeyringSessionStore> self(this);
  if (keyringRemovalOwed()) {
    auto removing = runKeyringJob(deleteJob, {});
    const KeyringAnswer removed = co_await removing;
    if (!self) co_return std::nullopt;
    if (removed.outcome != Outcome::failed) {
      QFile::remove(removalMarkerPath());
    } else {
      co_return readFile(m_filePath);
    }
  }
  auto asking = runKeyringJob(readJob, {});
  const KeyringAnswer answer = co_await asking;
  if (!self) co_return std::nullopt;
  // A locked keyring answers "not found" although a session may be stored: the
  // file is read in every case the keyring gave nothing.
  const auto fromFile = readFile(m_filePath);
  if (answer.outcome == Outcome::ok && !answer.bytes.isEmpty()) {
    if (fromFile && savedAt(*fromFile) > savedAt(answer.bytes)) co_return fromFile;
    co_return answer.bytes;
  }
  co_return fromFile;
}

QCoro::Task<> TvnKeyringSessionStore::write(QByteArray bytes) {
  auto asking = runKeyringJob(writeJob, bytes);
  const KeyringAnswer answer = co_await asking;
  if (answer.outcome == Outcome::ok) {
    QFile::remove(m_filePath);
    QFile::remove(removalMarkerPath());  // the keyring's copy is the current one now
    m_lastWritePlace = QStringLiteral("keyring");
    co_return;
  }
  writePrivateFile(m_filePath, bytes);
  m_lastWritePlace = QStringLiteral("file");
}

QCoro::Task<> TvnKeyringSessionStore::remove() {
  // The file at once, and the marker before the keyring is asked: a program
  // ended while it waits still owes the removal at the next start.
  QFile::remove(m_filePath);
  try {
    writePrivateFile(removalMarkerPath(), QByteArrayLiteral("1"));
  } catch (const std::exception &e) {
    qCWarning(lcTvnSessionStore) << "Abmeldung nicht vermerkt:" << e.what();
  }
  QPointer<TvnKeyringSessionStore> self(this);
  auto asking = runKeyringJob(deleteJob, {}, true);
  const KeyringAnswer answer = co_await asking;
  if (!self) co_return;
  if (answer.outcome != Outcome::failed) {
    QFile::remove(removalMarkerPath());
  } else {
    qCWarning(lcTvnSessionStore) << "Schlüsselbund hat die Abmeldung nicht bestätigt; sie wird beim nächsten Start nachgeholt";
  }
}

#include "session_store.moc"
