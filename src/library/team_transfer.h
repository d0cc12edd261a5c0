#pragma once
// Teams from another host: what the user scanned or typed turned into the
// address of that host's team package, and the download of the package.
//
// The package goes to a temporary file as it arrives, never into memory: a
// sender that stalls or sends more than the disk holds fails the download
// instead of hanging it or filling the memory, and the file is gone again on
// every way out but the one that hands it to the import.

#include <QString>
#include <QTemporaryFile>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <qcoro/qcorotask.h>

// The package address a source text gives: a team-sender QR payload (JSON
// with `url`, else `target`), a package URL or a bare host with or without
// port. None for a text that gives no usable address, and for a receiver's
// payload.
std::optional<QUrl> normalizeTeamPackageSourceUri(const QString &text);

struct TvnPackageDownloadLimits {
  // Until the request is on the wire (QNAM tells no separate connect).
  std::chrono::milliseconds connect{8000};
  // From the request sent to the answer's head.
  std::chrono::milliseconds head{30000};
  // The longest wait for the next bytes of the body.
  std::chrono::milliseconds idle{30000};
  // The bytes the folder may take; empty: the disk's free space.
  std::function<qint64(const QString &folder)> freeBytes;
};

namespace tvn::transfer {

// The longest error text kept of an answer outside 200..299.
constexpr qint64 kMaxErrorBodyBytes = 64 * 1024;

// An answer outside 200..299: "HTTP <status>: <body>", with both kept apart
// for a caller that words it otherwise.
class HttpStatusError : public std::runtime_error {
 public:
  HttpStatusError(int status, const QString &body);
  int status() const { return m_status; }

 private:
  int m_status;
};

// GET `url` into a new temporary file in `folder` (removed when the returned
// file is destroyed). Throws std::runtime_error with the German reason:
// connection, time-outs, "HTTP <status>: <body>", a broken body, no room.
QCoro::Task<std::shared_ptr<QTemporaryFile>> downloadPackageFile(QUrl url, QString folder,
                                                                 TvnPackageDownloadLimits limits = {});

}  // namespace tvn::transfer
