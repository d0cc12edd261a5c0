/*
 * Joins a base address and a page segment so that one slash stands between them and one at the
 * end, whatever slashes either brings; the plain functions at the end pass in the configured base.
 */
#include "legal_links.h"

#include "account_config.h"

#include <QUrlQuery>

namespace {
QString withoutTrailingSlashes(QString text) {
  while (text.endsWith(QLatin1Char('/'))) text.chop(1);
  return text;
}
// Asked anew on each call; nothing is cached here.
QString websiteBase() { return tvn::account::backendConfiguration().websiteBase; }
}  // namespace

namespace tvn::account {

QUrl legalUriFrom(const QString &base, const QString &segment) {
  QString inner = segment;
  while (inner.startsWith(QLatin1Char('/'))) inner.remove(0, 1);
  while (inner.endsWith(QLatin1Char('/'))) inner.chop(1);
  return QUrl(withoutTrailingSlashes(base) + QLatin1Char('/') + inner + QLatin1Char('/'));
}

QUrl websiteUriFrom(const QString &base) { return QUrl(withoutTrailingSlashes(base) + QLatin1Char('/')); }

QUrl accountRegistrationUriFrom(const QString &base) {
  QUrl url = legalUriFrom(base, QStringLiteral("konto"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("auth"), QStringLiteral("register"));
  // Set on the finished address, so the query follows the closing slash:
  // ".../konto/?auth=register".
  url.setQuery(query);
  return url;
}

}  // namespace tvn::account

QUrl tvnLegalUri(const QString &segment) { return tvn::account::legalUriFrom(websiteBase(), segment); }
QUrl tvnWebsiteUri() { return tvn::account::websiteUriFrom(websiteBase()); }
QUrl tvnPrivacyUri() { return tvnLegalUri(QStringLiteral("datenschutz")); }
QUrl tvnImprintUri() { return tvnLegalUri(QStringLiteral("impressum")); }
QUrl tvnAccountDeletionUri() { return tvnLegalUri(QStringLiteral("konto-loeschen")); }
QUrl tvnAccountPortalUri() { return tvnLegalUri(QStringLiteral("konto")); }
QUrl tvnAccountRegistrationUri() { return tvn::account::accountRegistrationUriFrom(websiteBase()); }
