#pragma once
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace tvn {

// Decodes text from outside (files, requests, peers) as UTF-8 and refuses any
// malformed sequence instead of silently substituting U+FFFD.
std::optional<QString> decodeUtf8Strict(QByteArrayView bytes);

}  // namespace tvn
