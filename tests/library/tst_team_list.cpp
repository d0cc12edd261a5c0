// The team list: category codes as a table, and the real list driven in a
// window with the mouse and touch (taps, locking, the reveal of the current team).

#include "category_pills.h"
#include "dialog_test_support.h"
#include "team_library.h"
#include "tvn_test_support.h"

#include <QAbstractItemModelTester>
#include <QPointingDevice>
#include <QSignalSpy>

namespace {

TvnTeamPtr team(int n, const QString &category = QStringLiteral("Senior Coed (S2)"), bool twoPrograms = false) {
  tvn::Json json = {{"id", QStringLiteral("t%1").arg(n).toStdString()},
                    {"name", QStringLiteral("Team %1").arg(n).toStdString()},
                    {"category", category.toStdString()}};
  if (twoPrograms) {
    json["mainPrograms"] = tvn::Json::array({{{"id", "p1"}, {"name", "Garde"}, {"track", "a.mp3"}},
                                             {{"id", "p2"}, {"name", "Showtanz"}, {"track", "b.mp3"}}});
    json["activeProgramId"] = "p2";
  }
  return TvnTeam::fromJson(json);
}

std::vector<TvnTeamPtr> teams(int count) {
  std::vector<TvnTeamPtr> out;
  for (int n = 1; n <= count; ++n) out.push_back(team(n, QStringLiteral("Senior Coed (S2)"), n == 2));
  return out;
}

}  // namespace

class TeamListTest : public QObject {
  Q_OBJECT
  std::unique_ptr<tvn::test::QmlWindow> m_window;
  std::unique_ptr<TvnTeamListModel> m_model;
  QQuickItem *m_list = nullptr;

  QQuickItem *shown(const QString &name) { return tvn::test::shownItem(&m_window->view(), name); }
  QQuickItem *row(const QString &teamId) { return shown(QStringLiteral("team-row-") + teamId); }
  double contentY() { return m_list->property("contentY").toDouble(); }
  // How far the row's lower edge lies below the list's lower edge (negative: above it).
  double rowBottomBelowEdge(const QString &teamId) {
    QQuickItem *r = row(teamId);
    if (!r) return 1e9;
    return r->mapToItem(m_list, QPointF(0, r->height())).y() - m_list->height();
  }
  void select(const QString &teamId) { m_list->setProperty("currentTeamId", teamId); }
  void tapAt(QQuickItem *item, bool touch) {
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    if (!touch) {
      QTest::mouseClick(&m_window->view(), Qt::LeftButton, Qt::NoModifier, at);
      return;
    }
    static QPointingDevice *screen = QTest::createTouchDevice();
    QTest::touchEvent(&m_window->view(), screen).press(0, at);
    QTest::touchEvent(&m_window->view(), screen).release(0, at);
  }

 private slots:
  void init() {
    tvn::test::failOnQmlWarnings();
    m_model = std::make_unique<TvnTeamListModel>();
    m_window = std::make_unique<tvn::test::QmlWindow>(360, 420);
    m_list = m_window->load(QStringLiteral("AutoRevealTeamList {}"));
    QVERIFY(m_list);
    m_list->setProperty("model", QVariant::fromValue(static_cast<QObject *>(m_model.get())));
  }
  void cleanup() {
    m_window.reset();
    m_model.reset();
  }

