// Language setting, its storage and the locale it resolves to.

#include "tvn_locale_controller.h"
#include "tvn_localizations.h"
#include "tvn_preferences.h"
#include "tvn_shown_names.h"
#include "tvn_team_lists.h"
#include "host_test_access.h"
#include "text_catalogue.h"
#include "tvn_test_support.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QSignalSpy>

// Qt Test calls init() before each test function and before each data row, and feeds a slot from
// the one with the same name plus "_data". The tests work on process-wide singletons, the locale
// controller and the preference store, so a test must rely on what init() sets up and never on
// what an earlier test left behind.
class L10nTest : public QObject {
  Q_OBJECT
 private slots:
  // With "de-DE" as the only system language, TvnLanguage::System resolves to German here,
  // whatever the host machine is set to.
  void init() {
    tvn::test::failOnQmlWarnings();
    tvn::test::freshPreferences();
    TvnTestAccess::resetLocale();
    TvnLocaleController::instance().setSystemUiLanguages({"de-DE"});
  }

  void storedTextGivesLanguage_data() {
    QTest::addColumn<QVariant>("stored");  // invalid = nothing stored
    QTest::addColumn<int>("language");
    // German is the fallback both for a missing value and for text that is not a known code.
    // System is used only when "system" itself is stored.
    QTest::newRow("nothing") << QVariant() << int(TvnLanguage::German);
    QTest::newRow("de") << QVariant("de") << int(TvnLanguage::German);
    QTest::newRow("en") << QVariant("en") << int(TvnLanguage::English);
    QTest::newRow("system") << QVariant("system") << int(TvnLanguage::System);
    QTest::newRow("value name is no storage text") << QVariant("english") << int(TvnLanguage::German);
    QTest::newRow("case matters") << QVariant("EN") << int(TvnLanguage::German);
  }
  void storedTextGivesLanguage() {
    QFETCH(QVariant, stored);
    QFETCH(int, language);
    // The value has to be stored before initialize(), which reads it. For the invalid variant the
    // key stays absent, which is a different case from an empty text.
    if (stored.isValid()) TvnPreferenceStore::instance().setString("tvn_language", stored.toString());
    TvnLocaleController::instance().initialize();
    QCOMPARE(int(TvnLocaleController::instance().language()), language);
  }

  // The German default is in effect but not written, so the store still tells a user who never
  // chose from one who chose German.
  void firstStartIsGermanAndStoresNothing() {
    auto &controller = TvnLocaleController::instance();
    controller.initialize();
    QCOMPARE(controller.localeName(), QStringLiteral("de"));
    QVERIFY(!controller.localizations()->isEnglish());
    QVERIFY(!TvnPreferenceStore::instance().contains("tvn_language"));
  }

  void settingStoresAlwaysAndNotifiesOnlyOnChange() {
    auto &controller = TvnLocaleController::instance();
    // The spy counts from its creation, so it must exist before the first setLanguage(). Its count
    // adds up over the test: 1 after English, still 1 after English again, 2 after System.
    QSignalSpy changed(&controller, &TvnLocaleController::languageChanged);
    controller.setLanguage(TvnLanguage::English);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(*TvnPreferenceStore::instance().getString("tvn_language"), QStringLiteral("en"));
    QVERIFY(controller.isEnglish());

    // Removing the key makes the second write visible. Otherwise the "en" of the first call would
    // still be there and the check below would prove nothing.
    TvnPreferenceStore::instance().remove("tvn_language");
    controller.setLanguage(TvnLanguage::English);  // already active: stored again, no rebuild
    QCOMPARE(changed.count(), 1);
    QCOMPARE(*TvnPreferenceStore::instance().getString("tvn_language"), QStringLiteral("en"));

    controller.setLanguage(TvnLanguage::System);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(*TvnPreferenceStore::instance().getString("tvn_language"), QStringLiteral("system"));
    QCOMPARE(controller.localeName(), QStringLiteral("de"));  // the system prefers German here
  }

  void failedWriteKeepsTheChoiceForThisRun() {
    auto store = std::make_shared<TvnMemoryPreferenceStore>();
    // Writes must fail before the language is set. The local pointer keeps the store at hand, so
    // the test can show that the choice took effect although nothing was stored.
    store->failWrites = true;
    TvnPreferenceStore::setInstance(store);
    TvnLocaleController::instance().setLanguage(TvnLanguage::English);
    QVERIFY(TvnLocaleController::instance().isEnglish());
    QVERIFY(!store->contains("tvn_language"));
  }

