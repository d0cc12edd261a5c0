// The small settings views other screens place: the backup card, a special
// folder's row and the power button, loaded as QML and used with the mouse,
// touch and the keyboard.

#include "host_test_support.h"
#include "tvn_test_support.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

// A missing pill yields "<missing>", which matches none of the expected labels, so the comparison
// fails with a readable value instead of following a null pointer.
QString pillLabel(tvn::test::QmlWindow &w, const char *name) {
  auto *pill = w.find<QQuickItem>(name);
  return pill ? pill->property("label").toString() : QStringLiteral("<missing>");
}
// A missing pill reads as inactive, so a row expecting false would accept it. backupCard()
// compares the label of the same pill first, and that catches the absence.
bool pillActive(tvn::test::QmlWindow &w, const char *name) {
  auto *pill = w.find<QQuickItem>(name);
  return pill && pill->property("active").toBool();
}

}  // namespace

// Each test loads its view into a window of its own, held as a local, so the tests share no state
// and can run in any order.
class SettingsViewsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  // Label and active flag are separate columns because the pills follow different inputs: the time
  // pill goes by newest, the count pill by count. The row "a time, no files" sets them apart, with
  // the first active and the second not.
  void backupCard_data() {
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("lastLabel");
    QTest::addColumn<bool>("lastActive");
    QTest::addColumn<QString>("countLabel");
    QTest::addColumn<bool>("countActive");
    QTest::addColumn<QString>("folder");
    QTest::newRow("nothing known") << "null" << "Letzte Sicherung: Noch keine Sicherung" << false << "0 Backup-Dateien"
                                   << false << "Wird nach dem ersten Speichern angelegt";
    // JavaScript months count from 0, so Date(2027, 0, 9, 8, 5) is 9 January 2027. Day, month,
    // hour and minute are padded to two digits.
    QTest::newRow("three files") << R"({ folder: "/data/backups", count: 3, newest: new Date(2027, 0, 9, 8, 5) })"
                                 << "Letzte Sicherung: 09.01.2027 08:05" << true << "3 Backup-Dateien" << true
                                 << "/data/backups";
    QTest::newRow("a time, no files") << R"({ folder: "/data/backups", count: 0, newest: new Date(2026, 2, 5, 14, 7) })"
                                      << "Letzte Sicherung: 05.03.2026 14:07" << true << "0 Backup-Dateien" << false
                                      << "/data/backups";
    // The tags are part of the folder's name here and must come back unchanged in the text.
    QTest::newRow("no time, no files") << R"({ folder: "/data/<b>backups</b>", count: 0, newest: null })"
                                       << "Letzte Sicherung: Noch keine Sicherung" << false << "0 Backup-Dateien" << false
                                       << "/data/<b>backups</b>";
  }

  void backupCard() {
    QFETCH(QString, info);
    QFETCH(QString, lastLabel);
    QFETCH(bool, lastActive);
    QFETCH(QString, countLabel);
    QFETCH(bool, countActive);
    QFETCH(QString, folder);
    tvn::test::QmlWindow w(430, 200);
    // The parentheses make QML read the braces as an object literal. A bare brace after the colon
    // would start a script block.
    QVERIFY(w.load("BackupStatusCard { width: 400; info: (" + info + ") }"));
    QCOMPARE(pillLabel(w, "lastBackupPill"), lastLabel);
    QCOMPARE(pillActive(w, "lastBackupPill"), lastActive);
    QCOMPARE(pillLabel(w, "backupCountPill"), countLabel);
    QCOMPARE(pillActive(w, "backupCountPill"), countActive);
    auto *path = w.find<QQuickItem>("backupFolderText");
    QVERIFY(path);
    QCOMPARE(path->property("text").toString(), folder);
    QCOMPARE(path->property("readOnly").toBool(), true);
    // The folder can be selected and copied, not edited.
    path->forceActiveFocus();
    QTest::keyClick(&w.view(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(path->property("selectedText").toString(), folder);
    // The whole text is still selected, so an editable field would replace it with the typed
    // letter. Unchanged text shows that the key had no effect.
    QTest::keyClick(&w.view(), Qt::Key_X);
    QCOMPARE(path->property("text").toString(), folder);
  }

  // Pick is always offered; reset only while a folder is stored, and the row
  // shows the new folder once the wiring sets it.
  void specialFolderRow() {
    tvn::test::QmlWindow w(430, 120);
    // The handlers play the part of the wiring: they count the signal and set folderPath, and the
    // resetAvailable binding follows. The path starts as two blanks, which trim to length 0, so
    // the row begins with the default folder text and no reset.
    QQuickItem *row = w.load(R"(PlayerFolderRow {
        width: 420; title: "Power Intervall"; folderPath: "  "
        resetAvailable: folderPath.trim().length > 0
        property int picks: 0
        property int resets: 0
        onPick: { picks++; folderPath = "/music/<i>tabata</i>" }
        onReset: { resets++; folderPath = "" }
    })");
    QVERIFY(row);
    auto *path = w.find<QQuickItem>("folderPathText");
    auto *pick = w.find<QQuickItem>("pickFolderButton");
    auto *reset = w.find<QQuickItem>("resetFolderButton");
    QVERIFY(path && pick && reset);
    QCOMPARE(path->property("text").toString(), QStringLiteral("Standardordner"));
    QVERIFY(!reset->isEnabled());
    // Clicking the disabled button must not reach onReset, so the counter stays at 0.
    w.click(reset);
    QCOMPARE(row->property("resets").toInt(), 0);

    w.click(pick);
    QCOMPARE(row->property("picks").toInt(), 1);
    QCOMPARE(path->property("text").toString(), QStringLiteral("/music/<i>tabata</i>"));
    QCOMPARE(path->property("textFormat").toInt(), 0);  // Text.PlainText
    QVERIFY(reset->isEnabled());

    // A finger works like the mouse.
    const QPoint centre = reset->mapToScene(QPointF(reset->width() / 2, reset->height() / 2)).toPoint();
    QPointingDevice *touch = QTest::createTouchDevice();
    // The sequence object sends its event when it is destroyed at the end of the statement. Two
    // statements therefore deliver the press first and the release after it.
    QTest::touchEvent(&w.view(), touch).press(0, centre);
    QTest::touchEvent(&w.view(), touch).release(0, centre);
    QTRY_COMPARE(row->property("resets").toInt(), 1);
    QCOMPARE(path->property("text").toString(), QStringLiteral("Standardordner"));
    QVERIFY(!reset->isEnabled());
  }

  void dangerButton() {
    tvn::test::QmlWindow w(430, 100);
    // The counter lives in the loaded QML, so clicks and key presses add up in one place: 1 after
    // the mouse, 2 after the space bar.
    QQuickItem *button = w.load(R"(LibraryDangerButton { width: 400; property int taps: 0; onClicked: taps++ })");
    QVERIFY(button);
    // No height is given in the snippet, so this measures the button's own height.
    QVERIFY(button->height() >= 54);
    QCOMPARE(button->property("text").toString(), QStringLiteral("PC"));
    w.click(button);
    QCOMPARE(button->property("taps").toInt(), 1);
    // Key events go to the item with active focus, so the button takes it explicitly before the
    // space bar is sent.
    button->forceActiveFocus();
    QTest::keyClick(&w.view(), Qt::Key_Space);
    QCOMPARE(button->property("taps").toInt(), 2);
    QVERIFY(button->isEnabled());
  }
};

// Lets a runner create the test without seeing the class. The object has no parent, so the caller
// is responsible for its lifetime.
QObject *makeSettingsViewsTest() { return new SettingsViewsTest; }

#include "tst_settings_views.moc"
