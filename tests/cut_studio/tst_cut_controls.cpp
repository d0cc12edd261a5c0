// The cut studio's small controls: the rules by table, and the real views
// driven with mouse, touch and key events (cards and their fields, time
// fields, the wheel pickers, the eight-count controls and badge, the capture
// bar, the tool rail and its audio-sync dialog).

#include "cut_controls.h"
#include "eight_count_badge_state.h"
#include "time_wheel_pickers.h"
#include "tvn_dialog_host.h"
#include "dialog_test_support.h"
#include "tvn_test_support.h"
#include "tvn_waveform_cache.h"

#include <QAccessible>
#include <QAccessibleActionInterface>

#include <QQuickItem>
#include <QtQuickTest/quicktest.h>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorosignal.h>

using namespace std::chrono_literals;
using std::chrono::microseconds;
namespace cc = tvn::cutcontrols;

// The badge's waveform levels come from the test instead of the cache.
struct TvnEightCountBadgeTestAccess {
  // Moves the replacement loader into the state's own member. It has to be called before
  // setTrackPath, as badgeAppliesTheNewestTracksStart does, so that the track change already asks
  // the test's loader.
  static void setLoader(TvnEightCountBadgeState *state, TvnEightCountBadgeState::LevelsLoader loader) {
    state->m_loadLevels = std::move(loader);
  }
};

using tvn::test::collect;

namespace {

// An item of the open dialog by name; repeated items are found through the
// item tree of the window (overlay included).
QQuickItem *dialogItem(const QString &name) {
  // Looks first among the dialog's QObject children, which is quick but misses items that have
  // only a visual parent. Returns null while no dialog is open, so callers can poll it, with a
  // null check before they use the item.
  QObject *dialog = TvnDialogHost::instance().topDialog();
  if (!dialog) return nullptr;
  if (auto *item = dialog->findChild<QQuickItem *>(name)) return item;
  QQuickWindow *window = TvnDialogHost::instance().window();
  if (!window) return nullptr;
  // A std::function, because a lambda has no name by which to call itself. The walk is depth first
  // over the whole window, the page under the dialog included, so the first item with the name
  // wins; a name used on both the page and the dialog could give the wrong one.
  std::function<QQuickItem *(QQuickItem *)> walk = [&](QQuickItem *item) -> QQuickItem * {
    if (item->objectName() == name) return item;
    for (QQuickItem *child : item->childItems())
      if (QQuickItem *found = walk(child)) return found;
    return nullptr;
  };
  return walk(window->contentItem());
}

// Returns a window position rounded to whole pixels, as the QTest mouse calls need it. It holds
// only for the layout of the moment, so take it again after the item has moved.
QPoint centreOf(QQuickItem *item) {
  return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Levels whose sound starts at a tenth of the track.
QList<double> levelsStartingAt(double fraction) {
  // The fraction is of the whole track: 0.1 on a track of 60 s puts the first sound at 6 s, and
  // 1/60 puts it at 1 s. Entries before that index stay at 0.0, the rest are 0.8.
  QList<double> levels(TvnWaveformCache::kWaveformLength, 0.0);
  for (int i = int(fraction * levels.size()); i < levels.size(); ++i) levels[i] = 0.8;
  return levels;
}

}  // namespace

// Each test builds its own window through show() and finds items by object name. Qt Test pairs a
// slot ending in _data with the slot of the same name and runs the latter once per row, with
// init() and cleanup() around every run.
class CutControlsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<tvn::test::QmlWindow> m_window;

  // Replaces the window of an earlier call and loads the QML source into the new one. A failed
  // load gives null, hence the QVERIFY(root) at the start of the tests that go on to use the
  // items.
  QQuickItem *show(int width, int height, const QString &source) {
    m_window = std::make_unique<tvn::test::QmlWindow>(width, height);
    QQuickItem *root = m_window->load(source);
    // The pickers and dialogs open through this shared host, so it must know the window and its
    // engine before a test asks for one. After a failed load it is left alone.
    if (root) TvnDialogHost::instance().setWindow(&m_window->view(), m_window->view().engine());
    return root;
  }
  // Needs an earlier show() in the same test, since m_window is empty before it; the same goes for
  // find().
  QQuickWindow *window() { return &m_window->view(); }
  template <typename T = QQuickItem>
  T *find(const QString &name) { return m_window->find<T>(name); }

 private slots:
  // Set up again for every row, because Qt Test keeps its message rules only for the test function
  // that is running.
  void init() { tvn::test::failOnQmlWarnings(); }
  void cleanup() {
    // The host is a single shared object that outlives the test, so it lets go of the view and
    // engine first. In the other order it would hold pointers to a destroyed window.
    TvnDialogHost::instance().setWindow(nullptr, nullptr);
    m_window.reset();
  }

  // ---- Rules ----

  void singlePickerStarts_data() {
    // The wheels have minutes 0 to 59, so larger minutes are cut to 59 while the seconds stay:
    // "75:10" opens on 59:10. A text without a colon counts as seconds: 95 is 1:35.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("second");
    QTest::newRow("no value") << "--:--" << 0 << 0;
    QTest::newRow("75 minutes") << "75:10" << 59 << 10;
    QTest::newRow("plain") << "1:05" << 1 << 5;
    QTest::newRow("seconds only") << "95" << 1 << 35;
    // The number does not fit into 32 bits. Divided by 60 it leaves 39 seconds and far too many
    // minutes, which become 59; a parse that overflowed or gave up would show something else.
    QTest::newRow("huge number") << "99999999999" << 59 << 39;
  }
  void singlePickerStarts() {
    QFETCH(QString, text);
    QFETCH(int, minute);
    QFETCH(int, second);
    // The parentheses around the braces are needed: without them the macro would take the comma
    // between minute and second for one between its own arguments.
    QCOMPARE(cc::singlePickerStart(text), (TvnWheelTime{minute, second}));
  }

