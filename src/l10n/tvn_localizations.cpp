/*
 * Turns a language choice into its stored text and back, and into the locale a screen uses. Locale
 * names are cut to a lower-case language code before they are compared, so region and spelling of
 * case do not matter. The resolved code is one of the supported ones, which is what lookup needs
 * to build an object instead of throwing.
 */
#include "tvn_localizations.h"

#include <QRegularExpression>

namespace tvn::language {

QString storageText(TvnLanguage language) {
  switch (language) {
    case TvnLanguage::System:
      return QStringLiteral("system");
    case TvnLanguage::German:
      return QStringLiteral("de");
    case TvnLanguage::English:
      return QStringLiteral("en");
  }
  return QStringLiteral("de");
}

TvnLanguage fromStorage(const std::optional<QString> &text) {
  if (!text) return TvnLanguage::German;
  // Searches through storageText, so reading and writing share one set of words; "EN" matches none
  // of them and gives German.
  for (TvnLanguage l : {TvnLanguage::System, TvnLanguage::German, TvnLanguage::English})
    if (storageText(l) == *text) return l;
  return TvnLanguage::German;
}

}  // namespace tvn::language

// Decided by the object's class, not by its localeName().
bool TvnLocalizations::isEnglish() const { return dynamic_cast<const TvnLocalizationsEn *>(this) != nullptr; }

namespace tvn::l10n {

namespace {
// "en-GB", "en_GB", "de" -> the language code before any region.
QString languageCode(const QString &localeName) {
  // Cuts at the first separator: "de_DE.UTF-8" gives "de". An empty name stays empty and counts as
  // unsupported.
  const qsizetype cut = localeName.indexOf(QRegularExpression(QStringLiteral("[-_.@]")));
  return (cut < 0 ? localeName : localeName.left(cut)).toLower();
}
}  // namespace

const QStringList &supportedLocales() {
  // The order matters, as resolveLocale falls back to the first entry. A code added here also
  // needs its own branch in lookup, or lookup throws for it.
  static const QStringList locales{QStringLiteral("de"), QStringLiteral("en")};
  return locales;
}

bool isSupported(const QString &localeName) { return supportedLocales().contains(languageCode(localeName)); }

bool isSupported(const QLocale &locale) { return isSupported(locale.name()); }

std::unique_ptr<TvnLocalizations> lookup(const QString &localeName) {
  const QString code = languageCode(localeName);
  if (code == QLatin1String("de")) return std::make_unique<TvnLocalizationsDe>();
  if (code == QLatin1String("en")) return std::make_unique<TvnLocalizationsEn>();
  throw TvnUnsupportedLocaleError(
      QStringLiteral("TvnLocalizations.delegate failed to load unsupported locale \"%1\". "
                     "This should not happen; please report it to the Tenvaro developers.")
          .arg(localeName)
          .toStdString());
}

QString resolveLocale(TvnLanguage language, const QStringList &systemUiLanguages) {
  switch (language) {
    case TvnLanguage::German:
      return QStringLiteral("de");
    case TvnLanguage::English:
      return QStringLiteral("en");
    case TvnLanguage::System:
      break;
  }
  // The user's order wins over ours: "fr-FR", "en-GB", "de-DE" gives "en", while an empty list or
  // "fr-FR" alone gives "de".
  for (const QString &preferred : systemUiLanguages) {
    const QString code = languageCode(preferred);
    if (supportedLocales().contains(code)) return code;
  }
  return supportedLocales().first();
}

}  // namespace tvn::l10n
