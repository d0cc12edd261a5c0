#pragma once
// The program's English text catalogue as the tests read it: the committed
// .ts file, and a fresh one lupdate makes from today's sources.

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>

namespace tvn::test {

struct CatalogueEntry {
  QString context;
  QString source;       // the German text
  QString translation;  // the English text
  QString type;         // "" when finished, else "unfinished", "vanished", "obsolete"
  QString key() const { return context + QLatin1Char('|') + source; }
};

QList<CatalogueEntry> readCatalogue(const QString &tsPath, QString *error = nullptr);
QString committedCataloguePath();
// lupdate over the program's sources into `tsPath`; false with the tool's output in `error`.
bool runLupdate(const QString &tsPath, QString *error);

// The German source texts whose English differs: a visible text that matches
// one of them is German left in the English interface.
class GermanTexts {
 public:
  explicit GermanTexts(const QList<CatalogueEntry> &entries);
  bool matches(const QString &shown) const;
  int size() const { return int(m_exact.size() + m_patterns.size()); }

 private:
  QSet<QString> m_exact;
  QList<QRegularExpression> m_patterns;  // sources with %1 … placeholders
};

}  // namespace tvn::test