  // A row passes through three steps: the track length gives the limit and the largest minute, the
  // texts give the opening wheels, and the confirmed wheels give the result. The opening wheels
  // may show an end before the start; only confirming puts the range in order.
  void rangePickerConfirms_data() {
    QTest::addColumn<qint64>("durationMs");  // below 0: unknown
    QTest::addColumn<QString>("startText");
    QTest::addColumn<QString>("endText");
    QTest::addColumn<int>("largestMinute");
    QTest::addColumn<QString>("initial");  // start and end the wheels open on
    QTest::addColumn<QString>("picked");   // what the wheels show at confirm; empty: unchanged
    QTest::addColumn<QString>("result");
    // The track is 205.7 s long, so the limit is 205 whole seconds, or 3:25. Both wheels at 3:59
    // stand for 239 s; the end is pulled back to 3:25 and the start to 3:24, which keeps one
    // second between them.
    QTest::newRow("track 3:25, both at 3:59") << 205'700ll << "0:10" << "0:20" << 3 << "0:10-0:20" << "3:59-3:59"
                                              << "3:24-3:25";
    QTest::newRow("no end starts on the start") << 180'000ll << "0:30" << "--:--" << 3 << "0:30-0:30" << ""
                                                << "0:30-0:31";
    // The end of 0:50 is shown as it came, and confirming then moves it to one second after the
    // start. The start is the value that is kept.
    QTest::newRow("end before start") << 180'000ll << "1:10" << "0:50" << 3 << "1:10-0:50" << "" << "1:10-1:11";
    // Without a length the limit is the last time the wheels can show. The 75:00 opens on 59:00,
    // not 59:59, because only the minute is cut.
    QTest::newRow("no length: up to 59:59") << -1ll << "58:00" << "75:00" << 59 << "58:00-59:00" << "59:59-59:59"
                                            << "59:58-59:59";
    // Half a second has no whole second in it, so the limit is 0. Here the gap of one second has
    // no room and start and end are both 0:00.
    QTest::newRow("half a second") << 500ll << "0:00" << "0:00" << 0 << "0:00-0:00" << "" << "0:00-0:00";
    // A start that can't be read counts as 0:00, and the empty end then takes over the start, as
    // "--:--" does two rows up.
    QTest::newRow("unparsable start") << 60'000ll << "abc" << "" << 1 << "0:00-0:00" << "" << "0:00-0:01";
  }
  void rangePickerConfirms() {
    QFETCH(qint64, durationMs);
    QFETCH(QString, startText);
    QFETCH(QString, endText);
    QFETCH(int, largestMinute);
    QFETCH(QString, initial);
    QFETCH(QString, picked);
    QFETCH(QString, result);
    // A negative table value stands for an unknown length, which the rules take as an empty
    // optional. It must not reach them as a negative duration.
    const auto duration = durationMs < 0 ? std::nullopt : std::optional<microseconds>(std::chrono::milliseconds(durationMs));
    const int limit = cc::rangeTrackLimit(duration);
    QCOMPARE(cc::rangeLargestMinute(limit), largestMinute);
    const cc::RangeStart start = cc::rangePickerStart(startText, endText, limit);
    auto text = [](TvnWheelTime t) { return cc::wheelTimeText(t.minute, t.second); };
    QCOMPARE(text(start.start) + "-" + text(start.end), initial);
    TvnWheelTime a = start.start, b = start.end;
    // An empty entry means that the user confirms without turning a wheel, so the opening values
    // go on to confirmRange. Otherwise the text is split at the hyphen and read with the same
    // parser the single picker uses, so minutes above 59 can't be given here.
    if (!picked.isEmpty()) {
      a = cc::singlePickerStart(picked.section('-', 0, 0));
      b = cc::singlePickerStart(picked.section('-', 1, 1));
    }
    const TvnTimeRangeResult r = cc::confirmRange(a, b, limit);
    QCOMPARE(r.start + "-" + r.end, result);
  }

