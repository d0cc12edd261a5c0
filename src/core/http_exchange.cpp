/*
 * Looks up request and reply fields, lets a reply be answered once, and ties file descriptors to
 * shared objects that close them when destroyed. Both send and sendFile check and set the same
 * sent flag, so whichever comes first wins and then hands over to the virtual deliver or
 * deliverFile. The default deliverFile reads the file into memory and ends in deliver, so a
 * subclass only has to supply deliver.
 */
#include "http_exchange.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<QString> TvnHttpRequest::queryValue(const QString &key) const {
  for (const auto &[k, v] : query)
    if (k == key) return v;
  return std::nullopt;
}

QStringList TvnHttpRequest::queryValues(const QString &key) const {
  QStringList values;
  for (const auto &[k, v] : query)
    if (k == key) values << v;
  return values;
}

QByteArray TvnHttpRequest::header(const QByteArray &name) const {
  for (const auto &[k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

bool TvnHttpRequest::fromLoopback() const { return !peer.isNull() && peer.isLoopback(); }

QString TvnHttpRequest::peerText() const {
  if (peer.isNull()) return {};
  bool mapped = false;
  // The flag is set for plain IPv4 and for IPv4 mapped into IPv6, so both forms of one client give
  // the same dotted text.
  const quint32 v4 = peer.toIPv4Address(&mapped);
  return mapped ? QHostAddress(v4).toString() : peer.toString();
}

void TvnHttpReply::setHeader(const QByteArray &name, const QByteArray &value) {
  for (auto &[k, v] : headers) {
    if (k.compare(name, Qt::CaseInsensitive) == 0) {
      v = value;
      return;
    }
  }
  headers.append({name, value});
}

void TvnHttpReply::send(const TvnTextPieces &body) {
  if (m_sent) return;
  // Set before delivering, so the reply counts as answered even if deliver throws.
  m_sent = true;
  deliver(body);
}

QByteArray TvnCapturedHttpReply::headerValue(const QByteArray &name) const {
  for (const auto &[k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

tvn::Json TvnCapturedHttpReply::json() const { return tvn::parseJson(QByteArrayView(body)).value_or(tvn::Json()); }

TvnOpenFile::~TvnOpenFile() {
  if (fd >= 0) ::close(fd);
}

TvnBodyFile::~TvnBodyFile() {
  if (fd >= 0) ::close(fd);
  // The path stays empty until create has made the file, so a failed create unlinks nothing.
  if (!path.isEmpty()) ::unlink(QFile::encodeName(path).constData());
}

std::shared_ptr<TvnBodyFile> TvnBodyFile::create(const QString &folder) {
  if (folder.isEmpty()) return nullptr;
  QByteArray name = QFile::encodeName(folder + QStringLiteral("/.upload-XXXXXX"));
  auto file = std::make_shared<TvnBodyFile>();
  // mkostemp replaces the X's inside the buffer, so the path can only be read from it afterwards.
  file->fd = ::mkostemp(name.data(), O_CLOEXEC);  // mode 0600
  if (file->fd < 0) return nullptr;
  file->path = QFile::decodeName(name);
  return file;
}

std::shared_ptr<TvnOpenFile> TvnOpenFile::holding(const TvnTextPieces &text) {
  auto file = std::make_shared<TvnOpenFile>();
  file->fd = ::memfd_create("tvn-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (file->fd < 0) return nullptr;
  for (const QByteArray &piece : text.pieces()) {
    const char *data = piece.constData();
    qsizetype left = piece.size();
    while (left > 0) {
      const ssize_t n = ::write(file->fd, data, std::size_t(left));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return nullptr;
      data += n;
      left -= n;
    }
  }
  // Sealing must follow the last write, because the write seal would reject further ones; the
  // final seal stops the set from being altered.
  if (::fcntl(file->fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) return nullptr;
  file->size = text.size();
  return file;
}

std::shared_ptr<TvnOpenFile> TvnOpenFile::openRegular(const QString &path) {
  const QByteArray name = QFile::encodeName(path);
  // An embedded zero byte would end the C string early and open a different path.
  if (name.isEmpty() || name.contains('\0')) return nullptr;
  auto file = std::make_shared<TvnOpenFile>();
  file->fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (file->fd < 0) return nullptr;
  struct stat info {};
  // Checks the open descriptor rather than the path, so type and size belong to the file actually
  // opened.
  if (::fstat(file->fd, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  ::fcntl(file->fd, F_SETFL, ::fcntl(file->fd, F_GETFL) & ~O_NONBLOCK);
  file->size = qint64(info.st_size);
  return file;
}

void TvnHttpReply::sendFile(std::shared_ptr<TvnOpenFile> file) {
  // A null file leaves the reply unsent, so the caller can still answer with an error.
  if (m_sent || !file) return;
  m_sent = true;
  deliverFile(std::move(file));
}

void TvnHttpReply::deliverFile(std::shared_ptr<TvnOpenFile> file) {
  QByteArray body;
  body.reserve(file->size);
  char buffer[65536];
  while (body.size() < file->size) {
    // pread leaves the descriptor's shared offset alone, so other replies may read the same open
    // file.
    const ssize_t n = ::pread(file->fd, buffer, sizeof buffer, off_t(body.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Cuts off growth since opening: with size 70000, the second read adds at most 4464 bytes.
    body.append(buffer, qsizetype(std::min<qint64>(n, file->size - body.size())));
  }
  deliver(body);
}
