// The real season dialogs above a window, driven with the mouse and the
// keyboard: the new-season confirmation and a team's archive history.

#include "dialog_test_support.h"
#include "season_dialogs.h"
#include "tvn_dialog_host.h"
#include "tvn_locale_controller.h"
#include "tvn_test_support.h"

#include <deque>

using tvn::test::clickItem;
using tvn::test::collect;

namespace {

TvnSeasonArchive archive(const QString &id, const QString &label, QDateTime at, int cuts, int extras) {
  TvnSeasonArchive a;
  a.id = id;
  a.teamId = QStringLiteral("t1");
  a.label = label;
  a.createdAt = at;
  a.cutCount = cuts;
  a.extraTrackCount = extras;
  return a;
}

}  // namespace

class SeasonDialogsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<tvn::test::QmlWindow> m_window;
  TvnQmlSeasonDialogs m_dialogs;

  QQuickWindow *window() { return &m_window->view(); }
  QQuickItem *item(const QString &name) { return tvn::test::shownItem(window(), name); }
  QQuickItem *fieldOf(const QString &name) { return item(name); }
  void clearField(QQuickItem *field) {
    clickItem(window(), field);
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window(), Qt::Key_Backspace);
  }

 private slots:
  void init() {
    tvn::test::failOnQmlWarnings();
    tvn::test::freshPreferences();
    TvnLocaleController::instance().setLanguage(TvnLanguage::German);
    m_window = std::make_unique<tvn::test::QmlWindow>(1280, 800);
    QVERIFY(m_window->load("Rectangle { color: \"#101018\" }"));
    TvnDialogHost::instance().setWindow(window(), m_window->view().engine());
  }
  void cleanup() {
    while (QObject *left = TvnDialogHost::instance().topDialog()) {
      QMetaObject::invokeMethod(left, "close");
      QTRY_VERIFY(TvnDialogHost::instance().topDialog() != left);
    }
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());
    TvnDialogHost::instance().setWindow(nullptr, nullptr);
    m_window.reset();
    TvnLocaleController::instance().setLanguage(TvnLanguage::German);
  }

  // The word must match exactly (case counts, blanks around it do not), both
  // labels must be filled; Enter in the word field submits; a tap outside
  // does not close the dialog.
  void newSeasonConfirmation() {
    std::optional<std::optional<TvnSeasonChangeResult>> result;
    bool done = false;
    const TvnTeamPtr team = TvnTeam::fromJson(tvn::Json::parse(R"({"id":"t1","name":"Sparks"})"));
    auto asking = collect(m_dialogs.confirmSeasonChange(team, "Saison 2024/2025", "Saison 2025/2026"), result, done);
    QQuickItem *submit = nullptr;
    QTRY_VERIFY((submit = item("season-archive-submit")));
    QQuickItem *word = item("season-archive-confirm-field");
    QTRY_VERIFY(word->hasActiveFocus());
    tvn::test::typeText(window(), "archivieren");
    QTest::keyClick(window(), Qt::Key_Return);
    QVERIFY(!submit->isEnabled());
    clearField(word);
    tvn::test::typeText(window(), " Archivieren ");
    QTRY_VERIFY(submit->isEnabled());

    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::qWait(100);  // a click outside must not end the dialog; nothing to wait for when it does not
    QVERIFY(!done);

    clearField(fieldOf("season-new-label"));
    QTRY_VERIFY(!submit->isEnabled());
    tvn::test::typeText(window(), " Saison 2026 ");
    clearField(fieldOf("season-archive-label"));
    tvn::test::typeText(window(), "Alt");
    QTRY_VERIFY(submit->isEnabled());
    clickItem(window(), word);
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY(done);
    QVERIFY(result && *result);
    QCOMPARE((*result)->archiveLabel, QStringLiteral("Alt"));
    QCOMPARE((*result)->newSeasonLabel, QStringLiteral("Saison 2026"));

    // English wants its own word; the close button answers nothing.
    TvnLocaleController::instance().setLanguage(TvnLanguage::English);
    done = false;
    auto again = collect(m_dialogs.confirmSeasonChange(team, "A", "B"), result, done);
    QTRY_VERIFY((submit = item("season-archive-submit")));
    tvn::test::typeText(window(), "Archivieren");
    QVERIFY(!submit->isEnabled());
    clearField(item("season-archive-confirm-field"));
    tvn::test::typeText(window(), "Archive");
    QTRY_VERIFY(submit->isEnabled());
    clickItem(window(), item("season-archive-close"));
    QTRY_VERIFY(done);
    QVERIFY(result && !*result);
  }

  // Rows with their details, deleting (declined, then done, down to the empty
  // text), restore and close; narrow rows put their actions below the text.
  void history() {
    std::deque<bool> answers{false, true, true};
    QStringList asked;
    auto deleting = [&](TvnSeasonArchive a) -> QCoro::Task<bool> {
      asked << *a.id;
      const bool answer = answers.front();
      answers.pop_front();
      co_return answer;
    };
    std::vector<TvnSeasonArchive> archives{
        archive("a2", "Saison 2025/2026 (wiederhergestellt)", QDateTime(QDate(2026, 1, 9), QTime(9, 0)), 4, 0),
        archive("a1", "Saison 2024/2025", QDateTime(QDate(2025, 3, 3), QTime(18, 30)), 12, 2)};
    std::optional<std::optional<TvnSeasonArchive>> result;
    bool done = false;
    auto showing = collect(m_dialogs.showSeasonHistory("Sparks", archives, deleting), result, done);
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = item("season-history-row-a1")));
    QCOMPARE(item("season-history-title")->property("text").toString(), QStringLiteral("Saisonarchiv: Sparks"));
    QCOMPARE(row->findChild<QQuickItem *>("season-history-details")->property("text").toString(),
             QStringLiteral("03.03.2025 · 12 Cuts · 2 Einspieler"));
    QQuickItem *restore = row->findChild<QQuickItem *>("season-history-restore");
    QCOMPARE(restore->mapToItem(row, QPointF(0, 0)).y(), 12.0);  // wide: beside the text

    clickItem(window(), row->findChild<QQuickItem *>("season-history-delete"));
    QTRY_COMPARE(asked, QStringList{"a1"});
    QTest::qWait(50);  // a refused delete removes no row; nothing to wait for when it does not
    QVERIFY(item("season-history-row-a1"));
    clickItem(window(), item("season-history-row-a1")->findChild<QQuickItem *>("season-history-delete"));
    QTRY_VERIFY(!item("season-history-row-a1"));
    clickItem(window(), item("season-history-row-a2")->findChild<QQuickItem *>("season-history-delete"));
    QTRY_VERIFY(item("season-history-empty"));
    QCOMPARE(item("season-history-empty")->property("text").toString(),
             QStringLiteral("Für dieses Team gibt es noch kein Saisonarchiv."));
    QVERIFY(!done);
    clickItem(window(), item("season-history-close"));
    QTRY_VERIFY(done);
    QVERIFY(result && !*result);

    // Narrow: actions below the text; restore closes with that archive.
    window()->resize(430, 900);
    done = false;
    auto again = collect(m_dialogs.showSeasonHistory("Sparks", archives, deleting), result, done);
    QTRY_VERIFY((row = item("season-history-row-a1")));
    restore = row->findChild<QQuickItem *>("season-history-restore");
    QTRY_VERIFY(restore->mapToItem(row, QPointF(0, 0)).y() > 40);
    clickItem(window(), restore);
    QTRY_VERIFY(done);
    QVERIFY(result && *result);
    QCOMPARE(*(*result)->id, QStringLiteral("a1"));

    // A tap outside answers nothing.
    done = false;
    auto third = collect(m_dialogs.showSeasonHistory("Sparks", archives, deleting), result, done);
    QTRY_VERIFY(item("season-history-row-a1"));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTRY_VERIFY(done);
    QVERIFY(result && !*result);
  }
};

QObject *newSeasonDialogsTest() { return new SeasonDialogsTest; }
#include "tst_season_dialogs.moc"
