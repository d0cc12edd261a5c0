// The layout check: the real host page and everything it opens over itself,
// at the window sizes coaches use, in German and English. Every visible text
// fits or elides, controls neither overlap nor leave the window, and nothing
// usable lies under an opaque layer that is not its own.

#include "dialog_test_support.h"
#include "host_page_fixture.h"
#include "host_test_access.h"
#include "layout_audit.h"
#include "text_catalogue.h"
#include "tvn_dialog_host.h"
#include "tvn_files.h"
#include "tvn_locale_controller.h"
#include "tvn_paths.h"

#include <QDir>
#include <algorithm>
#include <functional>
#include <QFile>
#include <QRegularExpression>
#include <QtQuickTest/quicktest.h>

using tvn::test::host::HostPageFixture;

namespace {

QStringList rulesOf(const QList<tvn::test::LayoutFinding> &findings) {
  QStringList rules;
  for (const auto &finding : findings) rules << finding.rule + QLatin1Char(' ') + finding.item.section(QLatin1Char(' '), 0, 0);
  rules.sort();
  return rules;
}

// A finding as the fixture lists it: positions and sizes of items left out.
QString withoutPositions(const QString &finding) {
  static const QRegularExpression position(QStringLiteral(" \\(-?\\d+,-?\\d+ \\d+x\\d+\\)"));
  return QString(finding).remove(position);
}

QList<QRegularExpression> knownFindings() {
  QFile file(QStringLiteral(TVN_SOURCE_DIR "/tests/host/fixtures/layout-known-faults.txt"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QList<QRegularExpression> patterns;
  for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
    if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1Char('#')))
      patterns << QRegularExpression(QRegularExpression::wildcardToRegularExpression(
          line.trimmed(), QRegularExpression::UnanchoredWildcardConversion).prepend('^').append('$'));
  return patterns;
}

// Every text on screen that is one of the German source texts with an English
// form of its own: German left in the English interface.
QStringList germanTextsShown(QQuickWindow *window, const tvn::test::GermanTexts &german, const QString &where) {
  QStringList found;
  const QRectF inWindow(0, 0, window->width(), window->height());
  std::function<void(QQuickItem *, double)> walk = [&](QQuickItem *item, double opacity) {
    if (!item->isVisible() || opacity * item->opacity() <= 0.01) return;
    opacity *= item->opacity();
    if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit")) {
      const QString text = item->property("text").toString();
      const QRectF at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
      if (!text.isEmpty() && at.intersects(inWindow) && german.matches(text))
        found << where + QStringLiteral(": german-text ") +
                     (item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName()) +
                     QStringLiteral(" \"") + text.left(60) + QLatin1Char('"');
    }
    for (QQuickItem *child : item->childItems()) walk(child, opacity);
  };
  walk(window->contentItem(), 1.0);
  return found;
}

const tvn::test::GermanTexts &germanSources() {
  static const tvn::test::GermanTexts texts(tvn::test::readCatalogue(tvn::test::committedCataloguePath()));
  return texts;
}

bool isKnown(const QList<QRegularExpression> &known, const QString &finding) {
  const QString plain = withoutPositions(finding);
  return std::any_of(known.begin(), known.end(), [&plain](const QRegularExpression &p) { return p.match(plain).hasMatch(); });
}

}  // namespace

class LayoutCheckTest : public QObject {
  Q_OBJECT

  QStringList m_findings;

  void look(QQuickWindow *window, const QString &where) {
    // A dialog is looked at once it has opened, and the page once its layout
    // and any moving layer have come to rest: two looks in a row agree.
    if (QObject *top = TvnDialogHost::instance().topDialog()) QTRY_VERIFY(top->property("opened").toBool());
    QVERIFY(QQuickTest::qWaitForPolish(window));
    QStringList previous{QStringLiteral("-")}, current;
    QTRY_VERIFY_WITH_TIMEOUT((previous = current, current = tvn::test::describeFindings(tvn::test::auditLayout(window), where),
                              previous == current),
                             5000);
    m_findings << current;
    if (TvnLocaleController::instance().isEnglish()) m_findings << germanTextsShown(window, germanSources(), where);
  }