  void systemLanguageResolution_data() {
    QTest::addColumn<QStringList>("system");
    QTest::addColumn<QString>("locale");
    QTest::newRow("english") << QStringList{"en-US", "en"} << "en";
    QTest::newRow("english with a region") << QStringList{"en_AU"} << "en";
    QTest::newRow("german") << QStringList{"de-AT"} << "de";
    // The list is read in order of preference: "fr-FR" is passed over, "en-GB" gives "en", and
    // "de-DE" no longer counts. Only the language part decides, with "-" or "_" before the region.
    QTest::newRow("first supported wins") << QStringList{"fr-FR", "en-GB", "de-DE"} << "en";
    QTest::newRow("none supported") << QStringList{"fr-FR", "it"} << "de";
    QTest::newRow("empty") << QStringList{} << "de";
  }
  void systemLanguageResolution() {
    QFETCH(QStringList, system);
    QFETCH(QString, locale);
    // The list goes in as an argument, so the system languages set on the controller in init()
    // play no part.
    QCOMPARE(tvn::l10n::resolveLocale(TvnLanguage::System, system), locale);
    // A forced language ignores the system.
    QCOMPARE(tvn::l10n::resolveLocale(TvnLanguage::German, system), QStringLiteral("de"));
    QCOMPARE(tvn::l10n::resolveLocale(TvnLanguage::English, system), QStringLiteral("en"));
  }

  void delegateSupportsGermanAndEnglishOnly() {
    QVERIFY(tvn::l10n::isSupported(QLocale(QLocale::English, QLocale::Australia)));
    QVERIFY(tvn::l10n::isSupported(QStringLiteral("de_CH")));
    QVERIFY(!tvn::l10n::isSupported(QStringLiteral("fr_FR")));
    QVERIFY(lookupTvnLocalizations("en_GB")->isEnglish());
    QCOMPARE(lookupTvnLocalizations("de")->localeName(), QStringLiteral("de"));
    try {
      lookupTvnLocalizations("fr_FR");
      // QFAIL records the failure and returns without throwing, so the catch below cannot swallow
      // it. Without this line a lookup that quietly succeeds would pass.
      QFAIL("an unsupported locale must raise");
    } catch (const TvnUnsupportedLocaleError &e) {
      QVERIFY(QString::fromUtf8(e.what()).startsWith(
          "TvnLocalizations.delegate failed to load unsupported locale \"fr_FR\""));
    }
  }

  void menuButtonChoosesTheLanguage() {
    tvn::test::QmlWindow window(600, 400);
    QVERIFY(window.load("Item { TvnLanguageMenuButton { objectName: \"button\"; x: 500; y: 10 } }"));
    auto *button = window.find<QQuickItem>("button");
    window.click(button);
    // Looked up as a plain QObject because a Qt Quick Controls menu is a popup and not a
    // QQuickItem.
    auto *menu = button->findChild<QObject *>("language-menu");
    QVERIFY(menu);
    QTRY_VERIFY(menu->property("opened").toBool());
    // Searches the entries through the meta-object, by count and itemAt(). It gives null both for
    // an entry not yet created and for an unknown name, so a caller can poll it.
    auto entry = [menu](const QString &name) -> QQuickItem * {
      const int count = menu->property("count").toInt();
      for (int i = 0; i < count; ++i) {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
        if (item && item->objectName() == name) return item;
      }
      return nullptr;
    };
    QQuickItem *english = nullptr;
    // The assignment sits inside the polled condition: each try searches again, and the pointer
    // that ends the wait is the one clicked later.
    QTRY_VERIFY((english = entry("language-menu-English")) != nullptr);
    auto *deutsch = entry("language-menu-Deutsch");
    QVERIFY(deutsch);
    QVERIFY(deutsch->property("checked").toBool());
    // An entry of width 0 has no area to hit, so the click waits until the menu is laid out.
    QTRY_VERIFY(english->width() > 0);
    window.click(english);
    QTRY_VERIFY(TvnLocaleController::instance().isEnglish());
    QCOMPARE(*TvnPreferenceStore::instance().getString("tvn_language"), QStringLiteral("en"));
  }

