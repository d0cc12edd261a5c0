// Dialogs opened from C++ above a window: the confirmation answers what the
// user pressed, dismissing answers no, and the pickers are Qt's own dialogs.

#include "tvn_dialog_host.h"
#include "tvn_qml_services.h"
#include "dialog_test_support.h"
#include "tvn_test_support.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using tvn::test::collect;

namespace {

// Looks only in the topmost dialog, by objectName; null when no dialog is open or it has no such
// item.
QQuickItem *dialogItem(const QString &name) {
  QObject *dialog = TvnDialogHost::instance().topDialog();
  return dialog ? dialog->findChild<QQuickItem *>(name) : nullptr;
}

// The first visible item of the window (dialogs included) that `matches`.
QQuickItem *visibleItem(QQuickView &view, const std::function<bool(QQuickItem *)> &matches) {
  // Goes depth first through the visual children. A hidden item ends its branch, so nothing below
  // it is found even if its own flag says visible. The type is spelled out because the lambda
  // calls itself.
  std::function<QQuickItem *(QQuickItem *)> walk = [&](QQuickItem *item) -> QQuickItem * {
    if (!item->isVisible()) return nullptr;
    if (matches(item)) return item;
    for (QQuickItem *child : item->childItems())
      if (QQuickItem *found = walk(child)) return found;
    return nullptr;
  };
  return walk(view.contentItem());
}

}  // namespace

