#pragma once
// The product website's pages the account page links to, all built from one
// configured base address. The `…From` forms take the base as given (tables
// check them); the plain ones read the configured base.

#include <QString>
#include <QUrl>

namespace tvn::account {

QUrl legalUriFrom(const QString &base, const QString &segment);
QUrl websiteUriFrom(const QString &base);
QUrl accountRegistrationUriFrom(const QString &base);

}  // namespace tvn::account

QUrl tvnLegalUri(const QString &segment);
QUrl tvnWebsiteUri();
QUrl tvnPrivacyUri();
QUrl tvnImprintUri();
QUrl tvnAccountDeletionUri();
QUrl tvnAccountPortalUri();
QUrl tvnAccountRegistrationUri();
