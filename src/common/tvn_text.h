#pragma once
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace tvn {

// Decodes text from outside (files, requests, peers) as UTF-8 and refuses any
// malformed sequence instead of silently substituting U+FFFD.
std::optional<QString> decodeUtf8Strict(QByteArrayView bytes);

// The longest a name from outside (a remote, a package, a peer) is kept, in
// characters (code points, as the host-name route counts them).
inline constexpr qsizetype kMaxOutsideNameLength = 256;

// `name` cut to at most `maxLength` characters at a boundary between
// user-perceived characters, so no accent or emoji is split; shorter names
// come back unchanged.
QString cutOutsideName(const QString &name, qsizetype maxLength = kMaxOutsideNameLength);

}  // namespace tvn
