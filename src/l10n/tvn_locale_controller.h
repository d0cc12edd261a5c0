#pragma once
#include "tvn_localizations.h"

#include <QObject>
#include <QQmlEngine>
#include <QStringList>

class QTranslator;

// The process-wide language setting. Starts as German, becomes the stored choice
// during start-up and changes only through setLanguage. Screens bind to
// `english`, so a change re-renders every text in place and keeps the page.
class TvnLocaleController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(Language language READ languageValue NOTIFY languageChanged)
  Q_PROPERTY(bool english READ isEnglish NOTIFY languageChanged)
  Q_PROPERTY(QString localeName READ localeName NOTIFY languageChanged)

 public:
  enum Language { System = int(TvnLanguage::System), German = int(TvnLanguage::German), English = int(TvnLanguage::English) };
  Q_ENUM(Language)

  static TvnLocaleController &instance();
  static TvnLocaleController *create(QQmlEngine *, QJSEngine *);

  // Reads `tvn_language` from the preference store.
  void initialize();
  TvnLanguage language() const { return m_language; }
  Language languageValue() const { return Language(m_language); }
  // Sets the language when it differs (listeners rebuild), then stores it, also
  // when it did not change. A failed write is not reported.
  Q_INVOKABLE void setLanguage(int language);
  void setLanguage(TvnLanguage language);

  QString localeName() const;  // "de" or "en"
  bool isEnglish() const;
  std::unique_ptr<TvnLocalizations> localizations() const;

  // The system's preferred UI languages; tests replace them.
  void setSystemUiLanguages(const QStringList &languages);
  QStringList systemUiLanguages() const { return m_systemUiLanguages; }

  // Resets to the first-start state (German, system languages from the OS).

 signals:
  void languageChanged();

 private:
  friend struct TvnTestAccess;
  TvnLocaleController();
  void applyLocale();

  TvnLanguage m_language = TvnLanguage::German;
  QStringList m_systemUiLanguages;
  QString m_appliedLocale;
  QTranslator *m_qtTranslator = nullptr;
};
