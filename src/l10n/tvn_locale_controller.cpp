/*
 * Holds the language choice of the process and makes the texts follow it. The choice and the
 * system's UI languages resolve to one locale name; when that name changes, the translators are
 * swapped and the watched QML engines refresh their bindings. Start-up reads the choice from the
 * preference store, and setting a language writes it back.
 */
#include "tvn_locale_controller.h"
#include "tvn_translations.h"

#include "tvn_preferences.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace {
const QString kLanguageKey = QStringLiteral("tvn_language");
// The controller is one per process, and so are these.
QTranslator *appTranslator = nullptr;
// Weak pointers, so an engine that is destroyed turns null here and needs no sign-off; the null
// entries are swept out before each use of the list.
QList<QPointer<QQmlEngine>> &watchedEngines() {
  static QList<QPointer<QQmlEngine>> engines;
  return engines;
}
}  // namespace

void tvn::l10n::watchEngine(QQmlEngine *engine) {
  auto &engines = watchedEngines();
  engines.removeAll(nullptr);
  if (engine && !engines.contains(engine)) engines.append(engine);
}

TvnLocaleController::TvnLocaleController() : m_systemUiLanguages(QLocale::system().uiLanguages()) {}

TvnLocaleController &TvnLocaleController::instance() {
  // Created on first use and not deleted, so no destructor of it runs while the process shuts
  // down.
  static TvnLocaleController *controller = new TvnLocaleController();
  return *controller;
}

TvnLocaleController *TvnLocaleController::create(QQmlEngine *engine, QJSEngine *) {
  auto *controller = &instance();
  // QML would otherwise own the singleton it gets from here and delete it along with the engine,
  // while C++ callers still hold the same object.
  QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
  tvn::l10n::watchEngine(engine);
  return controller;
}

void TvnLocaleController::initialize() {
  const TvnLanguage stored = tvn::language::fromStorage(TvnPreferenceStore::instance().getString(kLanguageKey));
  if (stored != m_language) {
    m_language = stored;
    emit languageChanged();
  }
  // Runs even when the stored choice equals the initial German: no locale has been applied yet, so
  // the name differs from the empty m_appliedLocale.
  applyLocale();
}

void TvnLocaleController::setLanguage(int language) {
  // Checked before the cast, since QML can pass any number: -1 or 3 changes nothing and stores
  // nothing.
  if (language < int(TvnLanguage::System) || language > int(TvnLanguage::English)) return;
  setLanguage(TvnLanguage(language));
}

void TvnLocaleController::setLanguage(TvnLanguage language) {
  if (language != m_language) {
    m_language = language;
    applyLocale();
    emit languageChanged();
  }
  TvnPreferenceStore::instance().setString(kLanguageKey, tvn::language::storageText(language));
}

QString TvnLocaleController::localeName() const { return tvn::l10n::resolveLocale(m_language, m_systemUiLanguages); }

bool TvnLocaleController::isEnglish() const { return localeName() == QLatin1String("en"); }

std::unique_ptr<TvnLocalizations> TvnLocaleController::localizations() const { return tvn::l10n::lookup(localeName()); }

void TvnLocaleController::setSystemUiLanguages(const QStringList &languages) {
  const QString before = localeName();
  m_systemUiLanguages = languages;
  // Compares the resolved names, not the lists: under System, going from "en-GB" to "en-US" stays
  // "en" and is silent, and a forced language ignores the list altogether.
  if (localeName() != before) {
    applyLocale();
    emit languageChanged();
  }
}

// The program's texts come from its catalogue (German is the source text, so
// German needs none); Qt's own controls (dialogs, text editing menus) follow
// the same locale. Every engine then refreshes its translated bindings, before
// languageChanged tells the C++ views to re-read their texts.
void TvnLocaleController::applyLocale() {
  const QString name = localeName();
  if (name == m_appliedLocale) return;
  m_appliedLocale = name;
  QLocale::setDefault(QLocale(name));
  auto *app = QCoreApplication::instance();
  if (!app) return;
  // Both old translators go before new ones are loaded. Clearing the slot matters when a load
  // fails, because the next switch would otherwise delete the same translator again.
  for (QTranslator **slot : {&appTranslator, &m_qtTranslator}) {
    if (!*slot) continue;
    app->removeTranslator(*slot);
    delete *slot;
    *slot = nullptr;
  }
  if (name != QLatin1String("de")) {
    auto *translator = new QTranslator();
    if (translator->load(QStringLiteral(":/i18n/tenvaro_") + name + QStringLiteral(".qm"))) {
      app->installTranslator(translator);
      appTranslator = translator;
    } else {
      qWarning().noquote() << "No text catalogue for" << name;
      delete translator;
    }
  }
  auto *translator = new QTranslator();
  if (translator->load(QStringLiteral("qt_") + name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    app->installTranslator(translator);
    m_qtTranslator = translator;
  } else {
    delete translator;
  }
  // Engines destroyed since the last switch are dropped first, so the loop can call each pointer
  // without a null check.
  auto &engines = watchedEngines();
  engines.removeAll(nullptr);
  for (const QPointer<QQmlEngine> &engine : std::as_const(engines)) engine->retranslate();
}
