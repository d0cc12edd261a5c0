#pragma once
// A package file posted to a host as it lies on disk, never whole in memory,
// through the process's HTTP client on a connection of its own: no proxy, no
// redirects; a deadline for the connection and one for sending the package
// and receiving the answer. Only the start of the answer's body is read, for
// the failure text.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace tvn::remote {

struct FileUpload {
  QUrl url;
  QString path;
  QList<QPair<QByteArray, QByteArray>> headers;
  std::chrono::milliseconds connectTimeout{8000};
  std::chrono::milliseconds answerTimeout{45000};
};

struct UploadAnswer {
  int status = 0;
  QByteArray body;  // at most the first 64 KiB
};

// Throws RequestFailed for a time-out or a failed connection, and
// std::runtime_error when the file cannot be read.
QCoro::Task<UploadAnswer> postFile(FileUpload upload);

}  // namespace tvn::remote
