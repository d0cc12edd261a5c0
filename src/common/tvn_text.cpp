#include "tvn_text.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace tvn {

std::optional<QString> decodeUtf8Strict(QByteArrayView bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

QString cutOutsideName(const QString &name, qsizetype maxLength) {
  // Cheap first: UTF-16 units are never fewer than code points.
  if (name.size() <= maxLength) return name;
  // Only a prefix is looked at (a name may be megabytes long): it ends far
  // enough past the most that can be kept that its own end is never a cut.
  const QString prefix = name.left(2 * maxLength + 64);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, prefix);
  qsizetype kept = 0;       // UTF-16 units of the whole graphemes kept
  qsizetype codePoints = 0;
  for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
    for (qsizetype i = kept; i < at; ++i)
      if (!prefix.at(i).isLowSurrogate() || i == 0 || !prefix.at(i - 1).isHighSurrogate()) ++codePoints;
    if (codePoints > maxLength) break;
    kept = at;
  }
  return name.left(kept);
}

}  // namespace tvn