  static void closeTopDialog() {
    if (QObject *top = TvnDialogHost::instance().topDialog()) QMetaObject::invokeMethod(top, "close");
    QTRY_VERIFY(!TvnDialogHost::instance().topDialog());
  }

  // Notices stand above the sheet or dialog the page has open, inside the
  // window, with their full text on up to three lines, then elided; the
  // progress of an export too.
  static void noticesAbove(HostPageFixture &f, QQuickWindow *window, const QString &where) {
    QObject *top = TvnDialogHost::instance().topDialog();
    QVERIFY(top);
    auto *sheet = top->property("contentItem").value<QQuickItem *>();
    QVERIFY(sheet);
    const QRectF windowRect(0, 0, window->width(), window->height());
    struct Case {
      QString text;
      bool cut;
    };
    const QList<Case> cases{
        {QStringLiteral("Team importiert und bereit"), false},
        {QStringLiteral("Saisonarchiv „Herbst 2026“ gespeichert: 3 Teams, 14 Lieder und alle Cuts liegen im Archivordner."), false},
        {QStringLiteral("Sehr lange Meldung ").repeated(20), true}};
    for (const Case &c : cases) {
      f.host()->log()->showShortcutNotice(c.text);
      QQuickItem *text = nullptr;
      QTRY_VERIFY((text = tvn::test::shownItem(window, "notice-text")) && text->property("text").toString() == c.text);
      QVERIFY(QQuickTest::qWaitForPolish(window));
      const QString name = where + ": notice \"" + c.text.left(30) + "\"";
      QVERIFY2(tvn::test::paintedAbove(text, sheet), qPrintable(name + " lies under " + top->objectName()));
      QVERIFY2(windowRect.contains(text->mapRectToScene(text->boundingRect())), qPrintable(name + " outside the window"));
      QVERIFY2(text->property("lineCount").toInt() <= 3, qPrintable(name));
      QVERIFY2(text->property("truncated").toBool() == c.cut, qPrintable(name + (c.cut ? " not elided" : " cut")));
    }
    f.host()->screens()->showExportProgress(QStringLiteral("Teams werden exportiert: Sparkles, Velvet Allstars, Junior Elite"), 0.4);
    QQuickItem *progress = nullptr;
    QTRY_VERIFY((progress = tvn::test::shownItem(window, "notice-progress-text")));
    QVERIFY2(tvn::test::paintedAbove(progress, sheet), qPrintable(where + ": export progress under " + top->objectName()));
    QVERIFY2(!progress->property("truncated").toBool(), qPrintable(where + ": export progress cut"));
    f.host()->screens()->clearExportProgress();
    // Gone before the next look: an opaque bubble would hide the controls under it.
    QTRY_VERIFY_WITH_TIMEOUT(!f.host()->log()->noticeVisible(), 5000);
  }

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  // The check itself: each planted fault is found and named, a sound layout
  // gives nothing.
  void plantedFaults_data() {
    QTest::addColumn<QString>("qml");
    QTest::addColumn<QStringList>("expected");
    const QString head = QStringLiteral("import QtQuick\nimport QtQuick.Controls\nItem {\n");
    QTest::newRow("sound") << head + R"(
        Text { width: 60; text: "Eine sehr lange Beschriftung"; elide: Text.ElideRight }
        Button { x: 10; y: 40; width: 80; text: "A" }
        Button { x: 100; y: 40; width: 80; text: "B" }
        Flickable { y: 100; width: 200; height: 60; clip: true; contentHeight: 300
          Button { y: 200; text: "scrolled away" } } })"
                           << QStringList();
    QTest::newRow("long label without elide") << head + R"(
        Text { objectName: "long-label"; width: 60; text: "Eine sehr lange Beschriftung" } })"
                                              << QStringList{"text-overflow long-label"};
    QTest::newRow("button moved over another") << head + R"(
        Button { objectName: "first"; x: 10; y: 10; width: 80; text: "A" }
        Button { objectName: "second"; x: 50; y: 10; width: 80; text: "B" } })"
                                               << QStringList{"overlap first"};
    QTest::newRow("button outside the window") << head + R"(
        Button { objectName: "far"; x: 360; y: 10; width: 80; text: "A" } })"
                                               << QStringList{"outside-window far"};
    QTest::newRow("button pushed out of a narrow row") << head + R"(
        Row { width: 100
          Button { width: 80; text: "A" }
          Button { objectName: "pushed"; width: 80; text: "B" } } })"
                                                       << QStringList{"outside-row pushed"};
    QTest::newRow("button under an opaque card") << head + R"(
        Button { objectName: "hidden"; x: 10; y: 10; width: 80; text: "A" }
        Rectangle { objectName: "card"; width: 200; height: 100; color: "#10131D" } })"
                                                 << QStringList{"covered hidden"};
    QTest::newRow("label cut by its frame") << head + R"(
        Item { objectName: "frame"; width: 50; height: 30; clip: true
          Text { objectName: "cut"; text: "Importieren" } } })"
                                            << QStringList{"clipped cut"};
    QTest::newRow("caption running into a value") << head + R"(
        Text { objectName: "caption"; x: 10; y: 10; text: "LAUTSTÄRKE" }
        Text { objectName: "value"; x: 40; y: 10; text: "32%" } })"
                                                  << QStringList{"text-overlap caption"};
    QTest::newRow("label spilling out of its button") << head + R"(
        Button { objectName: "tile"; width: 60; height: 40
          contentItem: Item { Text { objectName: "spill"; text: "STARTPUNKT SETZEN" } } } })"
                                                      << QStringList{"text-outside-box spill"};
  }
  void plantedFaults() {
    QFETCH(QString, qml);
    QFETCH(QStringList, expected);
    tvn::test::QmlWindow w(400, 300);
    QVERIFY(w.load(qml));
    const auto findings = tvn::test::auditLayout(&w.view());
    const QStringList found = rulesOf(findings);
    QVERIFY2(found == expected, qPrintable(tvn::test::describeFindings(findings, QStringLiteral("400x300")).join('\n')));
  }

  // German left in the English interface is found; its English form and a
  // text the catalogue does not know (a team's name) are not.
  void germanTextInEnglishIsFound() {
    QVERIFY(germanSources().size() > 300);
    TvnLocaleController::instance().setLanguage(TvnLanguage::English);
    tvn::test::QmlWindow w(400, 300);
    QVERIFY(w.load(QStringLiteral(R"(import QtQuick
        Column {
          Text { objectName: "planted"; text: "Abbrechen" }
          Text { objectName: "planted-pattern"; text: "Herbst 2025 wurde gelöscht" }
          Text { text: qsTranslate("season_flows", "Abbrechen") }
          Text { text: "Velvet Stars" }
          Text { objectName: "hidden"; visible: false; text: "Abbrechen" } })")));
    const QStringList found = germanTextsShown(&w.view(), germanSources(), QStringLiteral("400x300"));
    TvnLocaleController::instance().setLanguage(TvnLanguage::German);
    QCOMPARE(found, (QStringList{QStringLiteral("400x300: german-text planted \"Abbrechen\""),
                                 QStringLiteral("400x300: german-text planted-pattern \"Herbst 2025 wurde gelöscht\"")}));
  }

  // The host page in the language chosen at run time, both ways, without a reload.
  void languageSwitchRetranslatesThePage() {
    TvnLocaleController::instance().setLanguage(TvnLanguage::German);
    HostPageFixture f({1280, 800});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    QQuickWindow *window = &f.window().view();
    const tvn::test::GermanTexts &german = germanSources();
    auto shownGerman = [&] { return germanTextsShown(window, german, QStringLiteral("1280x800")); };
    QVERIFY(!shownGerman().isEmpty());
    TvnLocaleController::instance().setLanguage(TvnLanguage::English);
    QTRY_VERIFY2(shownGerman().isEmpty(), qPrintable(shownGerman().join(QLatin1Char('\n'))));
    TvnLocaleController::instance().setLanguage(TvnLanguage::German);
    QTRY_VERIFY(!shownGerman().isEmpty());
  }

  // The host page and what it opens, at each size and in each language.
  void hostScreens_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("english");
    for (const QSize size : {QSize(1440, 900), QSize(1280, 800), QSize(1000, 700), QSize(900, 430), QSize(430, 900)})
      for (const bool english : {false, true})
        QTest::addRow("%dx%d %s", size.width(), size.height(), english ? "en" : "de") << size << english;
  }
  void hostScreens() {
    QFETCH(QSize, size);
    QFETCH(bool, english);
    const QString where = QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(english ? "en" : "de");
    m_findings.clear();
    TvnLocaleController::instance().setLanguage(english ? TvnLanguage::English : TvnLanguage::German);
    HostPageFixture f({size.width(), size.height()});
    QDir().mkpath(tvn::paths::localLibraryRoot());
    HostPageFixture::writeTone(tvn::paths::localLibraryRoot() + "/demo.wav", 3);
    QDir().mkpath(tvn::paths::localDataDir());
    QFile teams(QStringLiteral(TVN_SOURCE_DIR "/tools/render_page/scenes/library-teams.json"));
    QVERIFY(teams.open(QIODevice::ReadOnly));
    tvn::files::writeFileAtomic(tvn::paths::localDataDir() + "/studio_config.json", teams.readAll());
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    QQuickWindow *window = &f.window().view();
    look(window, where + " page");
    // The current team's long name shows whole, on more lines where it must,
    // in the library and on the Main Deck: never cut to its first word.
    {
      const QString current = f.host()->teams()->currentTeam()->name;
      QStringList cut;
      int seen = 0;
      std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible()) return;
        const QString name = item->objectName();
        if ((name == "team-row-name" || name == "main-deck-title") && item->property("text").toString() == current) {
          ++seen;
          if (item->property("truncated").toBool()) cut << name;
        }
        for (QQuickItem *child : item->childItems()) walk(child);
      };
      walk(window->contentItem());
      QVERIFY2(seen > 0, qPrintable(where + ": the current team's name is nowhere"));
      QVERIFY2(cut.isEmpty(), qPrintable(where + ": \"" + current + "\" cut in " + cut.join(", ")));
    }
    // A short desktop window shrinks the QR code, then draws the card's lines
    // closer, and where even that is too tall sets them beside the code, so
    // the address, the hint and the remote status never drop below the Main
    // Deck column's fold.
    if (size.width() >= 1000) {
      QQuickItem *column = tvn::test::shownItem(window, "player-panel-scroll");
      QVERIFY(column);
      const QRectF inSight = column->mapRectToScene(column->boundingRect());
      for (const char *name : {"qr-card-code", "qr-card-address", "qr-card-hint", "qr-card-remotes"})
        QVERIFY2(inSight.contains(f.rectOf(QString::fromLatin1(name))), qPrintable(where + ": " + name + " below the fold"));
    }

    if (f.shown(QStringLiteral("library-panel-menu"))) {
      f.click(QStringLiteral("library-panel-menu"));
      QTRY_VERIFY(tvn::test::shownItem(window, "library-menu-scroller"));
      look(window, where + " library menu");
      QTest::keyClick(window, Qt::Key_Escape);
      QTRY_VERIFY(!tvn::test::shownItem(window, "library-menu-scroller"));
    }

    f.host()->controlCenter()->show();
    QTRY_VERIFY(TvnDialogHost::instance().topDialog());
    look(window, where + " control center");
    noticesAbove(f, window, where + " control center");
    closeTopDialog();

    // The account page, as the status row's pill opens it, and its dialogs above it.
    QObject *accountPill = f.find<QObject>("account-pill-state");
    QVERIFY(accountPill);
    QMetaObject::invokeMethod(accountPill, "openAccount");
    QTRY_VERIFY(TvnDialogHost::instance().topDialog());
    look(window, where + " account page");
    noticesAbove(f, window, where + " account page");
    for (const auto &[type, properties] :
         {std::pair<QString, QVariantMap>{"CreateClubWorkspaceDialog", {}},
          std::pair<QString, QVariantMap>{"AddClubMemberDialog", {{"workspaceName", "Cheer Stars Rheinland-Pfalz Competition Elite Allstars e.V."},
                                                                  {"allowAdmin", true}}}}) {
      const int open = TvnDialogHost::instance().openCount();
      tvn::startDetached([](QString t, QVariantMap p) -> QCoro::Task<> {
        auto shown = TvnDialogHost::instance().open(t, p);
        co_await shown;
      }(type, properties));
      QTRY_COMPARE(TvnDialogHost::instance().openCount(), open + 1);
      look(window, where + " " + type);
      QMetaObject::invokeMethod(TvnDialogHost::instance().topDialog(), "close");
      QTRY_COMPARE(TvnDialogHost::instance().openCount(), open);
    }
    closeTopDialog();

    f.host()->server()->remoteAccess()->openRemotePairing();
    QTRY_VERIFY(TvnDialogHost::instance().topDialog());
    look(window, where + " remote access");
    closeTopDialog();

    f.host()->server()->remoteAccess()->openRemoteDevices();
    QTRY_VERIFY(TvnDialogHost::instance().topDialog());
    look(window, where + " connected remotes");
    closeTopDialog();

    // The cut studio with an eight-count grid.
    f.host()->screens()->toggleHostDeckSplitMode();
    QTRY_VERIFY(f.host()->screens()->hostDeckSplitMode());
    look(window, where + " cut studio");
    f.host()->screens()->toggleHostDeckSplitMode();
    QTRY_VERIFY(!f.host()->screens()->hostDeckSplitMode());

    TvnTestAccess::setCompetitionMode(*f.host()->playback(), true);
    QTRY_VERIFY(f.shown(QStringLiteral("host-stage-player")));
    look(window, where + " Stage Player");
    tvn::test::clickItem(window, tvn::test::shownItem(window, "stage-menu-button"));
    QTRY_VERIFY(tvn::test::shownItem(window, "stage-menu-guide"));
    look(window, where + " Stage Player menu");
    tvn::test::clickItem(window, tvn::test::shownItem(window, "stage-menu-guide"));
    QQuickItem *guide = nullptr;
    QTRY_VERIFY((guide = tvn::test::shownItem(window, "stage-guide-page")));
    QTRY_VERIFY(!f.find("host-navigator")->property("busy").toBool());
    look(window, where + " guided tour");
    // From the second step on the card moves: it must leave the close button,
    // the play button and the transport free.
    tvn::test::clickItem(window, tvn::test::shownItem(window, "stage-guide-next"));
    QTRY_COMPARE(f.find("stage-guide-counter")->property("text").toString(), QStringLiteral("2/6"));
    look(window, where + " guided tour, second step");

    // Faults known and not yet mended are listed (without positions) in the
    // fixture; anything else fails, named with the size and the screen.
    QStringList fresh, known;
    const QList<QRegularExpression> listed = knownFindings();
    for (const QString &finding : std::as_const(m_findings)) (isKnown(listed, finding) ? known : fresh) << finding;
    fresh.removeDuplicates();
    if (!known.isEmpty()) qInfo().noquote() << "known layout faults:\n" + known.join(QLatin1Char('\n'));
    QVERIFY2(fresh.isEmpty(), qPrintable("\n" + fresh.join(QLatin1Char('\n'))));
  }
};

QObject *makeLayoutCheckTest() { return new LayoutCheckTest; }

#include "tst_layout_check.moc"