// Each test function, and each data row, gets a window of its own with the dialog services
// installed on it. The tests ask through those services, act on the window as a user would, and
// then check what the caller was told.
class DialogsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<tvn::test::QmlWindow> m_window;

 private slots:
  void init() {
    // Comes first, so that warnings raised while the window itself loads fail the test as well.
    tvn::test::failOnQmlWarnings();
    m_window = std::make_unique<tvn::test::QmlWindow>(1280, 800);
    QVERIFY(m_window->load("Rectangle { color: \"black\" }"));
    m_window->view().show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window->view()));
    tvn::widgets::installDialogServices(&m_window->view(), m_window->view().engine());
  }
  void cleanup() {
    // The services and the dialog host outlive a single test, so they let go of the window and its
    // engine before reset() destroys both.
    TvnDialogService::setInstance(nullptr);
    TvnPickerService::setInstance(nullptr);
    TvnDialogHost::instance().setWindow(nullptr, nullptr);
    m_window.reset();
  }

  // What the user does with the confirmation, and what the caller hears.
  void confirmationAnswersWhatWasPressed_data() {
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("answer");
    QTest::newRow("filled button") << "confirm" << true;
    QTest::newRow("plain button") << "cancel" << false;
    QTest::newRow("escape dismisses") << "escape" << false;
    QTest::newRow("a tap outside dismisses") << "outside" << false;
  }
  void confirmationAnswersWhatWasPressed() {
    QFETCH(QString, gesture);
    QFETCH(bool, answer);
    // The answer lands here once the dialog is done; until then the optional is empty, so the test
    // waits for `done` before it dereferences it.
    std::optional<bool> result;
    bool done = false;
    TvnConfirmRequest request{"Stage Player verlassen?", "Du kommst zurück zur normalen Trainingsansicht.",
                              "Zurück zu Training", "Abbrechen"};
    // Collected instead of awaited with waitFor, which would not return before the dialog is
    // answered, and the gesture that answers it comes further down.
    auto asking = collect(TvnDialogService::instance().confirm(request), result, done);
    QTRY_VERIFY(TvnDialogHost::instance().dialogOpen());
    QQuickItem *confirm = dialogItem("confirm-dialog-confirm");
    QVERIFY(confirm);
    // The click goes to the button's centre, which is only meaningful once the layout has given
    // the button a size.
    QTRY_VERIFY(confirm->isVisible() && confirm->width() > 0);
    QCOMPARE(dialogItem("confirm-dialog-title")->property("text").toString(), request.title);
    if (gesture == "confirm") m_window->click(confirm);
    if (gesture == "cancel") m_window->click(dialogItem("confirm-dialog-cancel"));
    if (gesture == "escape") QTest::keyClick(&m_window->view(), Qt::Key_Escape);
    // The corner of the 1280 by 800 window, well away from the dialog.
    if (gesture == "outside") QTest::mouseClick(&m_window->view(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTRY_VERIFY(done);
    QCOMPARE(*result, answer);
    // Checked without waiting: by the time the caller has its answer, the dialog must already be
    // closed.
    QVERIFY(!TvnDialogHost::instance().dialogOpen());
  }

  // Tool tips wear the program's dark look whatever the style's palette, and
  // one shown for the control under the pointer steps aside for a dialog.
  void toolTipsAreDarkAndStepAsideForDialogs() {
    QQmlComponent component(m_window->view().engine());
    component.setData(R"(import QtQuick
        import QtQuick.Controls
        Button { x: 100; y: 100; text: "A"; property var tip: ToolTip.toolTip
          property bool tipShown: false
          ToolTip.visible: tipShown; ToolTip.text: "Sprache" })",
                      QUrl(QStringLiteral("qrc:/tvn-test/Tipped.qml")));
    // Creation is split in two so that the button has its parent, and with it a window, before
    // completeCreate finishes it. The pointer keeps ownership, so the button is gone before
    // cleanup() takes the window down.
    std::unique_ptr<QQuickItem> button(qobject_cast<QQuickItem *>(component.beginCreate(qmlContext(m_window->root()))));
    QVERIFY2(button, qPrintable(component.errorString()));
    button->setParentItem(m_window->root());
    component.completeCreate();
    // Stands in for hovering, so the test does not depend on pointer events or the hover delay.
    button->setProperty("tipShown", true);
    // ToolTip.toolTip is the one tip that controls share through the attached property, so what is
    // checked here holds for any control using it.
    auto *tip = button->property("tip").value<QObject *>();
    QVERIFY(tip);
    // `opened` turns true only when the tip has finished appearing, later than `visible`.
    QTRY_VERIFY(tip->property("opened").toBool());
    // The program's own tip, not one coloured by whichever palette reaches it.
    QObject *background = tip->property("background").value<QObject *>();
    QCOMPARE(background->objectName(), QStringLiteral("tool-tip-background"));
    const QColor fill = background->property("color").value<QColor>();
    const QColor ink = tip->property("contentItem").value<QObject *>()->property("color").value<QColor>();
    // Lightness runs from 0 for black to 1 for white. On failure the message names both colours.
    QVERIFY2(fill.lightnessF() < 0.25 && ink.lightnessF() > 0.8, qPrintable(fill.name() + " " + ink.name()));

    std::optional<bool> result;
    bool done = false;
    auto asking = collect(TvnDialogService::instance().confirm({"Titel", "Text", "Ja", "Nein"}), result, done);
    QTRY_VERIFY(TvnDialogHost::instance().dialogOpen());
    // A plain check on purpose: the tip has to be gone as soon as the host reports the dialog
    // open, while tipShown is still true.
    QVERIFY(!tip->property("visible").toBool());
    // Answers the question so that the pending task ends before `result` and `done`, which it
    // writes to, go out of scope.
    QTest::keyClick(&m_window->view(), Qt::Key_Escape);
    QTRY_VERIFY(done);
  }

  // A tip shown for the control under the pointer goes by itself, though the
  // control still counts as hovered (as when the pointer left it unheard),
  // and shows again when the control is hovered anew.
  void toolTipsDoNotStay() {
    QQmlComponent component(m_window->view().engine());
    component.setData(R"(import QtQuick
        import QtQuick.Controls
        Button { x: 100; y: 100; text: "A"; property var tip: ToolTip.toolTip
          property bool stuckHover: false
          ToolTip.visible: stuckHover; ToolTip.text: "Abspielen" })",
                      QUrl(QStringLiteral("qrc:/tvn-test/Hovered.qml")));
    // Parented between the two creation steps, as in the test above.
    std::unique_ptr<QQuickItem> button(qobject_cast<QQuickItem *>(component.beginCreate(qmlContext(m_window->root()))));
    QVERIFY2(button, qPrintable(component.errorString()));
    button->setParentItem(m_window->root());
    component.completeCreate();
    button->setProperty("stuckHover", true);
    auto *tip = button->property("tip").value<QObject *>();
    QTRY_VERIFY(tip && tip->property("opened").toBool());
    // The tip is meant to stay readable for a while, so this waits longer than the five seconds
    // QTRY_VERIFY allows by default.
    QTRY_VERIFY_WITH_TIMEOUT(!tip->property("visible").toBool(), 9000);
    // Proves that the tip closed by itself and not because its binding turned false.
    QVERIFY(button->property("stuckHover").toBool());
    // Setting true again would be no change and would not run the binding, so the hover has to end
    // before it can begin anew.
    button->setProperty("stuckHover", false);
    button->setProperty("stuckHover", true);
    QTRY_VERIFY(tip->property("opened").toBool());
  }

  // Without a window nothing can be asked: the answer is no, at once.
  void noWindowAnswersNo() {
    // Undoes what init() set up, leaving the service installed but with no window to show anything
    // in.
    TvnDialogHost::instance().setWindow(nullptr, nullptr);
    // Has to be announced before the call that warns, and the test also fails if the warning does
    // not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("has no window"));
    // waitFor is fine here because no user action is needed; were a dialog to open after all, this
    // line would hang.
    QVERIFY(!tvn::test::waitFor(TvnDialogService::instance().confirm({"t", "m", "ja", "nein"})));
  }

  // A dialog whose QML cannot be made answers "cancelled" and says why,
  // instead of taking the program down.
  void dialogThatFailsToLoadIsCancelled() {
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("TvnNoSuchDialog could not be loaded"));
    const QVariant answer = tvn::test::waitFor(TvnDialogHost::instance().open("TvnNoSuchDialog", {}));
    // An invalid QVariant is how the host says "cancelled", as opposed to an answer that happens
    // to be false or empty.
    QVERIFY(!answer.isValid());
    QVERIFY(!TvnDialogHost::instance().dialogOpen());
  }

  // The pickers are Qt's file and folder dialogs, with the caller's title and
  // filters; accepting gives local paths, cancelling gives nothing.
  void pickersAreQtsDialogs() {
    QTemporaryDir folder;
    // The space is there to tell a path from a URL: as a URL the name reads "song%20one.mp3", but
    // the picker must return the plain local path.
    const QString file = folder.filePath("song one.mp3");
    QFile(file).open(QIODevice::WriteOnly);

    // Two layers: the outer optional is empty until the picker has answered, the inner one is
    // empty when the user cancelled.
    std::optional<std::optional<QString>> picked;
    bool done = false;
    auto picking = collect(TvnPickerService::instance().pickFile({"Countmaster-Lied auswählen", {"Audio (*.mp3 *.wav)"}, folder.path()}),
                           picked, done);
    QTRY_VERIFY(TvnDialogHost::instance().dialogOpen());
    QObject *dialog = TvnDialogHost::instance().topDialog()->findChild<QObject *>("file-picker-files");
    QVERIFY(dialog);
    // QML types carry a generated suffix in their class name, so only a part of it is compared.
    QVERIFY(QByteArray(dialog->metaObject()->className()).contains("FileDialog"));
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("Countmaster-Lied auswählen"));
    QCOMPARE(dialog->property("nameFilters").toStringList(), QStringList{"Audio (*.mp3 *.wav)"});
    QTRY_VERIFY(dialog->property("visible").toBool());
    // Dark like the program: the path bar is no white strip under light text.
    QQuickItem *pathBar = nullptr;
    // The search sits inside the condition, so it is repeated until the item exists and is
    // visible.
    QTRY_VERIFY((pathBar = visibleItem(m_window->view(), [](QQuickItem *i) {
                   return QByteArray(i->metaObject()->className()).contains("FolderBreadcrumbBar");
                 })));
    QTRY_VERIFY(pathBar->property("background").value<QQuickItem *>()->property("color").value<QColor>().lightnessF() < 0.3);
    // The user picks the file in the dialog's list and presses "Open".
    QQuickItem *row = nullptr;
    // The list fills after the dialog shows: wait for the file's own row.
    QTRY_VERIFY_WITH_TIMEOUT((row = visibleItem(m_window->view(), [&](QQuickItem *i) {
                                return i->objectName() == "fileDialogDelegate0" &&
                                       i->property("fileUrl").toUrl() == QUrl::fromLocalFile(file);
                              })),
                             20000);
    // The file is alone in its folder, which is why its row is delegate 0; comparing the URL as
    // well rules out a row left from another folder.
    m_window->click(row);
    // "Open" hands over the selected file, so the selection has to have arrived before the button
    // is pressed.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->property("selectedFile").toUrl(), QUrl::fromLocalFile(file), 20000);
    QQuickItem *open = visibleItem(m_window->view(), [](QQuickItem *i) {
      return QByteArray(i->metaObject()->className()).startsWith("Button_") && i->property("text").toString() == "Open";
    });
    QVERIFY(open);
    m_window->click(open);
    QTRY_VERIFY(done);
    // A cancelled picker yields an empty string here and so fails the comparison, instead of
    // reading an empty optional.
    QCOMPARE(picked->value_or(QString()), file);

    std::optional<std::optional<QString>> folderPicked;
    // Still true from the file picker; without the reset the wait below would pass before the
    // folder dialog is answered.
    done = false;
    auto choosing = collect(TvnPickerService::instance().pickFolder({"Power Intervall Ordner auswählen", {}, folder.path()}),
                            folderPicked, done);
    QTRY_VERIFY(TvnDialogHost::instance().dialogOpen());
    QObject *folderDialog = TvnDialogHost::instance().topDialog()->findChild<QObject *>("file-picker-folder");
    QVERIFY(folderDialog);
    QVERIFY(QByteArray(folderDialog->metaObject()->className()).contains("FolderDialog"));
    QTRY_VERIFY(folderDialog->property("visible").toBool());
    // Cancels directly on Qt's dialog, without looking for its button.
    QMetaObject::invokeMethod(folderDialog, "reject");
    QTRY_VERIFY(done);
    // The outer optional is filled, since an answer came; it is the inner one that must be empty.
    QVERIFY(!folderPicked->has_value());
  }

  // The file picker's filter box shows the program's whole audio filter
  // wherever the window has the room for it, and shows it shortened with a
  // mark where it has not; it never cuts the text off unmarked.
  void pickerFilterIsNeverCutUnmarked_data() {
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<bool>("whole");
    QTest::newRow("desktop") << QSize(1280, 800) << true;
    QTest::newRow("small desktop") << QSize(1000, 700) << true;
    QTest::newRow("phone across") << QSize(900, 430) << true;
    // The one size where the filter is expected not to fit.
    QTest::newRow("phone upright") << QSize(430, 900) << false;
  }
  void pickerFilterIsNeverCutUnmarked() {
    QFETCH(QSize, windowSize);
    QFETCH(bool, whole);
    QQuickView &view = m_window->view();
    // Resized before the picker opens, so that the dialog is laid out for this size from the
    // start.
    view.resize(windowSize);
    QTRY_COMPARE(view.size(), windowSize);
    const QString filter = QStringLiteral("Audio (*.mp3 *.mpeg *.mpg *.wav *.m4a *.aac *.ogg *.flac *.opus)");
    QTemporaryDir folder;
    std::optional<std::optional<QString>> picked;
    bool done = false;
    auto picking = collect(TvnPickerService::instance().pickFile({"Lied auswählen", {filter}, folder.path()}), picked, done);
    QTRY_VERIFY(TvnDialogHost::instance().dialogOpen());
    QObject *dialog = TvnDialogHost::instance().topDialog()->findChild<QObject *>("file-picker-files");
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->property("visible").toBool());
    QQuickItem *box = nullptr;
    QTRY_VERIFY((box = visibleItem(view, [](QQuickItem *i) { return QByteArray(i->metaObject()->className()).startsWith("ComboBox"); })));
    auto *field = box->property("contentItem").value<QQuickItem *>();
    QVERIFY(field);
    // Describes the measured text and room for the failure message, so a failed row shows by how
    // much it missed.
    auto state = [&] {
      const qreal room = field->width() - field->property("leftPadding").toReal() - field->property("rightPadding").toReal();
      return QStringLiteral("\"%1\" %2 px in %3 px").arg(field->property("text").toString()).arg(field->property("contentWidth").toReal()).arg(room);
    };
    auto shownAsItShould = [&] {
      // The text may use the field's width less its paddings. With 200 px and 10 px on either side
      // the room is 180; a text of 180.4 px still passes thanks to the half pixel for rounding,
      // one of 181 px does not.
      const qreal room = field->width() - field->property("leftPadding").toReal() - field->property("rightPadding").toReal();
      const QString text = field->property("text").toString();
      const bool fits = field->property("contentWidth").toReal() <= room + 0.5;
      // 0x2026 is the ellipsis. The full filter ends in ")", so the phone row also fails if the
      // text is not shortened at all.
      const bool marked = text.startsWith(QStringLiteral("Audio (")) && text.endsWith(QChar(0x2026));
      return fits && (whole ? text == filter : marked);
    };
    // The text settles only after some layout passes, so the check is repeated; the message is
    // built if it still fails at the end.
    QTRY_VERIFY2(shownAsItShould(), qPrintable(state()));
    const QRectF inView(0, 0, view.width(), view.height());
    // The box itself must lie wholly inside the window, or a complete text could still be cut off
    // by the window's edge.
    QVERIFY(inView.contains(box->mapRectToScene(box->boundingRect())));
    // Ends the picker while the locals its task writes to still exist.
    QMetaObject::invokeMethod(dialog, "reject");
    QTRY_VERIFY(done);
  }

  // Without a folder of their own, pickers open where a user keeps such files.
  void pickersStartInTheUsersFolders_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("given");
    // `folders` lists what exists in the made-up home. `given` and `expected` are relative to it,
    // and an empty `expected` means the home folder itself.
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("expected");
    const QStringList both{"Music", "Downloads"};
    QTest::newRow("song") << "file" << QStringList{"Audio (*.mp3 *.wav)"} << "" << both << "Music";
    QTest::newRow("package") << "file" << QStringList{"Tenvaro-Paket (*.zip)"} << "" << both << "Downloads";
    // Covers two things at once: the upper-case pattern, and Music as the choice when there is no
    // Downloads folder.
    QTest::newRow("package, no downloads") << "file" << QStringList{"Paket (*.ZIP)"} << "" << QStringList{"Music"} << "Music";
    QTest::newRow("music folder") << "folder" << QStringList{} << "" << both << "Music";
    QTest::newRow("song, no music") << "files" << QStringList{"Audio (*.mp3)"} << "" << QStringList{"Downloads"} << "Downloads";
    QTest::newRow("neither") << "file" << QStringList{"Audio (*.mp3)"} << "" << QStringList{} << "";
    // Music exists and would suit the audio filter, so this row shows that the caller's folder
    // goes first.
    QTest::newRow("caller's folder") << "file" << QStringList{"Audio (*.mp3)"} << "Downloads" << both << "Downloads";
  }
  void pickersStartInTheUsersFolders() {
    QFETCH(QString, mode);
    QFETCH(QStringList, filters);
    QFETCH(QString, given);
    QFETCH(QStringList, folders);
    QFETCH(QString, expected);
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    // Points HOME at the temporary folder, so the result does not depend on the folders of whoever
    // runs the test.
    qputenv("HOME", home.path().toUtf8());
    for (const QString &folder : folders) QDir(home.path()).mkpath(folder);
    TvnFilePickerRequest request{"Auswählen", filters, given.isEmpty() ? QString() : home.filePath(given)};
    const QString folder = tvn::widgets::pickerStartFolder(mode, request);
    // Put back before the comparison, because a failing QCOMPARE returns at once and would leave
    // the following tests with the temporary home.
    qputenv("HOME", oldHome);
    QCOMPARE(folder, expected.isEmpty() ? home.path() : home.filePath(expected));
  }

  // The controls Qt draws for the program come up dark, with light text.
  void systemControlsAreDark() {
    // Takes the place of the black rectangle from init(), so these controls are made by the same
    // prepared engine as in the other tests.
    QQuickItem *root = m_window->load(R"(import QtQuick
        import QtQuick.Controls
        Item {
            ComboBox { objectName: "combo"; model: ["Deutsch", "English"] }
            CheckBox { objectName: "check"; y: 50; text: "Alle" }
            ScrollBar { objectName: "scroll"; y: 100; height: 200; size: 0.3; policy: ScrollBar.AlwaysOn }
        })");
    QVERIFY(root);
    // Gives a property's colour as lightness between 0 and 1; the checks ask for surfaces below
    // 0.3 and text above 0.8.
    auto lightness = [](const QVariant &colour) { return colour.value<QColor>().lightnessF(); };
    auto *combo = root->findChild<QQuickItem *>("combo");
    QVERIFY(lightness(combo->property("background").value<QQuickItem *>()->property("color")) < 0.3);
    QVERIFY(lightness(combo->property("contentItem").value<QQuickItem *>()->property("color")) > 0.8);
    auto *check = root->findChild<QQuickItem *>("check");
    // The indicator is the box that holds the tick, and contentItem is the label beside it.
    QVERIFY(lightness(check->property("indicator").value<QQuickItem *>()->property("color")) < 0.3);
    QVERIFY(lightness(check->property("contentItem").value<QQuickItem *>()->property("color")) > 0.8);
    // The scroll bar's handle stands out light against the dark page.
    auto *scroll = root->findChild<QQuickItem *>("scroll");
    QVERIFY(lightness(scroll->property("contentItem").value<QQuickItem *>()->property("color")) > 0.3);
  }
};

// Hands out a new suite that runTests deletes. The name follows the class, which is how the suite
// gets known to CTest.
QObject *makeDialogsTest() { return new DialogsTest; }
#include "tst_dialogs.moc"
