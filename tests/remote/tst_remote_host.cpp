// A real host page on 127.0.0.2 and a remote polling it: a cut renamed on
// the host arrives with the next poll as one changed row, and a cuts panel
// on the mirror keeps a name being typed through a hundred polls.

#include "dialog_test_support.h"
#include "host_test_access.h"
#include "host_test_support.h"
#include "remote_test_support.h"
#include "tvn_test_support.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace tvn::test::remote;

namespace {

// A team of `cuts` ten-second cuts, named "Cut A", "Cut B", ...
TvnTeamPtr teamWithCuts(const QString &id, int cuts) {
  tvn::Json team = {{"id", id.toStdString()}, {"name", id.toStdString()}, {"segments", tvn::Json::array()}};
  for (int i = 0; i < cuts; ++i) {
    const std::string name = "Cut " + std::string(1, char('A' + i));
    const std::string syncId = id.toStdString() + "-" + std::to_string(i);
    team["segments"].push_back({{"name", name}, {"start", i * 10.0}, {"end", i * 10.0 + 10}, {"syncId", syncId}});
  }
  return TvnTeam::fromJson(team);
}

QQuickItem *child(QQuickItem *root, const QString &name) { return tvn::test::itemIn(root, name); }

}  // namespace

class RemoteHostTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

 private slots:
  void init() {
    m_root = tvn::test::host::isolatedHost();
    tvn::test::failOnQmlWarnings();
  }

  void renamedCutArrivesAsOneRow() {
    auto host = std::make_unique<TenvaroDesktopPageState>();
    host->initState();
    TvnTestAccess::setEndpoint(*host->server(), QHostAddress(QStringLiteral("127.0.0.2")), 0);
    host->server()->setLocalStateLoaded(true);
    host->server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{}; });
    tvn::test::waitFor(host->server()->startServer());
    QVERIFY(host->server()->serverRunning());
    TvnTestAccess::setTeams(*host->teams(), {teamWithCuts("a", 3), teamWithCuts("b", 2)}, QStringLiteral("a"));

    RemoteRig rig;
    rig.connection().switchServer(QUrl("http://127.0.0.2:" + QString::number(host->server()->fields().boundPort)));
    rig.poll();
    QVERIFY(rig.connection().connected());
    TvnCutListModel *cuts = rig.mirror().cuts();
    QCOMPARE(cuts->rowCount(), 3);

    tvn::test::QmlWindow window(900, 700);
    window.view().rootContext()->setContextProperty(QStringLiteral("mirror"), &rig.mirror());
    QQuickItem *panel = window.load(R"(CutsPanel {
        anchors.fill: parent
        hasTeam: true
        teamId: mirror.currentTeamId
        cuts: mirror.cuts
        cutCount: mirror.cuts.count
        extraTracks: mirror.extraTracks
        extraTrackCount: mirror.extraTracks.count
        cutStudioMode: true
    })");
    QVERIFY(panel);
    QTRY_VERIFY(child(panel, "cut-card-2"));
    QQuickItem *field = child(child(panel, "cut-card-1"), "cut-name-field");
    window.view().requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&window.view()));
    window.click(field);
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(&window.view(), Qt::Key_End);
    for (const char c : std::string(" neu")) QTest::keyClick(&window.view(), c);
    QCOMPARE(field->property("text").toString(), QStringLiteral("Cut B neu"));

    QSignalSpy resets(cuts, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(cuts, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(cuts, &QAbstractItemModel::dataChanged);
    TvnTeamPtr team = host->teams()->currentTeam();
    TvnSegments renamed = team->segments;
    renamed[0] = renamed[0].copyWith({.name = QStringLiteral("Intro")});
    host->teams()->putTeam(team->copyWith({.segments = renamed}));
    rig.poll();
    QCOMPARE(cuts->data(cuts->index(0), TvnCutListModel::NameRole).toString(), QStringLiteral("Intro"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
    QCOMPARE(resets.count() + inserted.count(), 0);
    QTRY_COMPARE(child(panel, "cut-card-0")->property("name").toString(), QStringLiteral("Intro"));

    for (int i = 0; i < 100; ++i) rig.poll();
    QCOMPARE(resets.count() + inserted.count(), 0);
    QVERIFY(field->hasActiveFocus());
    QCOMPARE(field->property("text").toString(), QStringLiteral("Cut B neu"));
    QCOMPARE(rig.connection().pollFailures(), 0);
  }
};

QObject *makeRemoteHostTest() { return new RemoteHostTest; }

#include "tst_remote_host.moc"
