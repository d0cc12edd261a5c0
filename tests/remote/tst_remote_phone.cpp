// What a coach sees on the phone, the real remote page tapped with the mouse
// against a real host page: the download offer on an even ground and put off
// with "Später" for good while the host's teams merely change, the host's
// current team shown though this device does not keep it, and the upright
// layout telling that the host is gone. With TVN_RENDER_DIR set, each state
// is saved as a PNG, in German and English.

#include "dialog_test_support.h"
#include "host_page_fixture.h"
#include "tvn_dialog_host.h"
#include "tenvaro_android_native_remote_page_state.h"
#include "tvn_files.h"
#include "tvn_locale_controller.h"
#include "tvn_paths.h"
#include "tvn_preferences.h"
#include "tvn_test_support.h"

#include <QSignalSpy>
#include <QTest>

using tvn::test::host::HostPageFixture;

namespace {

// Teams Alpha, Beta and Gamma, each on a tone of its own, Alpha current;
// with `songless`, also Delta, which has no song yet.
void prepareLibrary(const QStringList &kept, bool songless = false) {
  const QString library = tvn::paths::localLibraryRoot();
  QDir().mkpath(library);
  for (const char *id : {"a", "b", "c"}) HostPageFixture::writeTone(library + "/" + id + ".wav", 4);
  QDir().mkpath(tvn::paths::localDataDir());
  tvn::files::writeFileAtomic(tvn::paths::localDataDir() + "/studio_config.json", R"({"teams":[
      {"id":"a","name":"Alpha","track":"a.wav","segments":[{"name":"Eins","start":1.0,"end":2.0,"syncId":"a1"}]},
      {"id":"b","name":"Beta","track":"b.wav"},
      {"id":"c","name":"Gamma","track":"c.wav"})" +
                                          QByteArray(songless ? R"(,{"id":"d","name":"Delta"})" : "") + R"(],
    "currentId":"a"})");
  TvnPreferenceStore::instance().setString(QStringLiteral("tvn_remote_id"), QStringLiteral("linux-phone-test"));
  TvnPreferenceStore::instance().setString(QStringLiteral("tvn_remote_name"), QStringLiteral("Tablet 1"));
  if (!kept.isEmpty()) TvnPreferenceStore::instance().setStringList(QStringLiteral("tvn_remote_standalone_team_ids"), kept);
}

}  // namespace

class RemotePhoneTest : public QObject {
  Q_OBJECT
  std::unique_ptr<HostPageFixture> m_host;
  std::unique_ptr<tvn::test::QmlWindow> m_remote;
  TenvaroAndroidNativeRemotePageState *m_state = nullptr;