  void categoryCodes_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("fill");
    QTest::newRow("parenthesised") << "Junior Coed (J2)" << "J2" << "junior" << "#33f59e0b";
    QTest::newRow("written code") << "u16 coed" << "U16 COED" << "other" << "#3394a3b8";
    QTest::newRow("code alone") << "u16" << "U16" << "other" << "#3394a3b8";
    QTest::newRow("five words") << "senior elite coed team five" << "SECT" << "senior" << "#3814b8a6";
    QTest::newRow("empty parentheses") << "() Senior" << "(S" << "other" << "#3394a3b8";
    QTest::newRow("blank parentheses") << "( ) Senior" << "()S" << "other" << "#3394a3b8";
    QTest::newRow("five letters, digit") << "abcde1" << "A" << "other" << "#3394a3b8";
    QTest::newRow("mini") << "Mini Cheer" << "MC" << "mini" << "#3338bdf8";
    QTest::newRow("primary") << "Peewee" << "P" << "primary" << "#3322c55e";
    QTest::newRow("youth") << "Youth (Y2)" << "Y2" << "youth" << "#330ea5e9";
    QTest::newRow("open") << "Open" << "O" << "other" << "#3394a3b8";
    QTest::newRow("three spaces") << "   " << "-" << "other" << "#3394a3b8";
    QTest::newRow("empty") << "" << "-" << "other" << "#3394a3b8";
  }
  void categoryCodes() {
    QFETCH(QString, category);
    QFETCH(QString, code);
    QFETCH(QString, group);
    QFETCH(QString, fill);
    QCOMPARE(tvn::library::categoryCode(category), code);
    QCOMPARE(tvn::library::categoryGroup(category), group);
    QCOMPARE(tvn::library::categoryPillColors(category).fill.name(QColor::HexArgb), fill);
  }

  // Edits, moves, inserts and removals reach the views as such, never as a
  // reset that would throw a list back to its top.
  void modelFollowsTeamsById() {
    QAbstractItemModelTester tester(m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(m_model.get(), &QAbstractItemModel::modelReset);
    m_model->reset({team(1), team(2, "Mini", true), team(3)}, QStringLiteral("t2"));
    m_model->reset({team(3), team(1), team(4), team(2, "Mini", true)}, QStringLiteral("t3"));
    m_model->reset({team(4), team(3, "Peewee")}, QStringLiteral("t3"));
    QCOMPARE(resets.count(), 0);
    QCOMPARE(m_model->rowCount(), 2);
    QCOMPARE(m_model->indexOfTeam("t3"), 1);
    QCOMPARE(m_model->indexOfTeam("t2"), -1);
    QCOMPARE(m_model->data(m_model->index(1), TvnTeamListModel::CategoryRole).toString(), QStringLiteral("Peewee"));
    QVERIFY(m_model->data(m_model->index(1), TvnTeamListModel::CurrentRole).toBool());

    m_model->reset({team(2, "Mini", true)}, std::nullopt);
    const auto programs = m_model->data(m_model->index(0), TvnTeamListModel::ProgramsRole).toList();
    QCOMPARE(programs.size(), 2);
    QCOMPARE(programs[1].toMap().value("name").toString(), QStringLiteral("Showtanz"));
    QCOMPARE(m_model->data(m_model->index(0), TvnTeamListModel::ActiveProgramIdRole).toString(), QStringLiteral("p2"));
  }

  // Rows, program entries and pills with the mouse and touch; locked, nothing reacts.
  void tapsReachTheirTargets() {
    m_model->reset({team(1, ""), team(2, "Mini Cheer", true), team(3, "u16")}, QStringLiteral("t1"));
    select("t1");
    QSignalSpy selected(m_list, SIGNAL(teamSelected(QString)));
    QSignalSpy programs(m_list, SIGNAL(mainProgramSelected(QString, QString)));
    QSignalSpy edits(m_list, SIGNAL(editTeamRequested(QString)));
    QTRY_VERIFY(row("t3"));
    auto pillOf = [this](const QString &id) { return row(id)->findChild<QQuickItem *>("category-pill"); };

    // One program: no entries under the current team.
    QVERIFY(!shown("team-program-t1:main"));
    QCOMPARE(pillOf("t1")->property("tooltipText").toString(), QStringLiteral("Kategorie bearbeiten"));

    tapAt(row("t2")->findChild<QQuickItem *>("team-row-name"), true);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.takeFirst().at(0).toString(), QStringLiteral("t2"));
    select("t2");
    QQuickItem *showtanz = nullptr;
    QTRY_VERIFY((showtanz = shown("team-program-p2")) && showtanz->y() > 0);  // laid out under the row
    QVERIFY(shown("team-program-p1"));
    tapAt(shown("team-program-p1"), false);
    QCOMPARE(programs.count(), 1);
    QCOMPARE(programs.takeFirst(), (QVariantList{"t2", "p1"}));

    // The pill keeps its tap: the row does not see it.
    tapAt(pillOf("t3"), false);
    QCOMPARE(edits.count(), 1);
    QCOMPARE(edits.takeFirst().at(0).toString(), QStringLiteral("t3"));
    QCOMPARE(selected.count(), 0);

    m_list->setProperty("locked", true);
    tapAt(row("t3")->findChild<QQuickItem *>("team-row-name"), false);
    tapAt(pillOf("t3"), true);
    tapAt(shown("team-program-p1"), true);
    QCOMPARE(selected.count() + programs.count() + edits.count(), 0);
    QCOMPARE(pillOf("t1")->property("tooltipText").toString(), QStringLiteral("Kategorie fehlt"));

    // Where teams are not edited a pill is part of its row.
    m_list->setProperty("locked", false);
    m_list->setProperty("editable", false);
    tapAt(pillOf("t3"), false);
    QCOMPARE(edits.count(), 0);
    QCOMPARE(selected.count(), 1);
  }

  // 60 teams: the current team far below is brought to the lower edge; rows
  // visible or above stay put; an edit keeps the position; of two changes in
  // one turn the last is revealed.
  void revealsTheCurrentTeamBelow() {
    m_model->reset(teams(60), QStringLiteral("t1"));
    select("t1");
    QTRY_VERIFY(row("t1"));
    QTest::qWait(100);  // no reveal may start for a row in view; nothing to wait for when none does
    QCOMPARE(contentY(), m_list->property("originY").toDouble() - m_list->property("topMargin").toDouble());
    QVERIFY(!row("t55"));  // far below the built rows

    auto *reveal = m_list->findChild<QObject *>("team-list-reveal");
    QVERIFY(reveal);
    QCOMPARE(reveal->property("duration").toInt(), 260);
    select("t55");
    QTRY_VERIFY(row("t55") && qAbs(rowBottomBelowEdge("t55")) < 1.0);
    QTRY_VERIFY(!reveal->property("running").toBool());
    const double revealed = contentY();

    // An edit of a team record keeps the list where it is.
    auto edited = teams(60);
    edited[10] = team(11, "Mini Cheer");
    m_model->reset(edited, QStringLiteral("t55"));
    QCOMPARE(contentY(), revealed);

    // A visible row and a row above: no scroll. Nothing signals a reveal that
    // does not start: as long as one would take.
    select("t53");
    QTest::qWait(400);
    QCOMPARE(contentY(), revealed);
    select("t3");
    QTest::qWait(400);
    QCOMPARE(contentY(), revealed);

    // Two changes in one turn: only the last counts.
    m_list->setProperty("contentY", m_list->property("originY"));
    QTRY_VERIFY(row("t1"));
    select("t58");
    select("t40");
    QTRY_VERIFY(row("t40") && qAbs(rowBottomBelowEdge("t40")) < 1.0);
    QTRY_VERIFY(!reveal->property("running").toBool());
    QTest::qWait(300);  // the first change's reveal must not come after; nothing to wait for when it does not
    QVERIFY(qAbs(rowBottomBelowEdge("t40")) < 1.0);
  }
};

QObject *newTeamListTest() { return new TeamListTest; }
#include "tst_team_list.moc"
