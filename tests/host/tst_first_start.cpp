// The first thing a coach does after the start, on the real page with the real
// GStreamer player: the player still opens the track while the first cut, seek
// or cue arrives, and the sound must start where that asked, not at 0:00.
// Each way in is one row: a cut card, the cuts opened from the Stage Player, a
// remote's play_cut, seek_main before play_main or before the cue, and a team
// switch followed at once by a cut.

#include "dialog_test_support.h"
#include "host_page_fixture.h"
#include "tvn_paths.h"
#include "tvn_files.h"
#include "tvn_preferences.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>

using namespace std::chrono_literals;
using std::chrono::microseconds;
using tvn::test::host::HostPageFixture;

namespace {

// How far the first report may lie from where the sound should start.
constexpr auto kStartTolerance = 50ms;

// Two teams on tracks of their own, 8 s each; the second cut of A starts at
// 5 s, the second of B at 4 s.
void prepareLibrary(bool stagePlayer) {
  if (stagePlayer)
    TvnPreferenceStore::instance().setString(QStringLiteral("tvn_startup_view"), QStringLiteral("stage_player"));
  const QString library = tvn::paths::localLibraryRoot();
  QDir().mkpath(library);
  HostPageFixture::writeTone(library + "/a.wav", 8);
  HostPageFixture::writeTone(library + "/b.wav", 8);
  QDir().mkpath(tvn::paths::localDataDir());
  tvn::files::writeFileAtomic(tvn::paths::localDataDir() + "/studio_config.json", R"({"teams":[
      {"id":"a","name":"Alpha","track":"a.wav","segments":[{"name":"Eins","start":2.0,"end":3.0,"syncId":"a1"},
                                                            {"name":"Zwei","start":5.0,"end":7.5,"syncId":"a2"}]},
      {"id":"b","name":"Storm","track":"b.wav","segments":[{"name":"Eins","start":1.0,"end":2.0,"syncId":"b1"},
                                                            {"name":"Zwei","start":4.0,"end":7.5,"syncId":"b2"}]}],
    "currentId":"a"})");
}

// A remote's command over HTTP to the page's own server.
int command(HostPageFixture &f, const QByteArray &body) {
  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest request(QUrl(f.host()->server()->loopbackBase() + "/api/cmd"));
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  QNetworkReply *reply = manager.post(request, body);
  QSignalSpy done(reply, &QNetworkReply::finished);
  if (!reply->isFinished()) done.wait(15000);
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  delete reply;
  return status;
}

}  // namespace

class FirstStartTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  void soundStartsWhereAsked_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("stagePlayer");
    QTest::addColumn<double>("start");
    QTest::newRow("cut card") << "card" << false << 5.0;
    QTest::newRow("cuts opened from the Stage Player") << "stage cuts" << true << 5.0;
    QTest::newRow("remote play_cut") << "play_cut" << false << 5.0;
    QTest::newRow("seek_main, then play_main") << "seek play" << false << 5.0;
    QTest::newRow("seek_main, then the cue") << "seek cue" << true << 5.0;
    QTest::newRow("team switch, then a cut") << "switch cut" << false << 4.0;
  }

  void soundStartsWhereAsked() {
    QFETCH(QString, way);
    QFETCH(bool, stagePlayer);
    QFETCH(double, start);
    HostPageFixture f({1440, 900});
    prepareLibrary(stagePlayer);
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    TvnPlaybackEngine *playback = f.host()->playback();
    TvnAudioPlayer *player = playback->mainPlayer();

    QList<microseconds> reports;
    auto recording = connect(player, &TvnAudioPlayer::positionChanged, this,
                             [&reports](microseconds p) { reports << p; });
    QQuickWindow *window = &f.window().view();
    const auto playSecondCutCard = [&] {
      QQuickItem *card = nullptr;
      QTRY_VERIFY((card = tvn::test::shownItem(window, "cut-card-1")));
      f.window().click(card->findChild<QQuickItem *>("segment-play"));
    };
    if (way == "card") {
      playSecondCutCard();
    } else if (way == "stage cuts") {
      QTRY_VERIFY(f.shown("host-stage-player"));
      QCOMPARE(command(f, R"({"action":"open_cuts"})"), 200);
      playSecondCutCard();
    } else if (way == "play_cut") {
      QCOMPARE(command(f, R"({"action":"play_cut","index":1})"), 200);
    } else if (way == "seek play") {
      QCOMPARE(command(f, R"({"action":"seek_main","pos":5})"), 200);
      QCOMPARE(command(f, R"({"action":"play_main"})"), 200);
    } else if (way == "seek cue") {
      QTRY_VERIFY(f.shown("host-stage-player"));
      QCOMPARE(command(f, R"({"action":"seek_main","pos":5})"), 200);
      QCOMPARE(command(f, R"({"action":"cue_main_start"})"), 200);
    } else if (way == "switch cut") {
      // The first team's track is open; the switch opens the second one.
      QTRY_VERIFY_WITH_TIMEOUT(playback->loadedMainTrackPath().endsWith("/a.wav") && !player->sourceLoading(), 10000);
      reports.clear();
      QCOMPARE(command(f, R"({"action":"select_team","id":"b"})"), 200);
      QCOMPARE(command(f, R"({"action":"play_cut","index":1})"), 200);
    }
    const microseconds target(std::llround(start * 1e6));
    QTRY_VERIFY_WITH_TIMEOUT(playback->mainPlaying() && player->position() > target + 400ms, 15000);
    disconnect(recording);

    QVERIFY(!reports.isEmpty());
    const auto ms = [](microseconds p) { return QString::number(p.count() / 1000); };
    QStringList seen;
    for (const auto &p : reports) seen << ms(p);
    QVERIFY2(std::chrono::abs(reports.first() - target) <= kStartTolerance,
             qPrintable("first report at " + ms(reports.first()) + " ms; all: " + seen.join(' ')));
    for (const auto &p : reports)
      QVERIFY2(p >= target - kStartTolerance, qPrintable("a report at " + ms(p) + " ms; all: " + seen.join(' ')));
  }
};

QObject *makeFirstStartTest() { return new FirstStartTest; }
#include "tst_first_start.moc"