  // Capture times go to the nearest second, and the rounding comes before the split into minutes:
  // 59.5 s is 1:00 and not 0:60. Unlike on the wheels, minutes go on past 59, so 3660 s reads
  // 61:00.
  void captureTimes_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("59.5 s rounds up") << 59'500ll << "1:00";
    QTest::newRow("59.4 s rounds down") << 59'400ll << "0:59";
    QTest::newRow("zero") << 0ll << "0:00";
    QTest::newRow("61 minutes") << 3'660'000ll << "61:00";
    QTest::newRow("750 s") << 750'000ll << "12:30";
  }
  void captureTimes() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(cc::formatCaptureTime(std::chrono::milliseconds(ms)), text);
  }

  void eightEstimateText() {
    // The two gaps are 12.45 - 10 and 14.9 - 12.45, both 2.45 s, written with a decimal comma as
    // in German.
    QCOMPARE(cc::estimatedEightText({10s, 12450ms, 14900ms}), QStringLiteral("2,45"));
    // Gaps of 4 s and 6 s give 5 s, so the estimate takes in both of them and not just the first
    // or the last.
    QCOMPARE(cc::estimatedEightText({0s, 4s, 10s}), QStringLiteral("5,00"));
    // A single mark has no gap to measure, and the text stays empty instead of showing a zero.
    QCOMPARE(cc::estimatedEightText({4s}), QString());
  }

  // No inset and an inset of 0 are different cases: without one the controls sit at 12 and the
  // header keeps its own padding, while an inset of 0 already gives 14 and 16. For the insets 0,
  // 20 and 70 the controls start 2 further in than the inset, but not before 14.
  void railRules_data() {
    QTest::addColumn<double>("inset");  // below 0: none
    QTest::addColumn<double>("header");  // below 0: the header's own
    QTest::addColumn<double>("controls");
    QTest::newRow("desktop") << -1.0 << -1.0 << 12.0;
    QTest::newRow("inset 20") << 20.0 << 16.0 << 22.0;
    QTest::newRow("inset 70") << 70.0 << 28.0 << 72.0;
    QTest::newRow("inset 0") << 0.0 << 16.0 << 14.0;
  }
  void railRules() {
    QFETCH(double, inset);
    QFETCH(double, header);
    QFETCH(double, controls);
    const auto given = inset < 0 ? std::nullopt : std::optional<double>(inset);
    // The missing header value is turned back into the table's -1, so one column covers both
    // cases.
    QCOMPARE(cc::railHeaderLeftPadding(given).value_or(-1), header);
    QCOMPARE(cc::railControlsLeftPadding(given), controls);
  }

  void railForms() {
    // The padding counts on both sides: 170 - 12 - 12 leaves 146, too narrow for the side form.
    // With a width of 174 there are 150 left, which is enough.
    QVERIFY(cc::railUsesCompactControls(170, 600, 12));  // 146 left
    // Plenty of width, but a height of 290 still calls for the compact form, so either measure
    // alone can decide. At 300 the side form fits.
    QVERIFY(cc::railUsesCompactControls(400, 290, 12));
    QVERIFY(!cc::railUsesCompactControls(174, 300, 12));
    // The dialog form is for windows that are wider than tall and have a short side under 700. So
    // 430 by 900 stays a sheet because it is upright, and 1280 by 800 and 700 by 700 because their
    // short side reaches 700.
    QVERIFY(cc::rangePickerAsDialog(900, 430));
    QVERIFY(cc::rangePickerAsDialog(699, 600));
    QVERIFY(!cc::rangePickerAsDialog(430, 900));
    QVERIFY(!cc::rangePickerAsDialog(1280, 800));
    QVERIFY(!cc::rangePickerAsDialog(700, 700));
  }

  // ---- Card and its fields ----

  void cardNameCommitsOncePerEdit() {
    // The outer Item plays the owner: it logs every rename and then takes it over or, with refuse
    // set, keeps the old name. The card's name is bound to the owner's, so what the field shows
    // after an edit is the owner's decision.
    QQuickItem *root = show(800, 900, R"(Item {
        property var renames: []
        property string cutName: "Intro"
        property bool refuse: false
        TextField { objectName: "elsewhere"; y: 400; width: 200 }
        CutContainerCard {
            objectName: "card"; width: 360
            number: 1
            name: parent.cutName
            renameAvailable: true; startChangeAvailable: true; endChangeAvailable: true
            onRenamed: (text) => {
                parent.renames = parent.renames.concat([text])
                if (!parent.refuse) parent.cutName = text.trim().length > 0 ? text : "Cut 1"
            }
        }
    })");
    QVERIFY(root);
    auto *field = find("cut-name-field");
    QVERIFY(field);
    auto renames = [&] { return root->property("renames").toStringList(); };
    // Selecting the whole text first makes the typing replace the old name instead of being
    // inserted at the cursor. An empty string is entered as a Backspace on the selection. Letters
    // pass through toLatin1, so only Latin-1 names can be typed this way.
    auto edit = [&](const QString &typed) {
      m_window->click(field);
      QTRY_VERIFY(field->hasActiveFocus());
      QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
      if (typed.isEmpty())
        QTest::keyClick(window(), Qt::Key_Backspace);
      else
        for (const QChar c : typed) QTest::keyClick(window(), c.toLatin1());
    };

    // Enter: one rename, not a second one for the focus loss that follows.
    edit("Pyramid");
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY(!field->hasActiveFocus());
    // A rename that must not come has no event to wait for: a few frames.
    QTest::qWait(60);
    QCOMPARE(renames(), QStringList{"Pyramid"});
    // The text matches because the owner took the name over, not merely because it was typed; the
    // refused edit further down shows the difference.
    QCOMPARE(field->property("text").toString(), QStringLiteral("Pyramid"));

    // The same text again: nothing.
    edit("Pyramid");
    QTest::keyClick(window(), Qt::Key_Enter);
    QTest::qWait(60);  // as above: a few frames for a rename that must not come
    // Still the one rename from before: a commit compares the text with the current name and stays
    // silent when they are equal.
    QCOMPARE(renames().size(), 1);

    // Refused: the owner's name comes back after the next frame.
    root->setProperty("refuse", true);
    edit("Stunts");
    QTest::keyClick(window(), Qt::Key_Return);
    // The rename goes out while the key event is handled, so it can be compared at once. The old
    // name returns to the field later, which is why the next check polls.
    QCOMPARE(renames().last(), QStringLiteral("Stunts"));
    QTRY_COMPARE(field->property("text").toString(), QStringLiteral("Pyramid"));

    // A rebuild while the user types keeps the typing; the focus loss commits it.
    root->setProperty("refuse", false);
    edit("Tumbling");
    // The binding hands this name to the card while the field has the focus. Taking it into the
    // field here would wipe out what the user is typing.
    root->setProperty("cutName", "Renamed by a remote");
    QTest::qWait(40);  // the rebuild's frames, which must leave the typing alone
    QCOMPARE(field->property("text").toString(), QStringLiteral("Tumbling"));
    m_window->click(find("elsewhere"));
    QTRY_COMPARE(renames().last(), QStringLiteral("Tumbling"));
    // Pyramid, Stunts and Tumbling: the refused rename counts as well, since it was sent, while
    // the repeated Pyramid and the owner's own change add nothing.
    QCOMPARE(renames().size(), 3);

    // A tap on the background ends the edit too.
    edit("Jumps");
    // This point lies right of the 360 wide card and below the other text field, so the click hits
    // no item that could take the focus itself.
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(700, 800));
    QTRY_VERIFY(!field->hasActiveFocus());
    QCOMPARE(renames().last(), QStringLiteral("Jumps"));
    QCOMPARE(renames().size(), 4);

    // Cleared: the empty text goes out, and the owner's "Cut 1" comes back.
    edit(QString());
    QTest::keyClick(window(), Qt::Key_Return);
    // The card passes the empty text on unchanged. The fallback name comes from the owner's
    // onRenamed, which puts "Cut 1" in place of a blank text.
    QCOMPARE(renames().last(), QString());
    QTRY_COMPARE(field->property("text").toString(), QStringLiteral("Cut 1"));
  }

  // A name too long for the card ends in an ellipsis; editing shows it whole.
  void longCardNameElidesUntilEdited() {
    // The name is far wider than the 220 card. The empty onRenamed is enough here, as the test
    // never commits an edit.
    QQuickItem *root = show(400, 300, R"(CutContainerCard {
        width: 220; number: 1; name: "Pyramide & Tumbling Finale mit Basket"
        renameAvailable: true; startChangeAvailable: true; endChangeAvailable: true
        onRenamed: (text) => {}
    })");
    QVERIFY(root);
    auto *field = find("cut-name-field");
    auto *shown = find("inline-field-elided");
    QVERIFY(field && shown);
    QVERIFY(shown->isVisible());
    QVERIFY(shown->property("truncated").toBool());
    // At rest a separate item draws the shortened name, and the field's own text is fully
    // transparent. Both visible would print the name twice; on focus the two swap roles.
    QCOMPARE(field->property("color").value<QColor>().alpha(), 0);
    m_window->click(field);
    QTRY_VERIFY(field->hasActiveFocus());
    QVERIFY(!shown->isVisible());
    QVERIFY(field->property("color").value<QColor>().alpha() > 0);
  }

  void cardControlsFollowTheirInputs() {
    // The card gets a name with markup and no rename handler, and every action only raises a
    // counter, so each click can be told apart from the others.
    QQuickItem *root = show(800, 900, R"(Item {
        property int plays: 0; property int pauses: 0; property int locates: 0; property int deletes: 0
        CutContainerCard {
            objectName: "card"; width: 360
            number: 2; name: "<b>Bold</b>"
            playAvailable: true; pauseEnabled: true
            locateMode: true; locateEnabled: true
            onPlay: parent.plays++
            onPause: parent.pauses++
            onLocate: parent.locates++
            onDeleteRequested: parent.deletes++
        }
    })");
    QVERIFY(root);
    auto *card = find("card");
    // Without a rename taker the name is plain text, never markup.
    auto *nameText = find("cut-name-text");
    QVERIFY(nameText->isVisible());
    QCOMPARE(nameText->property("textFormat").toInt(), 0);  // Text.PlainText
    // The badge's object name contains its number. Even numbers are green, which
    // numberBadgesAndStudioTitle checks for 1 to 6.
    QCOMPARE(find("cut-number-2")->property("tint").value<QColor>(), QColor("#2DBF6C"));
    m_window->click(find("segment-play"));
    m_window->click(find("segment-pause"));
    m_window->click(find("cut-locate-action"));
    QCOMPARE(root->property("plays").toInt(), 1);
    QCOMPARE(root->property("pauses").toInt(), 1);
    QCOMPARE(root->property("locates").toInt(), 1);

    // Reorder form: handle, dimmed rows, PLAY and pause off, delete usable.
    card->setProperty("showDragHandle", true);
    // The read-only form must not switch off the delete action along with the rest, since the
    // click below has to get through while this is set.
    card->setProperty("readOnly", true);
    card->setProperty("playAvailable", false);
    card->setProperty("pauseEnabled", false);
    card->setProperty("locateMode", false);
    card->setProperty("deleteEnabled", true);
    QVERIFY(find("cut-drag-handle")->isVisible());
    QVERIFY(!find("segment-play")->isEnabled());
    QVERIFY(!find("segment-pause")->isEnabled());
    QTRY_VERIFY(!find("cut-locate-action")->isVisible());
    m_window->click(find("cut-delete-action"));
    // A click on the switched-off button: the count of plays must still be the 1 from the first
    // half of the test.
    m_window->click(find("segment-play"));
    QCOMPARE(root->property("deletes").toInt(), 1);
    QCOMPARE(root->property("plays").toInt(), 1);
  }

  // The window is 900 high, so its width is the shortest side and alone decides the form. The rows
  // sit on both sides of the limit of 700.
  void timeFieldFormFollowsTheShortestSide_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("touch");
    QTest::newRow("699: tap boxes") << 699 << true;
    QTest::newRow("700: typed") << 700 << false;
  }
  void timeFieldFormFollowsTheShortestSide() {
    QFETCH(int, width);
    QFETCH(bool, touch);
    QQuickItem *root = show(width, 900, R"(Item {
        property var changes: []
        TimeField {
            objectName: "end"; width: 200
            label: "Ende"; value: "--:--"
            changeAvailable: true
            onChanged: (text) => parent.changes = parent.changes.concat([text])
        }
    })");
    QVERIFY(root);
    auto *field = find("end");
    QCOMPARE(field->property("form").toString(), touch ? QStringLiteral("touch") : QStringLiteral("typed"));
    auto *input = find("time-field-input");
    if (!touch) {
      QVERIFY(input->isVisible());
      // In the typed form the dashes for "no time" are only the placeholder and the text itself is
      // empty, so the user doesn't have to delete them before typing.
      QCOMPARE(input->property("text").toString(), QString());
      QCOMPARE(input->property("placeholderText").toString(), QStringLiteral("--:--"));
      // The rest is about the boxes and their picker, which only the touch form has.
      return;
    }
    QVERIFY(!input->isVisible());
    QCOMPARE(find("time-field-value")->property("text").toString(), QStringLiteral("Ohne Ende"));

    // A tap opens the single picker for an end; dismissing changes nothing.
    m_window->click(find("time-field-box"));
    // The dialog opens some time after the tap, and until then dialogItem gives null; the first
    // half of the condition keeps the poll from calling isVisible on it.
    QTRY_VERIFY(dialogItem("time-wheel-picker-close") && dialogItem("time-wheel-picker-close")->isVisible());
    QVERIFY(dialogItem("time-wheel-no-end")->isVisible());
    // A point near the upper edge of the window, outside the sheet, so the click counts as a
    // dismissal.
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(width / 2, 20));
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());
    QTest::qWait(30);  // a change that must not come has no event to wait for
    QCOMPARE(root->property("changes").toStringList(), QStringList{});

    // "Ohne Ende" hands on the empty text.
    m_window->click(find("time-field-box"));
    QTRY_VERIFY(dialogItem("time-wheel-no-end") && dialogItem("time-wheel-no-end")->isVisible());
    m_window->click(dialogItem("time-wheel-no-end"));
    // One entry that is empty, as opposed to the empty list after the dismissal: the owner can
    // tell "remove the end" from "nothing chosen".
    QTRY_COMPARE(root->property("changes").toStringList(), QStringList{QString()});
  }


  void numberBadgesAndStudioTitle() {
    QQuickItem *root = show(800, 600, R"(Column {
        property int toggles: 0
        CutNumberBadge { number: 1 } CutNumberBadge { number: 2 } CutNumberBadge { number: 3 }
        CutNumberBadge { number: 4 } CutNumberBadge { number: 5 } CutNumberBadge { number: 6 }
        CutStudioModeTitle { objectName: "title"; active: true; toggleAvailable: true; onToggle: parent.toggles++ }
        TimeField { objectName: "plain"; width: 120; value: "1:05"; tapAvailable: true }
    })");
    QVERIFY(root);
    // Odd numbers are blue and even ones green, so neighbouring cuts differ in colour.
    for (int n = 1; n <= 6; ++n)
      QCOMPARE(find(QStringLiteral("cut-number-%1").arg(n))->property("tint").value<QColor>(),
               QColor(n % 2 ? "#2196D3" : "#2DBF6C"));
    auto *title = find("title");
    QCOMPARE(title->property("tip").toString(), QStringLiteral("Cut-Markierung schließen"));
    m_window->click(title);
    QCOMPARE(root->property("toggles").toInt(), 1);
    title->setProperty("active", false);
    QCOMPARE(title->property("tip").toString(), QStringLiteral("Cut markieren"));
    // Without an owner for the toggle the title takes no clicks, and the count stays at the 1 from
    // before.
    title->setProperty("toggleAvailable", false);
    m_window->click(title);
    QCOMPARE(root->property("toggles").toInt(), 1);
    // Nobody takes changes: a plain box that still reports its tap.
    auto *plain = find("plain");
    QCOMPARE(plain->property("form").toString(), QStringLiteral("plain"));
    // The signal is named by string because the type is written in QML and has no C++ member to
    // point to.
    QSignalSpy taps(plain, SIGNAL(tap()));
    m_window->click(plain->findChild<QQuickItem *>("time-field-box"));
    QCOMPARE(taps.size(), 1);
  }

  // ---- Pickers ----

  void singlePickerOpensOnTheCurrentTime_data() {
    QTest::addColumn<bool>("editsEnd");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("second");
    QTest::newRow("start without a value") << false << "--:--" << 0 << 0;
    QTest::newRow("end at 75:10") << true << "75:10" << 59 << 10;
  }
  void singlePickerOpensOnTheCurrentTime() {
    QFETCH(bool, editsEnd);
    QFETCH(QString, text);
    QFETCH(int, minute);
    QFETCH(int, second);
    // The picker brings its own content; the empty page is there only to give the dialog host a
    // window.
    QVERIFY(show(430, 900, "Item {}"));
    // The outer optional is empty until the picker has finished. The inner one is its answer and
    // is empty when the user picked nothing. Both variables are declared before the task and so
    // outlive it.
    std::optional<std::optional<QString>> answer;
    bool done = false;
    auto picking = collect(showTvnTimeWheelPicker(editsEnd, text), answer, done);
    QTRY_VERIFY(dialogItem("time-wheel-apply") && dialogItem("time-wheel-apply")->isVisible());
    QObject *sheet = TvnDialogHost::instance().topDialog();
    QCOMPARE(sheet->property("minute").toInt(), minute);
    QCOMPARE(sheet->property("second").toInt(), second);
    QCOMPARE(dialogItem("time-wheel-no-end")->isVisible(), editsEnd);
    m_window->click(dialogItem("time-wheel-apply"));
    QTRY_VERIFY(done);
    // A dismissed picker would show up as "none" and fail the comparison. For the second row the
    // expected text is 59:10, so the cut minute is also what gets handed on.
    QCOMPARE(answer->value_or("none"), cc::wheelTimeText(minute, second));
  }

  // The range picker on a phone held upright: a sheet whose wheels are
  // dragged with the mouse before confirming.
  void rangePickerWheelsDragAndConfirm() {
    QVERIFY(show(430, 900, "Item {}"));
    std::optional<std::optional<TvnTimeRangeResult>> answer;
    bool done = false;
    // The name comes with spaces around it and markup inside: the check below expects the spaces
    // gone and the tags shown as plain characters. The length is the 205.7 s of the rule table.
    auto picking = collect(showTvnTimeRangeWheelPicker("  <i>Intro</i> ", "0:10", "0:20", 205'700'000us), answer, done);
    QTRY_VERIFY(dialogItem("time-range-apply") && dialogItem("time-range-apply")->isVisible());
    QObject *picker = TvnDialogHost::instance().topDialog();
    QVERIFY(!picker->property("dialogForm").toBool());
    QCOMPARE(dialogItem("time-range-picker-name")->property("text").toString(), QStringLiteral("<i>Intro</i>"));
    auto *startMinute = dialogItem("time-range-start-minute-tumbler");
    auto *endSecond = dialogItem("time-range-end-second-tumbler");
    QVERIFY(startMinute && endSecond);
    // The limit of 205 s has 3 as its largest minute, so the wheel offers four values and can't be
    // turned past the track's last minute.
    QCOMPARE(startMinute->property("count").toInt(), 4);  // 00..03
    QTRY_COMPARE(endSecond->property("currentIndex").toInt(), 20);

    // Drag a wheel up by about two items.
    auto drag = [&](QQuickItem *wheel, int dy) {
      const QPoint from = centreOf(wheel);
      QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
      for (int step = 1; step <= 12; ++step)
        QTest::mouseMove(window(), from + QPoint(0, dy * step / 12), 16);
      QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, from + QPoint(0, dy), 16);
    };
    drag(startMinute, -80);
    drag(endSecond, -80);
    // Only the direction is checked. How far a wheel runs on after the release depends on timing,
    // so an exact index would make the test unsteady.
    QTRY_VERIFY(startMinute->property("currentIndex").toInt() >= 1);
    QTRY_VERIFY(endSecond->property("currentIndex").toInt() > 20);
    // A property that doesn't exist would read as false, and the wait below would then pass at
    // once without waiting for anything.
    QVERIFY(startMinute->property("moving").isValid());
    // The indexes may be read only after both wheels have come to rest; otherwise the picker could
    // confirm other values than the ones noted here.
    QTRY_VERIFY(!startMinute->property("moving").toBool() && !endSecond->property("moving").toBool());
    const int sm = startMinute->property("currentIndex").toInt();
    const int es = endSecond->property("currentIndex").toInt();
    m_window->click(dialogItem("time-range-apply"));
    QTRY_VERIFY(done);
    QVERIFY(answer && *answer);
    // The 10 and the 0 are the start second and end minute, which were not dragged. With the start
    // minute at 2 and the end second at 22, say, the wheels read 2:10 and 0:22; the end lies
    // before the start and the result is 2:10-2:11.
    const TvnTimeRangeResult expected = cc::confirmRange({sm, 10}, {0, es}, 205);
    QCOMPARE((*answer)->start + "-" + (*answer)->end, expected.start + "-" + expected.end);
  }

  void rangePickerIsADialogOnALandscapePhone() {
    QVERIFY(show(900, 430, "Item {}"));
    std::optional<std::optional<TvnTimeRangeResult>> answer;
    bool done = false;
    // No length is known, so the minute wheel offers the full 60 values, checked below. The
    // missing end must not keep the picker from opening.
    auto picking = collect(showTvnTimeRangeWheelPicker(QString(), "0:30", "--:--", std::nullopt), answer, done);
    QTRY_VERIFY(dialogItem("time-range-cancel") && dialogItem("time-range-cancel")->isVisible());
    QObject *picker = TvnDialogHost::instance().topDialog();
    QVERIFY(picker->property("dialogForm").toBool());
    QVERIFY(picker->property("width").toDouble() <= 680);
    // Side by side: both rows on one line.
    QCOMPARE(dialogItem("time-range-start")->y(), dialogItem("time-range-end")->y());
    QCOMPARE(dialogItem("time-range-start-minute-tumbler")->property("count").toInt(), 60);
    m_window->click(dialogItem("time-range-cancel"));
    QTRY_VERIFY(done);
    // The picker has finished, so the outer optional is set, but cancelling leaves the inner one
    // empty.
    QVERIFY(answer && !*answer);
  }

  // ---- Eight-count controls ----

  void markTileMarksOnPress() {
    // The single anchor keeps the control open and gives undo and clear something to act on. The
    // handlers only count and leave the grid as it is, so the tile looks the same throughout the
    // test.
    QQuickItem *root = show(600, 700, R"(Item {
        property int marks: 0; property int undos: 0; property int clears: 0
        property var grid: [4.0]
        property bool canMark: true
        EightCountSideControl {
            objectName: "side"; width: 220
            eightCountAnchors: parent.grid; canMarkEightCount: parent.canMark
            onMarkEightCountOne: parent.marks++
            onUndoEightCountOne: parent.undos++
            onClearEightCounts: parent.clears++
        }
    })");
    QVERIFY(root);
    auto *tile = find("eight-count-side-mark");
    QVERIFY(tile->isVisible());
    auto marks = [&] { return root->property("marks").toInt(); };
    const QPoint centre = centreOf(tile);

    // A click marks once, at the press.
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, centre);
    // Checked before the release is sent, which proves that the press itself marks. Waiting for
    // the release would put the mark late by as long as the finger rests on the tile.
    QCOMPARE(marks(), 1);
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, centre, 30);
    // Here and below: a mark that must not come has no event to wait for.
    QTest::qWait(20);
    QCOMPARE(marks(), 1);

    // A press dragged away has marked once; the next press marks again.
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, centre);
    // The pointer leaves the tile before the release, so no click follows. The mark from the press
    // stands, and the tile must not remain stuck in a pressed state for the next one.
    QTest::mouseMove(window(), centre + QPoint(0, 200), 20);
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, centre + QPoint(0, 200), 20);
    QTest::qWait(20);
    QCOMPARE(marks(), 2);
    m_window->click(tile);
    QTRY_COMPARE(marks(), 3);

    // Space marks once; so does an accessibility press (a tap without a press).
    tile->forceActiveFocus();
    QTest::keyClick(window(), Qt::Key_Space);
    // A key click is a press and a release, and only one of them may mark; the wait gives a second
    // mark the time to show up.
    QTest::qWait(20);
    QCOMPARE(marks(), 4);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(tile);
    QVERIFY(accessible && accessible->actionInterface());
    // Assistive technology triggers the tile without any mouse press, so a tile that listened to
    // presses alone would not react to it.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(marks(), 5);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Nächste 1 des 8ers setzen"));

    // Without marking allowed the tile takes nothing; undo and clear still run.
    root->setProperty("canMark", false);
    m_window->click(tile);
    QTest::qWait(20);
    QCOMPARE(marks(), 5);
    m_window->click(find("eight-count-side-undo"));
    m_window->click(find("eight-count-side-clear"));
    QCOMPARE(root->property("undos").toInt(), 1);
    QCOMPARE(root->property("clears").toInt(), 1);
  }

  // In the narrowest rails the windows give (a laptop's side form, a phone's
  // compact form) the "1" tile's words are whole: set smaller or on a second
  // line, never cut.
  void markTileWordsAreWhole_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("width");
    // The last name in the list must be the tile's lower line, because the test waits for the text
    // of that item.
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("side form") << "EightCountSideControl" << 164
                               << QStringList{"eight-count-side-mark-title", "eight-count-side-mark-line"};
    QTest::newRow("compact form") << "CompactCutAndEightControls" << 104
                                  << QStringList{"eight-count-compact-mark-title", "eight-count-compact-mark-line"};
  }
  void markTileWordsAreWhole() {
    QFETCH(QString, control);
    QFETCH(int, width);
    QFETCH(QStringList, texts);
    // Made with one "1" the tile is open; a second one gives the longest line.
    QQuickItem *root = show(320, 700, QStringLiteral("Item { property var grid: [10.0]\n %1 { anchors.bottom: parent.bottom; "
                                                     "width: %2; eightCountAnchors: parent.grid; canMarkEightCount: true } }")
                                          .arg(control)
                                          .arg(width));
    QVERIFY(root);
    // The second anchor arrives after the control was made, so the tile stays open. A control made
    // with a finished grid would start collapsed and the tile's texts would not be visible.
    root->setProperty("grid", QVariantList{10.0, 13.2});
    QQuickItem *line = find(texts.last());
    QVERIFY(line);
    QTRY_VERIFY(line->property("text").toString().startsWith(QStringLiteral("2 gespeichert")));
    // Positions and sizes are settled in the polish step before a frame. Asking earlier whether a
    // text is cut could answer for the previous, shorter line.
    QVERIFY(QQuickTest::qWaitForPolish(window()));
    for (const QString &name : texts) {
      QQuickItem *text = find(name);
      QVERIFY2(text && text->isVisible(), qPrintable(name));
      QVERIFY2(!text->property("truncated").toBool(), qPrintable(name + ": " + text->property("text").toString()));
    }
  }

  // A coach taps the "1" tile in rhythm at one spot: it stays there from the
  // first tap on, as undo and clear appear below it, so no tap misses.
  void sideTileStaysUnderEightTaps() {
    // The control hangs on the bottom edge, the hard case: rows that appear below the tile would
    // push it up if room were not kept for them. The owner appends an anchor per tap, at 0, 2, 4
    // seconds and so on.
    QQuickItem *root = show(320, 700, R"(Item {
        property var grid: []
        EightCountSideControl {
            anchors.bottom: parent.bottom
            width: 220
            eightCountAnchors: parent.grid
            canMarkEightCount: true
            onMarkEightCountOne: parent.grid = parent.grid.concat([parent.grid.length * 2.0])
        }
    })");
    QVERIFY(root);
    QQuickItem *tile = find("eight-count-side-mark");
    // Taken before the first tap, because the first anchor is the one that brings in the undo and
    // clear buttons.
    const QPointF top = tile->mapToScene(QPointF(0, 0));
    // Near the tile's lower edge, where a hurried thumb lands.
    const QPoint spot = tile->mapToScene(QPointF(tile->width() / 2, tile->height() - 6)).toPoint();
    for (int tap = 1; tap <= 8; ++tap) {
      QTest::mouseClick(window(), Qt::LeftButton, {}, spot);
      // Waits until the anchor has reached the grid, so the position is compared with the new
      // state of the control. It also shows that the tap hit the tile and was counted once.
      QTRY_COMPARE(root->property("grid").toList().size(), tap);
      QCOMPARE(tile->mapToScene(QPointF(0, 0)), top);
    }
  }

  void sideControlCollapsesOnlyByItsButtons() {
    QQuickItem *root = show(600, 700, R"(Item {
        property var grid: [10.0, 12.45, 14.9]
        EightCountSideControl { objectName: "side"; width: 220; eightCountAnchors: parent.grid; canMarkEightCount: true }
    })");
    QVERIFY(root);
    auto *side = find("side");
    auto *summary = find("eight-count-side-expand");
    // Made with a finished grid: collapsed, with the estimate.
    QVERIFY(summary->isVisible());
    // Three marks with gaps of 2.45 s each. Only the count and the estimate remain in the
    // collapsed form.
    QCOMPARE(find("eight-count-side-summary")->property("text").toString(), QStringLiteral("3 Einsen · 2,45 s"));
    QVERIFY(!find("eight-count-side-mark")->isVisible());

    // Cleared: open again, with nothing to undo or finish.
    root->setProperty("grid", QVariantList{});
    QVERIFY(side->property("expanded").toBool());
    QCOMPARE(find("eight-count-side-mark-title")->property("text").toString(), QStringLiteral("SETZEN"));
    QCOMPARE(find("eight-count-side-mark-line")->property("text").toString(), QStringLiteral("Noch kein Raster"));
    QVERIFY(!find("eight-count-side-undo")->isVisible());
    QVERIFY(!find("eight-count-side-done")->isVisible());

    // One anchor: "Fertig" shown but off; the second keeps it open until "Fertig".
    root->setProperty("grid", QVariantList{4.0});
    QCOMPARE(find("eight-count-side-mark-title")->property("text").toString(), QStringLiteral("NÄCHSTE 1"));
    QCOMPARE(find("eight-count-side-mark-line")->property("text").toString(), QStringLiteral("1 gespeichert"));
    QVERIFY(!find("eight-count-side-done")->isEnabled());
    // Two anchors are enough to finish, yet the control must not close by itself: the user may be
    // in the middle of marking, and the tile would vanish under the next tap.
    root->setProperty("grid", QVariantList{4.0, 6.0});
    QVERIFY(side->property("expanded").toBool());
    m_window->click(find("eight-count-side-done"));
    QVERIFY(!side->property("expanded").toBool());
    QVERIFY(summary->isVisible());
    m_window->click(summary);
    QVERIFY(side->property("expanded").toBool());
  }

  void compactControlsShowCaptureAndGrid() {
    // Made with three anchors, the eight-count part starts collapsed and shows its summary, so the
    // "1" is hidden until the expand button is clicked. The capture part is independent of it.
    QQuickItem *root = show(600, 700, R"(Item {
        property int captures: 0; property int marks: 0
        CompactCutAndEightControls {
            objectName: "compact"; width: 140; height: 300
            capturing: true; captureEnabled: true
            eightCountAnchors: [10.0, 12.45, 14.9]; canMarkEightCount: true
            onCaptureAction: parent.captures++
            onMarkEightCountOne: parent.marks++
        }
    })");
    QVERIFY(root);
    auto *compact = find("compact");
    QCOMPARE(find("cut-capture-side-title")->property("text").toString(), QStringLiteral("CUT ENDE"));
    QCOMPARE(find("cut-capture-side-line")->property("text").toString(), QStringLiteral("ENDPUNKT SETZEN"));
    QCOMPARE(compact->property("captureColor").value<QColor>(), QColor("#DD5648"));
    QCOMPARE(find("eight-count-compact-summary")->property("text").toString(), QStringLiteral("3× 1 · 2,45 s"));
    m_window->click(find("cut-capture-side-action"));
    QCOMPARE(root->property("captures").toInt(), 1);
    // The same button serves both ends of a cut: red for the end while capturing, green for the
    // start otherwise. Title, line and colour have to change together.
    compact->setProperty("capturing", false);
    QCOMPARE(find("cut-capture-side-title")->property("text").toString(), QStringLiteral("CUT START"));
    QCOMPARE(find("cut-capture-side-line")->property("text").toString(), QStringLiteral("STARTPUNKT SETZEN"));
    QCOMPARE(compact->property("captureColor").value<QColor>(), QColor("#2DBF6C"));
    compact->setProperty("captureEnabled", false);
    m_window->click(find("cut-capture-side-action"));
    // With capturing switched off by the owner the click is dropped, and the count stays at 1.
    QCOMPARE(root->property("captures").toInt(), 1);
    // The compact "1" marks on its press too.
    m_window->click(find("eight-count-side-expand"));
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, centreOf(find("eight-count-side-mark")));
    QCOMPARE(root->property("marks").toInt(), 1);
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, centreOf(find("eight-count-side-mark")), 20);
    QTest::qWait(20);  // a second mark for the release must not come
    QCOMPARE(root->property("marks").toInt(), 1);
  }

  // ---- Badge ----

  void badgeCountsAndPops() {
    // The anchors are 4 s apart, so one count lasts 0.5 s. Position 12.3 is 2.3 s after the "1" at
    // 10 s: four whole counts have passed and the fifth is running.
    QQuickItem *root = show(400, 300, R"(Item {
        MainDeckEightCountBadge {
            objectName: "badge"
            eightCountAnchors: [10.0, 14.0, 18.0, 22.0]; duration: 60
            position: 12.3; playing: false
        }
    })");
    QVERIFY(root);
    auto *badge = find("badge");
    auto *state = badge->property("badgeState").value<TvnEightCountBadgeState *>();
    QVERIFY(state);
    // No path: no content start; three lead-in eights of 4 s, so 10 s starts eight 4.
    QCOMPARE(find("main-deck-eight-block")->property("text").toString(), QStringLiteral("4."));
    QCOMPARE(find("main-deck-eight-count-value")->property("text").toString(), QStringLiteral("5"));
    // Polled because the opacity reaches its value over time; a paused badge is dimmed.
    QTRY_COMPARE(badge->opacity(), 0.62);
    // On a "1" while paused: no pop.
    badge->setProperty("position", 14.0);
    // The anchor at 14 s starts the eight after number 4, hence the 5 in the spoken name. The
    // position falls exactly on the anchor and must already count as 1, not as the 8 before it.
    QCOMPARE(state->count(), 1);
    QVERIFY(!state->pop());
    QCOMPARE(state->accessibleName(), QStringLiteral("8er 5, Count 1"));
    // Playing on a "1": a pop (scale from 1.12), green, full opacity.
    badge->setProperty("playing", true);
    QVERIFY(state->pop());
    QCOMPARE(badge->property("accent").value<QColor>(), QColor("#2DBF6C"));
    QTRY_COMPARE(badge->opacity(), 1.0);
    // 0.6 s after the "1" the second count is running, so the pop has ended although the badge is
    // still playing.
    badge->setProperty("position", 14.6);
    QVERIFY(!state->pop());
    // Before the first anchor the grid is carried on backwards: the eights start at 6 s and 2 s,
    // so 5 s lies in the second one.
    badge->setProperty("position", 5.0);
    QCOMPARE(state->blockText(), QStringLiteral("2."));
    // Ahead of the track's beginning there is nothing to count; a dash and a spoken text take the
    // place of a number.
    badge->setProperty("position", -1.0);
    QCOMPARE(state->countText(), QStringLiteral("–"));
    QCOMPARE(state->accessibleName(), QStringLiteral("8er-Zähler wartet auf den Liedanfang"));
  }

  // The content start comes from the newest track path only.
  void badgeAppliesTheNewestTracksStart() {
    TvnEightCountBadgeState state;
    // The state is made without QML here, so the test makes the calls the QML engine would make
    // around setting the properties.
    state.classBegin();
    state.setAnchors({10.0, 14.0, 18.0, 22.0});
    state.setDuration(60);
    state.setPosition(12.3);
    state.componentComplete();
    QCOMPARE(state.blockNumber(), 4);
    bool slowAnswered = false;
    // The path is taken by value because the coroutine reads it again after its wait, when the
    // caller's string may be gone. The slow answer arrives after the fast one although it was
    // asked for first, and that is the order the test is about.
    TvnEightCountBadgeTestAccess::setLoader(&state, [&slowAnswered](QString path) -> QCoro::Task<std::optional<QList<double>>> {
      // "slow" starts its sound at 1 s, "fast" at 6 s.
      auto waiting = tvn::sleepFor(path == QLatin1String("slow") ? 300ms : 20ms);
      co_await waiting;
      if (path == QLatin1String("slow")) slowAnswered = true;
      co_return levelsStartingAt(path == QLatin1String("slow") ? 1.0 / 60 : 0.1);
    });
    state.setTrackPath("slow");
    // A new path makes the old start worthless at once. Until the levels arrive the badge shows a
    // dash rather than a number that might jump.
    QVERIFY(!state.contentStartReady());
    QCOMPARE(state.blockText(), QStringLiteral("–"));
    state.setTrackPath("fast");
    QTRY_VERIFY(state.contentStartReady());
    // From 6 s: one lead-in eight, so 10 s starts eight 2 (from 1 s it would be 3).
    QCOMPARE(state.blockNumber(), 2);
    QTRY_VERIFY(slowAnswered);  // the badge has the stale answer as soon as the loader returns it
    // The late answer belongs to a path that is no longer set and must be dropped; taking it over
    // would change the number to 3.
    QCOMPARE(state.blockNumber(), 2);
  }

  // ---- Capture ----

  void captureBarStates() {
    QQuickItem *root = show(800, 300, R"(Item {
        property int presses: 0
        CutCaptureBar { objectName: "bar"; width: 700; onPressed: parent.presses++ }
    })");
    QVERIFY(root);
    auto *bar = find("bar");
    // Reads the text afresh on each call, so every check sees the bar as it is after the last
    // property change.
    auto text = [&](const char *name) { return find(name)->property("text").toString(); };
    QCOMPARE(text("cut-capture-action-label"), QStringLiteral("Startpunkt setzen"));
    QCOMPARE(text("cut-capture-title"), QStringLiteral("Cut-Markierung bereit"));
    bar->setProperty("enabled", false);
    // Switching off the whole bar switches off its button too, and the click below must not reach
    // the owner.
    QVERIFY(!find("cut-capture-action")->isEnabled());
    m_window->click(find("cut-capture-action"));
    QCOMPARE(root->property("presses").toInt(), 0);
    // Capturing without a known start.
    bar->setProperty("enabled", true);
    bar->setProperty("capturing", true);
    QCOMPARE(text("cut-capture-title"), QStringLiteral("Cut wird markiert"));
    QCOMPARE(text("cut-capture-hint"), QStringLiteral("Position im Hauptlied wählen oder Wiedergabe starten"));
    // The hint rounds as formatCaptureTime does: 59.5 s is shown as 1:00.
    bar->setProperty("captureStart", 59.5);
    QCOMPARE(text("cut-capture-hint"), QStringLiteral("Startpunkt 1:00"));
    QCOMPARE(text("cut-capture-action-label"), QStringLiteral("Endpunkt setzen"));
    m_window->click(find("cut-capture-action"));
    QCOMPARE(root->property("presses").toInt(), 1);
  }

  void railFormFollowsItsSize() {
    QQuickItem *root = show(900, 900, R"(Item {
        CutCaptureToolRail { objectName: "rail"; width: 170; height: 800; clockText: "18:42"; captureEnabled: true }
    })");
    QVERIFY(root);
    auto *rail = find("rail");
    auto *area = find("cut-tools-controls");
    // Tells the forms apart by the class of the item the loader holds at the moment. QML types get
    // a generated ending on their class name, so the checks compare only the beginning.
    auto form = [&] {
      QQuickItem *loaded = find("cut-tools-controls-loader")->property("item").value<QQuickItem *>();
      return QString::fromLatin1(loaded ? loaded->metaObject()->className() : "none");
    };
    QVERIFY(form().startsWith("CompactCutAndEightControls"));
    // Four pixels more lift the usable width from 146 to 150, and the loader swaps the compact
    // form for the side form.
    rail->setWidth(174);
    QVERIFY(form().startsWith("QQuickItem"));  // the side form's column
    QVERIFY(find("cut-capture-side-status"));
    // The area's height decides as well: 290 compact, 300 side controls.
    const qreal others = rail->height() - area->height();
    rail->setHeight(others + 290);
    QCOMPARE(area->height(), 290.0);
    QVERIFY(form().startsWith("CompactCutAndEightControls"));
    rail->setHeight(others + 300);
    QVERIFY(form().startsWith("QQuickItem"));

    // The safe inset moves the header and the controls.
    QCOMPARE(find("cut-tools-controls-loader")->x(), 12.0);
    rail->setProperty("iosLandscapeLeftSafeInset", 20);
    QCOMPARE(find("cut-tools-controls-loader")->x(), 22.0);
    QCOMPARE(rail->findChild<QQuickItem *>("bevel-bar-title")->parentItem()->x(), 16.0);
    rail->setProperty("iosLandscapeLeftSafeInset", 70);
    QCOMPARE(find("cut-tools-controls-loader")->x(), 72.0);
    QCOMPARE(rail->findChild<QQuickItem *>("bevel-bar-title")->parentItem()->x(), 28.0);
  }

  void audioSyncDialogSetsTheDelayAtOnce() {
    // The owner stores the delay and feeds it back to the rail, so each change makes the full
    // round trip before it is checked.
    QQuickItem *root = show(1000, 800, R"(Item {
        property int delay: 2500
        CutCaptureToolRail {
            objectName: "rail"; width: 220; height: 700
            analyzerDelayMs: parent.delay
            onAnalyzerDelayChanged: (ms) => parent.delay = ms
        }
    })");
    QVERIFY(root);
    auto *menu = find("cut-tools-menu");
    // The menu button is lit while a delay is set, and goes out again below once the delay is 0.
    QVERIFY(menu->property("active").toBool());
    m_window->click(menu);
    QTRY_VERIFY(TvnDialogHost::instance().dialogOpen());
    QTRY_VERIFY(dialogItem("audio-sync-preset-0") && dialogItem("audio-sync-preset-0")->isVisible());
    QObject *dialog = TvnDialogHost::instance().topDialog();
    // The owner's 2500 is above what the dialog allows, so it opens on 2000. That equals none of
    // the four presets, and none of them may appear selected.
    QCOMPARE(dialog->property("currentMs").toInt(), 2000);
    for (int preset : {0, 150, 250, 380})
      QVERIFY(!dialogItem(QStringLiteral("audio-sync-preset-%1").arg(preset))->property("selected").toBool());
    m_window->click(dialogItem("audio-sync-preset-0"));
    // Changed by the preset itself, while the dialog is still open. The button clicked at the end
    // only closes it and is not needed to apply the value.
    QCOMPARE(root->property("delay").toInt(), 0);
    QVERIFY(dialogItem("audio-sync-preset-0")->property("selected").toBool());
    QVERIFY(!menu->property("active").toBool());
    m_window->click(dialogItem("audio-sync-done"));
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());
  }
};

// The class is local to this source file, so a test runner gets at it through this function and
// takes over the object. The moc include below is needed because the Q_OBJECT class is declared in
// a .cpp file.
QObject *makeCutControlsTest() { return new CutControlsTest; }
#include "tst_cut_controls.moc"
