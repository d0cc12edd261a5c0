#pragma once
// Which language a screen speaks. The localizations objects carry no texts: the
// texts are German in the sources and English in the catalogue the locale
// controller installs.

#include <QLocale>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

enum class TvnLanguage { System = 0, German = 1, English = 2 };

namespace tvn::language {
QString storageText(TvnLanguage language);  // "system", "de", "en"
// Missing or unknown text gives German; the match is exact (no trimming, case-sensitive).
TvnLanguage fromStorage(const std::optional<QString> &text);
}  // namespace tvn::language

class TvnLocalizations {
 public:
  virtual ~TvnLocalizations() = default;
  virtual QString localeName() const = 0;
  bool isEnglish() const;
};

class TvnLocalizationsDe final : public TvnLocalizations {
 public:
  QString localeName() const override { return QStringLiteral("de"); }
};

class TvnLocalizationsEn final : public TvnLocalizations {
 public:
  QString localeName() const override { return QStringLiteral("en"); }
};

class TvnUnsupportedLocaleError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

namespace tvn::l10n {
// The supported locales, in order of preference.
const QStringList &supportedLocales();
// Supports a locale when its language code is "de" or "en".
bool isSupported(const QLocale &locale);
bool isSupported(const QString &localeName);
// Throws TvnUnsupportedLocaleError for anything but "de" and "en" language codes.
std::unique_ptr<TvnLocalizations> lookup(const QString &localeName);
// The language code a screen uses: forced by the language, or the first of the
// system's preferred languages that is supported, else the first supported one.
QString resolveLocale(TvnLanguage language, const QStringList &systemUiLanguages);
}  // namespace tvn::l10n

inline std::unique_ptr<TvnLocalizations> lookupTvnLocalizations(const QString &localeName) {
  return tvn::l10n::lookup(localeName);
}
