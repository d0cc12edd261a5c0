/*
 * Reads Qt Linguist .ts files, has lupdate write a fresh one, and spots shown text that is still
 * German. The entries readCatalogue returns feed GermanTexts, which sorts them once into an exact
 * set and a list of patterns; matches() then asks the cheap set before it tries the patterns. File
 * and tool failures are reported through the return value or the optional error string, so the
 * calling test decides what they mean.
 */
#include "text_catalogue.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QXmlStreamReader>

namespace tvn::test {

QList<CatalogueEntry> readCatalogue(const QString &tsPath, QString *error) {
  QFile file(tsPath);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot read ") + tsPath;
    return {};
  }
  QList<CatalogueEntry> entries;
  QXmlStreamReader xml(&file);
  QString context;
  CatalogueEntry entry;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) {
      // The entry is stored when its message closes, so one without a translation element still
      // counts, with translation and type empty.
      if (xml.isEndElement() && xml.name() == QLatin1String("message")) entries << entry;
      continue;
    }
    if (xml.name() == QLatin1String("context")) {
      context.clear();
    } else if (xml.name() == QLatin1String("name") && context.isEmpty()) {
      context = xml.readElementText();
    } else if (xml.name() == QLatin1String("message")) {
      // Starting from empty fields keeps the previous message's translation or type from leaking
      // into this one.
      entry = CatalogueEntry{context, {}, {}, {}};
    } else if (xml.name() == QLatin1String("source")) {
      entry.source = xml.readElementText();
    } else if (xml.name() == QLatin1String("translation")) {
      // The attribute has to be read first: readElementText moves the reader on to the closing
      // tag.
      entry.type = xml.attributes().value(QLatin1String("type")).toString();
      entry.translation = xml.readElementText();
    }
  }
  // Entries read before the error are still returned, so a caller that needs the whole catalogue
  // has to look at the error.
  if (xml.hasError() && error) *error = tsPath + QStringLiteral(": ") + xml.errorString();
  return entries;
}

QString committedCataloguePath() { return QStringLiteral(TVN_SOURCE_DIR "/src/l10n/tenvaro_en.ts"); }

bool runLupdate(const QString &tsPath, QString *error) {
  QProcess lupdate;
  lupdate.setProcessChannelMode(QProcess::MergedChannels);
  lupdate.start(QStringLiteral(TVN_LUPDATE),
                {QStringLiteral("@" TVN_TEXT_SOURCE_LIST), QStringLiteral("-ts"), tsPath, QStringLiteral("-locations"),
                 QStringLiteral("none"), QStringLiteral("-no-obsolete"), QStringLiteral("-source-language"),
                 QStringLiteral("de"), QStringLiteral("-target-language"), QStringLiteral("en")});
  const bool ran = lupdate.waitForFinished(120000) && lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0;
  if (!ran && error) *error = QString::fromUtf8(lupdate.readAll()) + lupdate.errorString();
  return ran;
}

GermanTexts::GermanTexts(const QList<CatalogueEntry> &entries) {
  static const QRegularExpression placeholder(QStringLiteral("%\\d+"));
  for (const CatalogueEntry &entry : entries) {
    // A text that is missing in English, or spelled alike in both languages, cannot prove that
    // German was left over.
    if (entry.translation.isEmpty() || entry.translation == entry.source) continue;
    const QString source = entry.source.trimmed();
    if (!source.contains(placeholder)) {
      m_exact.insert(source);
      continue;
    }
    // "%1 wurde gelöscht" matches "Herbst 2025 wurde gelöscht".
    QString pattern;
    // For "%1 wurde gelöscht" the match covers 0 to 2: the pattern becomes ".*", at becomes 2, and
    // the escaped rest follows after the loop.
    qsizetype at = 0;
    for (auto match = placeholder.globalMatch(source); match.hasNext();) {
      const auto m = match.next();
      pattern += QRegularExpression::escape(source.mid(at, m.capturedStart() - at)) + QStringLiteral(".*");
      at = m.capturedEnd();
    }
    pattern += QRegularExpression::escape(source.mid(at));
    // A source that is only placeholders and punctuation says nothing German.
    if (QString(source).remove(placeholder).count(QRegularExpression(QStringLiteral("\\p{L}"))) < 3) continue;
    // Anchoring demands that the whole shown text fits, and the option lets a filled-in value span
    // line breaks.
    m_patterns << QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                     QRegularExpression::DotMatchesEverythingOption);
  }
}

bool GermanTexts::matches(const QString &shown) const {
  const QString text = shown.trimmed();
  if (m_exact.contains(text)) return true;
  for (const QRegularExpression &pattern : m_patterns)
    if (pattern.match(text).hasMatch()) return true;
  return false;
}

}  // namespace tvn::test