  void settingDropDownFollowsTheLanguage() {
    tvn::test::QmlWindow window(600, 400);
    QVERIFY(window.load("Item { TvnLanguageSetting { objectName: \"setting\"; width: 300 } }"));
    auto *setting = window.find<QQuickItem>("setting");
    auto *combo = setting->findChild<QQuickItem *>();
    QQuickItem *box = nullptr;
    // A type defined in QML gets a generated class name with a suffix, so the name is searched for
    // "ComboBox" and not compared whole. If several children match, the last one wins.
    for (auto *child : setting->findChildren<QQuickItem *>())
      if (QString::fromLatin1(child->metaObject()->className()).contains("ComboBox")) box = child;
    QVERIFY(combo && box);
    QCOMPARE(box->property("currentText").toString(), QStringLiteral("Deutsch"));
    TvnLocaleController::instance().setLanguage(TvnLanguage::System);
    QTRY_COMPARE(box->property("currentText").toString(), QStringLiteral("System"));
    // Emits the signal a user's pick would send, without opening the list. Index 2 must stay the
    // English entry, or this test has to change with the order.
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 2));
    QTRY_COMPARE(int(TvnLocaleController::instance().language()), int(TvnLanguage::English));
  }
  // The committed English catalogue holds every text of today's sources (as
  // lupdate finds them), each one finished, with the placeholders of its German.
  void englishCatalogueIsComplete() {
    QString error;
    const auto committed = tvn::test::readCatalogue(tvn::test::committedCataloguePath(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTemporaryDir dir;
    // The fresh extraction goes into a temporary directory, which leaves the committed catalogue
    // untouched and vanishes with the test.
    const QString fresh = dir.filePath(QStringLiteral("fresh.ts"));
    QVERIFY2(tvn::test::runLupdate(fresh, &error), qPrintable(error));
    const auto found = tvn::test::readCatalogue(fresh, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Guards against an extraction that finds next to nothing: with no texts the loop below would
    // report no faults and the test would pass.
    QVERIFY(found.size() > 300);

    QHash<QString, tvn::test::CatalogueEntry> byKey;
    // Only texts found in the sources are looked up here, so a committed entry that the sources no
    // longer use is no fault.
    for (const auto &entry : committed) byKey.insert(entry.key(), entry);
    static const QRegularExpression placeholder(QStringLiteral("%\\d+"));
    QStringList faults;
    for (const auto &text : found) {
      const auto it = byKey.constFind(text.key());
      if (it == byKey.constEnd()) {
        faults << QStringLiteral("missing: ") + text.key();
        continue;
      }
      // Any type mark on the entry counts as unfinished, even beside a full translation, and so
      // does a translation of nothing but spaces.
      if (!it->type.isEmpty() || it->translation.trimmed().isEmpty()) {
        faults << QStringLiteral("unfinished: ") + text.key();
        continue;
      }
      // Each numbered mark of the source must turn up in the translation: "%1 von %2" translated
      // as "%1 of" gives one fault, for %2. The order may differ, since arg() goes by number.
      for (auto m = placeholder.globalMatch(text.source); m.hasNext();) {
        const QString mark = m.next().captured();
        // The key is appended after arg() has run. Inside the pattern, a "%1" from the source text
        // could be taken for a place to fill.
        if (!it->translation.contains(mark)) faults << QStringLiteral("without %1: ").arg(mark) + text.key();
      }
    }
    // Faults are collected and reported together, so one run lists all the texts still to
    // translate.
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\nrun `cmake --build build --target App_lupdate` and translate:\n") +
                                          faults.join(QLatin1Char('\n'))));
  }

  // Names the program stored for the coach (in German, as files and peers
  // keep them) are shown in the coach's language; a chosen name never is
  // translated, even one that is a German word elsewhere.
  void storedDefaultNamesFollowTheLanguage_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("english");
    QTest::newRow("team without a name") << "Unbenannt" << "Unnamed";
    QTest::newRow("old team's one program") << "Hauptlied" << "Main track";
    QTest::newRow("archive without a label") << "Archiv" << "Archive";
    QTest::newRow("a coach's name") << "Velvet Thunder" << "Velvet Thunder";
    // This word does have a catalogue entry, "Cancel", as builtCatalogueFollowsTheLanguage()
    // shows. Looking up every stored name in that way would wrongly change the coach's choice.
    QTest::newRow("a German word the coach chose") << "Abbrechen" << "Abbrechen";
  }
  void storedDefaultNamesFollowTheLanguage() {
    QFETCH(QString, stored);
    QFETCH(QString, english);
    auto team = std::make_shared<TvnTeam>();
    team->id = QStringLiteral("t1");
    team->name = stored;
    TvnTeamListModel teams;
    teams.reset({team}, std::nullopt);
    const QModelIndex row = teams.index(0);
    QCOMPARE(teams.data(row, TvnTeamListModel::NameRole).toString(), stored);
    TvnLocaleController::instance().setLanguage(TvnLanguage::English);
    // The same row is read again without another reset(), so the shown name has to follow the
    // language while the team keeps its stored German name.
    QCOMPARE(teams.data(row, TvnTeamListModel::NameRole).toString(), english);
    QCOMPARE(tvn::shownName(stored), english);
    TvnLocaleController::instance().setLanguage(TvnLanguage::German);
    QCOMPARE(tvn::shownName(stored), stored);
  }

  // The catalogue built into the library answers once English is chosen, and
  // German (the source text) needs none.
  void builtCatalogueFollowsTheLanguage() {
    const QString source = QStringLiteral("Abbrechen");
    // translate() hands back the source text when it finds no translation, so German works without
    // a catalogue. Context and text together form the key.
    QCOMPARE(QCoreApplication::translate("season_flows", "Abbrechen"), source);
    TvnLocaleController::instance().setLanguage(TvnLanguage::English);
    QCOMPARE(QCoreApplication::translate("season_flows", "Abbrechen"), QStringLiteral("Cancel"));
    // Going back must also take the English catalogue out of use, or "Cancel" would remain.
    TvnLocaleController::instance().setLanguage(TvnLanguage::German);
    QCOMPARE(QCoreApplication::translate("season_flows", "Abbrechen"), source);
  }
};

TVN_TEST_MAIN(new L10nTest)
#include "tst_l10n.moc"
