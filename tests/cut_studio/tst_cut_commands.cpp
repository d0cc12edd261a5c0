// The host's cut commands on a real host page with fake players: edits and
// their commit road (save, peer event with its program, push), the retime
// notices, delete behind its dialog, reorder mode, capture, one cut played to
// its end, the eight-count "1", and the active cut following edits.

#include "eight_count_mark_source.h"
#include "host_test_access.h"
#include "host_test_support.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_method_channel.h"
#include "tvn_paths.h"
#include "tvn_pickers.h"
#include "tvn_test_support.h"

#include <QFile>
#include <QFloat16>  // QCOMPARE of JSON values looks at the qfloat16 overload
#include <QTemporaryDir>
#include <functional>

using namespace std::chrono_literals;
using std::chrono::microseconds;
using tvn::Json;
using tvn::test::host::fake;

namespace {

TvnTeamPtr team(const QString &json) { return TvnTeam::fromJson(Json::parse(json.toStdString())); }
TvnPlaybackFields &playbackOf(TenvaroDesktopPageState &host) { return TvnTestAccess::playback(*host.playback()); }

// Answers each question through `answer` (which may change the host first)
// and keeps what was asked.
class ScriptedDialogs final : public TvnDialogService {
 public:
  std::function<bool()> answer = [] { return false; };
  QList<TvnConfirmRequest> asked;
  QCoro::Task<bool> confirm(TvnConfirmRequest request) override {
    asked << request;
    auto pause = tvn::sleepFor(std::chrono::milliseconds(1));
    co_await pause;
    co_return answer();
  }
};

struct FixedMarkSource final : TvnEightCountMarkSource {
  double seconds = 0;
  double positionForEightCountMark() const override { return seconds; }
};

QStringList eventTypes(TenvaroDesktopPageState &host) {
  QStringList out;
  for (const Json &e : host.peerSync()->fields().stageLinkOutbox) out << tvn::qstr(e["type"]);
  return out;
}

Json lastEvent(TenvaroDesktopPageState &host) { return host.peerSync()->fields().stageLinkOutbox.back(); }

QStringList cutNames(const TvnTeamPtr &t) {
  QStringList out;
  for (const auto &c : t->segments) out << c.name;
  return out;
}

}  // namespace

class CutCommandsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;
  std::shared_ptr<ScriptedDialogs> m_dialogs;

  // A started host whose current team "a" has its main track in the library
  // and three cuts A, B, C; one peer is paired so edits queue events.
  std::unique_ptr<TenvaroDesktopPageState> host(const QString &extra = {}) {
    auto h = std::make_unique<TenvaroDesktopPageState>();
    h->initState();
    tvn::test::host::writeFile(tvn::paths::localLibraryRoot() + "/teams/A/song.mp3", QByteArray(4096, 'x'));
    TvnTestAccess::setServerId(*h->peerSync(), "tvn-me");
    h->peerSync()->noteStageLinkPeerServerId("tvn-peer", "http://10.0.0.7:8000");
    TvnTestAccess::setTeams(
        *h->teams(),
        {team(QStringLiteral(R"({"id":"a","name":"A","track":"teams/A/song.mp3","segments":[)"
                             R"({"name":"A","start":10,"end":20,"syncId":"sa","revision":"r1"},)"
                             R"({"name":"B","start":20,"end":30,"syncId":"sb","revision":"r1"},)"
                             R"({"name":"C","start":30,"end":null,"syncId":"sc","revision":"r1"}]%1})")
                  .arg(extra)),
         team(R"({"id":"b","name":"B","track":"teams/A/song.mp3"})")},
        "a");
    playbackOf(*h).mainDuration = 60s;
    return h;
  }

 private slots:
  void init() {
    m_root = tvn::test::host::isolatedHost();
    m_dialogs = std::make_shared<ScriptedDialogs>();
    TvnDialogService::setInstance(m_dialogs);
    TvnMethodChannels::instance().setHandler(kTvnNativeAudioChannel,
                                             [](const TvnMethodCall &, const TvnMethodResult &r) { r.success({}); });
  }
  void cleanup() {
    TvnDialogService::setInstance(nullptr);
    TvnMethodChannels::instance().setHandler(kTvnNativeAudioChannel, {});
  }

  // Add, rename and retime go the commit road: the record is stamped, the
  // local document written, "team.cut.upsert" queued with the cut, its index
  // and the program the team had before the edit.
  void editsCommitAndQueue() {
    auto h = host();
    auto *cuts = h->cuts();
    QFile::remove(tvn::paths::localConfigFile());
    cuts->addCurrentSegment();
    TvnTeamPtr t = h->teams()->currentTeam();
    QCOMPARE(t->segments.size(), std::size_t(4));
    QVERIFY(t->teamModified.has_value());
    const TvnSegment added = t->segments.back();
    QCOMPARE(added.name, QString());
    QCOMPARE(added.start, std::optional<double>(0.0));
    QVERIFY(!added.end);
    Json e = lastEvent(*h);
    QCOMPARE(e["type"], Json("team.cut.upsert"));
    QCOMPARE(e["payload"]["index"], Json(3));
    QCOMPARE(e["payload"]["programId"], Json("a:main"));
    QCOMPARE(e["payload"]["cut"]["syncId"], Json(added.syncId.toStdString()));
    QTRY_VERIFY(QFile::exists(tvn::paths::localConfigFile()));

    // The same name after trimming changes nothing and queues nothing.
    const auto events = h->peerSync()->fields().stageLinkOutbox.size();
    cuts->setCurrentSegmentName(0, "  A ");
    QCOMPARE(h->peerSync()->fields().stageLinkOutbox.size(), events);
    cuts->setCurrentSegmentName(0, " Intro ");
    t = h->teams()->currentTeam();
    QCOMPARE(t->segments[0].name, QString("Intro"));
    QVERIFY(t->segments[0].revision != "r1");
    QVERIFY(t->segments[0].ancestorRevisions.contains("r1"));
    QCOMPARE(lastEvent(*h)["payload"]["index"], Json(0));

    // An empty end removes the end; again on a cut without an end does nothing.
    cuts->setCurrentSegmentTime(1, "", true);
    QVERIFY(!h->teams()->currentTeam()->segments[1].end);
    const auto afterEnd = h->peerSync()->fields().stageLinkOutbox.size();
    cuts->setCurrentSegmentTime(1, " ", true);
    QCOMPARE(h->peerSync()->fields().stageLinkOutbox.size(), afterEnd);
    cuts->setCurrentSegmentTime(0, "0:15", false);
    QCOMPARE(h->teams()->currentTeam()->segments[0].start, std::optional<double>(15.0));

    // The edit lock: the main track playing refuses, an extra track does not.
    TvnTestAccess::setPlaying(*h->playback(), true, false, false, false);
    cuts->setCurrentSegmentName(0, "Locked");
    cuts->addCurrentSegment();
    QCOMPARE(h->teams()->currentTeam()->segments[0].name, QString("Intro"));
    QCOMPARE(h->teams()->currentTeam()->segments.size(), std::size_t(4));
    TvnTestAccess::setPlaying(*h->playback(), false, true, false, false);
    cuts->setCurrentSegmentName(0, "Open");
    QCOMPARE(h->teams()->currentTeam()->segments[0].name, QString("Open"));
  }

  void retimeNotices_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isEnd");
    QTest::addColumn<QString>("notice");
    QTest::newRow("outside the track") << "1:30" << true << "Die Cut-Zeit liegt außerhalb des Liedes.";
    QTest::newRow("start not before end") << "25" << false << "Der Cut-Start muss vor dem Ende liegen.";
    QTest::newRow("end not after start") << "0:05" << true << "Das Cut-Ende muss nach dem Start liegen.";
    QTest::newRow("format") << "1,5" << false << "Zeit bitte als Min:Sek eingeben, zum Beispiel 1:30.";
    QTest::newRow("empty start") << "" << false << "Zeit bitte als Min:Sek eingeben, zum Beispiel 1:30.";
  }
  void retimeNotices() {
    QFETCH(QString, text);
    QFETCH(bool, isEnd);
    QFETCH(QString, notice);
    auto h = host();
    h->cuts()->setCurrentSegmentTime(0, text, isEnd);
    QCOMPARE(h->log()->noticeText(), notice);
    QCOMPARE(h->teams()->currentTeam()->segments[0].start, std::optional<double>(10.0));
    QCOMPARE(h->teams()->currentTeam()->segments[0].end, std::optional<double>(20.0));
    QVERIFY(eventTypes(*h).isEmpty());
  }

  // A team with two programs: the edit lands in the active program only.
  void twoProgramsChangeOnlyTheActiveOne() {
    auto h = host(R"(,"mainPrograms":[{"id":"p1","name":"Eins","track":"teams/A/song.mp3","segments":[]},)"
                  R"({"id":"p2","name":"Zwei","track":"teams/A/other.mp3","segments":[{"name":"X","start":1,"syncId":"sx"}]}],)"
                  R"("activeProgramId":"p1")");
    const auto before = h->teams()->currentTeam()->resolvedMainPrograms();
    h->cuts()->addCurrentSegment();
    const auto programs = h->teams()->currentTeam()->resolvedMainPrograms();
    QCOMPARE(programs[0].segments.size(), before[0].segments.size() + 1);
    QCOMPARE(programs[1].segments, before[1].segments);
    QCOMPARE(lastEvent(*h)["payload"]["programId"], Json("p1"));
    h->cuts()->markCurrentEightCountOne();
    QCOMPARE(h->teams()->currentTeam()->resolvedMainPrograms()[0].eightCountAnchors.size(), std::size_t(1));
    QVERIFY(h->teams()->currentTeam()->resolvedMainPrograms()[1].eightCountAnchors.empty());
    QCOMPARE(lastEvent(*h)["type"], Json("team.eightCounts"));
    QCOMPARE(lastEvent(*h)["payload"]["programId"], Json("p1"));
    // Stamped, in the program and in the event, so the later set wins on every host.
    const auto stamp = h->teams()->currentTeam()->resolvedMainPrograms()[0].eightCountsChanged;
    QVERIFY(stamp);
    QCOMPARE(lastEvent(*h)["payload"]["changedAt"], Json(stamp->at));
    QCOMPARE(lastEvent(*h)["payload"]["changedBy"], Json(stamp->by.toStdString()));
    // A set of the other program's anchors does not replace this one in the
    // outbox; a later set of the same program's does.
    const QString teamId = h->teams()->currentTeam()->id;
    auto eightCountPrograms = [&] {
      QStringList programs;
      for (const Json &e : h->peerSync()->fields().stageLinkOutbox)
        if (e["type"] == "team.eightCounts") programs << tvn::jsonValueText(e["payload"]["programId"]);
      return programs;
    };
    h->peerSync()->queueStageLinkEvent("team.eightCounts", Json{{"programId", "p2"}, {"anchors", Json::array({2.0})}}, teamId);
    QCOMPARE(eightCountPrograms(), (QStringList{"p1", "p2"}));
    h->cuts()->setCurrentEightCountAnchors({std::chrono::seconds(3)});
    QCOMPARE(eightCountPrograms(), (QStringList{"p2", "p1"}));
  }

  // Delete asks first, only in reorder mode; the cut is found again by its
  // sync id after the dialog.
  void deleteAsksAndFollowsTheCut() {
    auto h = host();
    auto *cuts = h->cuts();
    m_dialogs->answer = [] { return true; };
    tvn::test::waitFor(cuts->deleteCurrentSegment(0));  // reorder mode off: nothing asked
    QVERIFY(m_dialogs->asked.isEmpty());
    cuts->toggleSegmentReorderMode();
    QVERIFY(cuts->segmentReorderMode());

    m_dialogs->answer = [] { return false; };  // "Abbrechen", or dismissed
    tvn::test::waitFor(cuts->deleteCurrentSegment(0));
    QCOMPARE(m_dialogs->asked.size(), 1);
    const TvnConfirmRequest asked = m_dialogs->asked[0];
    QCOMPARE(asked.title, QString("Cut löschen?"));
    QCOMPARE(asked.message, QString("Dieser Cut wird aus der aktuellen Liste entfernt."));
    QCOMPARE(asked.cancelLabel, QString("Abbrechen"));
    QCOMPARE(asked.confirmLabel, QString("Löschen"));
    QVERIFY(asked.destructive);
    QCOMPARE(asked.background, QString("#10131C"));
    QCOMPARE(cutNames(h->teams()->currentTeam()), (QStringList{"A", "B", "C"}));

    // While the dialog is open the list is reordered: the asked-about cut goes.
    m_dialogs->answer = [&] {
      cuts->reorderCurrentSegments(0, 2);  // B, C, A
      return true;
    };
    tvn::test::waitFor(cuts->deleteCurrentSegment(0));
    QCOMPARE(cutNames(h->teams()->currentTeam()), (QStringList{"B", "C"}));
    QCOMPARE(lastEvent(*h)["type"], Json("team.cut.delete"));
    QCOMPARE(lastEvent(*h)["payload"]["cut"]["syncId"], Json("sa"));
    QVERIFY(cuts->segmentReorderMode());

    // Deleted meanwhile by someone else: nothing more happens.
    m_dialogs->answer = [&] {
      tvn::test::waitFor(cuts->applyRemoteSegmentDelete(Json::parse(R"({"teamId":"a","index":0})")));
      return true;
    };
    tvn::test::waitFor(cuts->deleteCurrentSegment(0));
    QCOMPARE(cutNames(h->teams()->currentTeam()), (QStringList{"C"}));
    // One cut and no extra tracks left: the remote delete left reorder mode.
    QVERIFY(!cuts->segmentReorderMode());
    // It can always be switched off, but not on with one cut.
    cuts->toggleSegmentReorderMode();
    QVERIFY(!cuts->segmentReorderMode());
  }

  void deleteLeavesReorderModeByCutsAndExtraTracks() {
    auto h = host(R"(,"extraTracks":[{"id":"x1","name":"X","track":"x.mp3"}])");
    auto *cuts = h->cuts();
    m_dialogs->answer = [] { return true; };
    cuts->toggleSegmentReorderMode();
    tvn::test::waitFor(cuts->deleteCurrentSegment(2));
    QVERIFY(cuts->segmentReorderMode());  // two cuts left
    tvn::test::waitFor(cuts->deleteCurrentSegment(1));
    QVERIFY(!cuts->segmentReorderMode());  // one cut, one extra track
    cuts->toggleSegmentReorderMode();
    QVERIFY(!cuts->segmentReorderMode());
    // Reorders that change nothing.
    const auto events = eventTypes(*h);
    cuts->reorderCurrentSegments(0, 0);
    cuts->reorderCurrentSegments(0, 1);  // one cut
    QCOMPARE(eventTypes(*h), events);
  }

  void capture_data() {
    QTest::addColumn<int>("startMs");
    QTest::addColumn<int>("endMs");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("cutStart");  // -1: no cut
    QTest::addColumn<int>("cutEnd");
    QTest::newRow("same second") << 12200 << 12400 << "finish" << "Start und Ende liegen in derselben Sekunde" << -1 << -1;
    QTest::newRow("one second") << 12400 << 12600 << "finish" << "Cut 4 wurde angelegt" << 12 << 13;
    QTest::newRow("team switched") << 12400 << 15600 << "switch" << "Cut konnte nicht gespeichert werden" << -1 << -1;
    QTest::newRow("track ended") << 40400 << 0 << "end" << "Cut 4 wurde angelegt" << 40 << 60;
    QTest::newRow("global pause") << 5000 << 9000 << "pause" << "Cut 4 wurde angelegt" << 5 << 9;
  }
  void capture() {
    QFETCH(int, startMs);
    QFETCH(int, endMs);
    QFETCH(QString, how);
    QFETCH(QString, notice);
    QFETCH(int, cutStart);
    QFETCH(int, cutEnd);
    auto h = host();
    auto *main = fake(h->playback()->mainPlayer());
    playbackOf(*h).mainPosition = std::chrono::milliseconds(startMs);
    QVERIFY(h->cuts()->canStartCutCapture());
    tvn::test::waitFor(h->cuts()->startCutCapture());
    QVERIFY(h->playback()->cutCaptureRunning());
    QVERIFY(h->playback()->fields().mainPlaying);
    QCOMPARE(h->playback()->fields().cutCaptureTeamId, std::optional<QString>("a"));
    main->report(std::chrono::milliseconds(endMs));
    if (how == "finish") {
      tvn::test::waitFor(h->cuts()->finishCutCapture(std::nullopt, false));
      QVERIFY(h->playback()->fields().mainPlaying);  // the remote's finish keeps the music on
    } else if (how == "switch") {
      TvnTestAccess::setTeams(*h->teams(), h->teams()->teams(), "b");
      tvn::test::waitFor(h->cuts()->finishCutCapture());
      QVERIFY(!h->playback()->fields().mainPlaying);
    } else if (how == "end") {
      main->finish();
    } else if (how == "pause") {
      tvn::test::waitFor(h->flows()->pausePlayback(false));
      QVERIFY(!h->playback()->fields().mainPlaying);
      QCOMPARE(h->playback()->fields().mainPosition, std::chrono::microseconds(9s));  // not rewound
    }
    QTRY_VERIFY(!h->playback()->cutCaptureRunning());
    QTRY_COMPARE(h->log()->noticeText(), notice);
    const TvnTeamPtr a = h->teams()->teamById(QString("a"));
    if (cutStart < 0) {
      QCOMPARE(a->segments.size(), std::size_t(3));
      return;
    }
    QCOMPARE(a->segments.size(), std::size_t(4));
    QCOMPARE(a->segments.back().start, std::optional<double>(cutStart));
    QCOMPARE(a->segments.back().end, std::optional<double>(cutEnd));
    QCOMPARE(lastEvent(*h)["type"], Json("team.cut.upsert"));
    QCOMPARE(lastEvent(*h)["payload"]["index"], Json(3));
  }

  // One cut plays from its start and stops on the first report at its end.
  void playCut_data() {
    QTest::addColumn<QString>("cut");
    QTest::addColumn<int>("lengthMs");
    QTest::addColumn<double>("expectedEnd");  // -1: none
    QTest::newRow("end past the track") << R"({"name":"X","start":50,"end":75,"syncId":"sx"})" << 60000 << 60.0;
    QTest::newRow("no end, length loaded") << R"({"name":"X","start":50,"syncId":"sx"})" << 60000 << 60.0;
    QTest::newRow("no end, no length") << R"({"name":"X","start":50,"syncId":"sx"})" << 0 << -1.0;
    QTest::newRow("inside") << R"({"name":"X","start":12.3456,"end":20,"syncId":"sx"})" << 60000 << 20.0;
  }
  void playCut() {
    QFETCH(QString, cut);
    QFETCH(int, lengthMs);
    QFETCH(double, expectedEnd);
    auto h = host();
    TvnTestAccess::setTeams(*h->teams(),
                            {team(QStringLiteral(R"({"id":"a","name":"A","track":"teams/A/song.mp3","volMain":40,"segments":[%1]})").arg(cut))},
                            "a");
    playbackOf(*h).volMain = 40;
    auto *main = fake(h->playback()->mainPlayer());
    playbackOf(*h).mainDuration = std::chrono::milliseconds(lengthMs);
    tvn::test::waitFor(h->cuts()->playCut(0));
    const auto &p = h->playback()->fields();
    QCOMPARE(p.activeCutIndex, std::optional<int>(0));
    QVERIFY(p.mainPlaying);
    QCOMPARE(main->volume, 0.4);
    const double start = p.activeCutStart.value_or(-1);
    QVERIFY(main->ops.contains(QString("seek %1").arg(qint64(std::llround(start * 1000)) * 1000)));
    if (expectedEnd < 0) {
      QVERIFY(!p.activeCutEnd);
      main->report(std::chrono::milliseconds(59000));
      QVERIFY(p.activeCutIndex.has_value());  // plays on to the track's end
      return;
    }
    QCOMPARE(p.activeCutEnd.value_or(-1), expectedEnd);
    main->report(microseconds(qint64(expectedEnd * 1e6) - 1000));
    QVERIFY(p.activeCutIndex.has_value());
    const int pausesBefore = int(main->ops.count("pause"));
    main->report(microseconds(qint64(expectedEnd * 1e6)));
    QTRY_VERIFY(!p.activeCutIndex);
    QVERIFY(!p.mainPlaying);
    QCOMPARE(p.mainPosition, microseconds(0));
    QCOMPARE(main->ops.last(), QString("seek 0"));
    main->report(microseconds(qint64(expectedEnd * 1e6) + 20000));  // a late report
    QCOMPARE(int(main->ops.count("pause")), pausesBefore + 1);  // one finish
  }

  void playCutRefusals() {
    auto h = host();
    // Start at or past the track length, and an end not after the start.
    TvnTestAccess::setTeams(*h->teams(),
                            {team(R"({"id":"a","name":"A","track":"teams/A/song.mp3","segments":[)"
                                  R"({"name":"X","start":60,"syncId":"s1"},{"name":"Y","start":30,"end":30,"syncId":"s2"}]})")},
                            "a");
    playbackOf(*h).mainDuration = 60s;
    tvn::test::waitFor(h->cuts()->playCut(0));
    QCOMPARE(h->log()->noticeText(), QString("Der Cut-Start liegt außerhalb des Liedes."));
    tvn::test::waitFor(h->cuts()->playCut(1));
    QCOMPARE(h->log()->noticeText(), QString("Das Cut-Ende muss nach dem Start liegen."));
    QVERIFY(!h->playback()->fields().activeCutIndex);
    QVERIFY(!fake(h->playback()->mainPlayer())->ops.contains("play"));
    // Source busy: an armed extra track.
    playbackOf(*h).activeExtraTrackId = QString("x");
    tvn::test::waitFor(h->cuts()->playCut(1));
    QVERIFY(!fake(h->playback()->mainPlayer())->ops.contains("play"));
  }

  // The active cut follows its sync id through edits of the list; deleted,
  // it is cleared and the music plays on.
  void activeCutFollowsEdits() {
    auto h = host();
    tvn::test::waitFor(h->cuts()->playCut(1));  // B
    const auto &p = h->playback()->fields();
    QCOMPARE(p.activeCutIndex, std::optional<int>(1));
    tvn::test::waitFor(h->cuts()->applyRemoteSegmentUpdate(Json::parse(R"({"teamId":"a","index":1,"name":"B2"})")));
    QCOMPARE(p.activeCutIndex, std::optional<int>(1));
    TvnTestAccess::setPlaying(*h->playback(), false, false, false, false);  // remote moves are refused while playing
    playbackOf(*h).activeCutIndex = 1;
    tvn::test::waitFor(h->cuts()->applyRemoteSegmentReorder(Json::parse(R"({"teamId":"a","oldIndex":0,"newIndex":2})")));
    QCOMPARE(p.activeCutIndex, std::optional<int>(0));  // B moved to the front
    h->cuts()->reorderCurrentSegments(0, 1);
    QCOMPARE(p.activeCutIndex, std::optional<int>(1));
    TvnTestAccess::setPlaying(*h->playback(), true, false, false, false);
    tvn::test::waitFor(h->cuts()->applyRemoteSegmentUpdate(Json::parse(R"({"teamId":"a","index":1,"start":0})")));
    QCOMPARE(p.activeCutIndex, std::optional<int>(1));
    // A state document takes the cut away (a peer or the loopback poll).
    const TvnTeamPtr a = h->teams()->currentTeam();
    TvnSegments rest = a->segments;
    rest.erase(rest.begin() + 1);
    TvnTestAccess::setTeams(*h->teams(), {a->copyWith({.segments = rest})}, "a");
    QVERIFY(!p.activeCutIndex);
    QVERIFY(!p.activeCutStart && !p.activeCutEnd);
    QVERIFY(p.mainPlaying);
  }

  void eightCountOne_data() {
    QTest::addColumn<int>("afterMs");  // position relative to the last "1"
    QTest::addColumn<QList<int>>("anchorsMs");
    QTest::addColumn<QString>("notice");
    QTest::newRow("0.5 s after moves it") << 500 << QList<int>{4000, 10500} << "";
    QTest::newRow("0.5 s before: notice") << -500 << QList<int>{4000, 10000} << "Zum Setzen hinter die letzte 1 springen";
    QTest::newRow("3 s after appends") << 3000 << QList<int>{4000, 10000, 13000} << "";
    QTest::newRow("1.2 s after appends") << 1200 << QList<int>{4000, 10000, 11200} << "";
  }
  void eightCountOne() {
    QFETCH(int, afterMs);
    QFETCH(QList<int>, anchorsMs);
    QFETCH(QString, notice);
    auto h = host(R"(,"eightCountAnchors":[4.0,10.0])");
    playbackOf(*h).mainPosition = std::chrono::milliseconds(10000 + afterMs);
    h->cuts()->markCurrentEightCountOne();
    QList<int> got;
    for (auto a : h->teams()->currentTeam()->eightCountAnchors) got << int(a.count() / 1000);
    QCOMPARE(got, anchorsMs);
    QCOMPARE(h->log()->noticeText(), notice);
    if (notice.isEmpty()) {
      QCOMPARE(lastEvent(*h)["type"], Json("team.eightCounts"));
      QCOMPARE(lastEvent(*h)["payload"]["anchors"].size(), std::size_t(anchorsMs.size()));
    }
  }

  void eightCountSourcesAndEdges() {
    auto h = host(R"(,"eightCountAnchors":[4.0])");
    auto *cuts = h->cuts();
    // A registered timeline says where the "1" lands; past the end it is held at the length.
    FixedMarkSource source;
    source.seconds = 75;
    cuts->setEightCountMarkSource(&source);
    cuts->markCurrentEightCountOne();
    QCOMPARE(h->teams()->currentTeam()->eightCountAnchors.back(), microseconds(60s));
    cuts->setEightCountMarkSource(nullptr);
    playbackOf(*h).mainPosition = 61s;  // the player's report again, held at the length too
    cuts->markCurrentEightCountOne();
    QCOMPARE(h->teams()->currentTeam()->eightCountAnchors.size(), std::size_t(2));
    cuts->undoCurrentEightCountOne();
    QCOMPARE(h->teams()->currentTeam()->eightCountAnchors.size(), std::size_t(1));
    cuts->clearCurrentEightCounts();
    QVERIFY(h->teams()->currentTeam()->eightCountAnchors.empty());
    const auto events = eventTypes(*h);
    cuts->undoCurrentEightCountOne();
    cuts->clearCurrentEightCounts();
    playbackOf(*h).mainDuration = 0s;
    cuts->markCurrentEightCountOne();
    QCOMPARE(eventTypes(*h), events);
    QVERIFY(h->teams()->currentTeam()->eightCountAnchors.empty());
  }
};

QObject *makeCutCommandsTest() { return new CutCommandsTest; }
#include "tst_cut_commands.moc"