  QQuickWindow *window() { return &m_remote->view(); }
  QQuickItem *shown(const QString &name) { return tvn::test::shownItem(window(), name); }
  void click(const QString &name) {
    QQuickItem *item = shown(name);
    QVERIFY2(item, qPrintable(name));
    QVERIFY2(item->isEnabled(), qPrintable(name));
    tvn::test::clickItem(window(), item);
  }
  void render(const QString &what) {
    const QString dir = qEnvironmentVariable("TVN_RENDER_DIR");
    if (dir.isEmpty()) return;
    QTest::qWait(300);  // animations come to rest
    window()->grabWindow().save(QStringLiteral("%1/remote-%2-%3x%4-%5.png")
                                    .arg(dir, what)
                                    .arg(window()->width())
                                    .arg(window()->height())
                                    .arg(TvnLocaleController::instance().isEnglish() ? "en" : "de"));
  }
  bool start(int width, int height, const QStringList &kept, bool songless = false) {
    m_host = std::make_unique<HostPageFixture>(HostPageFixture::Options{1280, 800});
    prepareLibrary(kept, songless);
    if (!m_host->load() || !m_host->waitForBoot()) return false;
    m_remote = std::make_unique<tvn::test::QmlWindow>(width, height);
    if (!m_remote->load(QStringLiteral("TenvaroAndroidNativeRemotePage {}"))) return false;
    // The remote's dialogs open over the remote's window.
    TvnDialogHost::instance().setWindow(window(), m_remote->view().engine());
    m_state = m_remote->find<TenvaroAndroidNativeRemotePageState>(QStringLiteral("remote-state"));
    if (!m_state) return false;
    m_state->connectTo(m_host->host()->server()->loopbackBase());
    return QTest::qWaitFor([&] { return m_state->connection()->connected() && m_state->mirror()->teamCount() > 0; },
                           10000);
  }
  // The download offer of the connection, put off with "Später".
  void putOffTheOffer() {
    QTRY_VERIFY(shown("teams-dialog-later"));
    // The dialog stands on an even ground: nothing of the page shows through.
    QQuickItem *card = shown("teams-dialog-card");
    QVERIFY(card);
    QQuickItem *ground = tvn::test::itemIn(card, "card-ground");
    QVERIFY(ground && ground->isVisible());
    QCOMPARE(ground->property("color").value<QColor>().alphaF(), 1.0);
    render("offer");
    click("teams-dialog-later");
    QTRY_VERIFY(!shown("remote-standalone-teams-dialog"));
    QTRY_VERIFY(!m_state->standalone()->downloadOfferRunning());
  }

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }
  void cleanup() {
    tvn::test::closeDialogsAndLeaveWindow();
    m_remote.reset();
    m_host.reset();
    TvnLocaleController::instance().setLanguage(TvnLanguage::German);
  }

  void hostsTeamOnAPhoneThatKeepsOthers_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("english");
    QTest::newRow("1280x800 de") << QSize(1280, 800) << false;
    QTest::newRow("430x900 en") << QSize(430, 900) << true;
  }
  void hostsTeamOnAPhoneThatKeepsOthers() {
    QFETCH(QSize, size);
    QFETCH(bool, english);
    TvnLocaleController::instance().setLanguage(english ? TvnLanguage::English : TvnLanguage::German);
    // The device keeps Alpha only, and has no copy yet: the offer comes.
    QVERIFY(start(size.width(), size.height(), {"a"}));
    putOffTheOffer();
    const bool landscape = size.width() > size.height();
    if (!landscape) click("host-nav-library");
    QTRY_VERIFY(shown("team-row-a"));
    QVERIFY(!shown("team-row-b") && !shown("team-row-c"));

    // The host's teams change (a cut renamed): the offer stays put off.
    QSignalSpy checks(m_state->standalone(), &TvnRemoteStandalone::teamChangeChecked);
    TvnTeamPtr alpha = m_host->host()->teams()->teamById(QStringLiteral("a"));
    TvnSegments cuts = alpha->segments;
    cuts[0] = cuts[0].copyWith({.name = QStringLiteral("Anfang")});
    m_host->host()->flows()->replaceCurrentTeam(alpha->copyWith({.segments = cuts}));
    QTRY_VERIFY_WITH_TIMEOUT(checks.count() >= 1, 10000);
    QVERIFY(!m_state->standalone()->downloadOfferRunning());
    QVERIFY(!shown("remote-standalone-teams-dialog"));

    // The host plays Gamma, which this device does not keep: it shows, marked.
    m_host->host()->flows()->selectTeam(QStringLiteral("c"));
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = shown("team-row-c")));
    QQuickItem *mark = tvn::test::itemIn(row, "team-row-off-device");
    QVERIFY(mark && mark->isVisible());
    QCOMPARE(mark->property("text").toString(), english ? QStringLiteral("Not on this device") : QStringLiteral("Nicht auf diesem Gerät"));
    QVERIFY(!tvn::test::itemIn(shown("team-row-a"), "team-row-off-device")->isVisible());
    QVERIFY(!shown("team-row-b"));
    render("host-team");
    if (!landscape) click("host-nav-player");
    QQuickItem *title = nullptr;
    QTRY_VERIFY((title = shown("main-deck-title")) && title->property("text").toString() == QStringLiteral("Gamma"));
    // The device's own selection is what it was.
    QCOMPARE(m_state->standalone()->standaloneTeamIds(), std::optional<QSet<QString>>(QSet<QString>{"a"}));
  }

  // Upright, a host that stopped answering says so, as the landscape status
  // bar does.
  void uprightShowsTheHostIsGone_data() {
    QTest::addColumn<bool>("english");
    QTest::newRow("de") << false;
    QTest::newRow("en") << true;
  }
  void uprightShowsTheHostIsGone() {
    QFETCH(bool, english);
    TvnLocaleController::instance().setLanguage(english ? TvnLanguage::English : TvnLanguage::German);
    QVERIFY(start(430, 900, {"a", "b", "c"}));
    putOffTheOffer();
    QVERIFY(!shown("remote-portrait-status"));
    tvn::test::waitFor(m_host->host()->server()->stopServer());
    QQuickItem *status = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((status = shown("remote-portrait-status")), 10000);
    QCOMPARE(status->property("label").toString(), english ? QStringLiteral("No connection to the server right now")
                                                           : QStringLiteral("Momentan keine Verbindung zum Server"));
    // Still the host's screens, below the message.
    QVERIFY(shown("remote-player-panel"));
    render("host-gone");
  }

  // The host's current team has no song yet: the Main Deck asks for a choice
  // in red and cannot play; the Stage Player names the team, its play button
  // stands dimmed without its ready light and takes no tap.
  void currentTeamWithoutASong_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("english");
    QTest::newRow("1280x800 de") << QSize(1280, 800) << false;
    QTest::newRow("430x900 en") << QSize(430, 900) << true;
  }
  void currentTeamWithoutASong() {
    QFETCH(QSize, size);
    QFETCH(bool, english);
    TvnLocaleController::instance().setLanguage(english ? TvnLanguage::English : TvnLanguage::German);
    QVERIFY(start(size.width(), size.height(), {"a", "b", "c", "d"}, true));
    putOffTheOffer();
    m_host->host()->flows()->selectTeam(QStringLiteral("d"));

    QQuickItem *title = nullptr;
    const QString prompt = english ? QStringLiteral("PLEASE SELECT") : QStringLiteral("BITTE WÄHLEN");
    QTRY_VERIFY((title = shown("main-deck-title")) && title->property("text").toString() == prompt);
    const QColor red = title->property("color").value<QColor>();
    QVERIFY2(red.red() > 2 * red.green() && red.red() > 2 * red.blue(), qPrintable(red.name()));
    QVERIFY(!shown("main-deck-play")->property("ready").toBool());
    render("songless-deck");

    click("player-panel-stage-player");
    QTRY_VERIFY(shown("remote-stage-player"));
    QTRY_COMPARE(shown("stage-team-name")->property("text").toString(), QStringLiteral("Delta"));
    QQuickItem *play = shown("stage-play");
    QVERIFY(play);
    QVERIFY(!play->property("canPlay").toBool());
    QCOMPARE(play->opacity(), 0.62);
    // A MouseArea's own `enabled` says whether it takes the pointer.
    QVERIFY(!tvn::test::itemIn(play, "stage-play-area")->property("enabled").toBool());
    QTRY_COMPARE(tvn::test::itemIn(play, "stage-play-status")->opacity(), 0.0);
    render("songless-stage");
  }
};

QObject *makeRemotePhoneTest() { return new RemotePhoneTest; }

#include "tst_remote_phone.moc"
