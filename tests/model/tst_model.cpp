// Cut and team records: their JSON, sync identities, merge rules and programs.

#include "tvn_numbers.h"
#include "tvn_segment.h"
#include "tvn_team.h"
#include "tvn_test_support.h"

using tvn::Json;
using namespace std::chrono_literals;

// The merge table below keeps this enum in a test column, and addColumn, newRow and QFETCH
// identify a column's type through Qt's metatype system.
Q_DECLARE_METATYPE(TvnCutMergeDecision)

namespace {
// Builds one side of a merge. The sync id is the same for all cuts made here, so two of them stand
// for one cut as two hosts hold it, and the revision, ancestors and time carry its history. Times
// are in seconds; leaving the argument out gives a cut without a modification time.
TvnSegment cut(const QString &name, std::optional<double> start, std::optional<double> end, const QString &revision,
               QStringList ancestors = {}, std::optional<double> modifiedAt = std::nullopt,
               const QString &modifiedBy = {}) {
  TvnSegment c;
  c.name = name;
  c.start = start;
  c.end = end;
  c.syncId = QStringLiteral("cut-x");
  c.revision = revision;
  c.ancestorRevisions = ancestors;
  c.modifiedAt = modifiedAt;
  c.modifiedBy = modifiedBy;
  return c;
}

// The answer expected once local and incoming trade places: taking the incoming cut becomes
// keeping the local one, and the other way round. The decisions unchanged, sameValues and conflict
// name no side, so they pass through as they are.
TvnCutMergeDecision mirrored(TvnCutMergeDecision d) {
  if (d == TvnCutMergeDecision::useIncoming) return TvnCutMergeDecision::keepLocal;
  if (d == TvnCutMergeDecision::keepLocal) return TvnCutMergeDecision::useIncoming;
  return d;
}

// Goes through fromJson, so defaults, trimming and the choice of the active program have already
// been applied to the team a test receives.
TvnTeamPtr team(const char *json) { return TvnTeam::fromJson(Json::parse(json)); }
}  // namespace

// Qt Test runs each private slot as a test, except init, which runs before every test and data
// row, and the slots ending in _data, which fill the rows for the slot of the same name. Rename
// such a pair together, or QFETCH finds no column.
class ModelTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  // --- cuts -----------------------------------------------------------------

  void stableHashIsFnv1a() {
    // Empty input leaves the 32-bit start value untouched. For "a", byte 97 is XORed in first and
    // the result is then multiplied by 16777619 modulo 2^32, giving 3826002220; multiplying first
    // would give another value. Generated sync ids are built from these hashes, so a change here
    // would give old cuts new identities.
    QCOMPARE(tvn::cuts::stableSyncHash(QString()), 2166136261u);
    QCOMPARE(tvn::cuts::stableSyncHash(QStringLiteral("a")), 3826002220u);
    QCOMPARE(tvn::cuts::stableSyncHash(QStringLiteral("Ämazing")), 1352585366u);  // UTF-8 bytes
  }

  void legacyCutGetsStableIdentity() {
    // A start stored as text with a decimal comma reads as 0.5, while a null end stays unset.
    const TvnSegment read = TvnSegment::fromJson(Json::parse(R"({"start":"0,5","end":null})"));
    QCOMPARE(*read.start, 0.5);
    QVERIFY(!read.end);
    // The two cuts are equal and still need separate ids, so the hash input is the team id and the
    // position in the list. The legacy revision does not depend on either: it is computed from the
    // cut alone.
    const TvnSegments normalized = tvn::cuts::normalizeCutSyncData("team1", {read, read});
    QCOMPARE(normalized[0].syncId, QStringLiteral("cut-z072qd"));  // hash of "team1:0"
    QCOMPARE(normalized[1].syncId, QStringLiteral("cut-yq7h1e"));  // hash of "team1:1"
    QCOMPARE(normalized[0].revision, QStringLiteral("legacy-1jjya7y"));
    // A cut that already has an id and revision keeps them.
    const TvnSegments again = tvn::cuts::normalizeCutSyncData("team2", normalized);
    // Hashing again would use "team2:0" and change the id. Keeping the stored one lets a cut stay
    // the same cut when it is normalized under another team or position.
    QCOMPARE(again[0].syncId, normalized[0].syncId);
    QCOMPARE(again[0].revision, normalized[0].revision);
  }

  void cutJsonForm() {
    TvnSegment c;
    c.name = QStringLiteral("Intro");
    c.syncId = QStringLiteral("cut-x");
    // A missing start is written as 0 but a missing end as null, and the empty revision,
    // ancestors, time and author are left out.
    QCOMPARE(tvn::jsonToString(c.toJson()), QStringLiteral(R"({"name":"Intro","start":0,"end":null,"syncId":"cut-x"})"));
    // The missing start is hashed as the integer 0 before a write and as 0.0 after it.
    const QString before = tvn::cuts::legacyCutRevision(c);
    // The round trip turns the unset start into a set 0.0, so one cut has two legacy revisions,
    // depending on whether it is hashed before or after it was stored. Comparing revisions taken
    // at different stages would report a change that nobody made.
    const TvnSegment back = TvnSegment::fromJson(c.toJson());
    QCOMPARE(*back.start, 0.0);
    QCOMPARE(before, QStringLiteral("legacy-mxqo8r"));
    QCOMPARE(tvn::cuts::legacyCutRevision(back), QStringLiteral("legacy-79mkfl"));

    // With all fields set, whole doubles keep their decimal point, as in 12.0, and reading the
    // text back must give an equal cut.
    TvnSegment full = cut("A", 12.0, 20.5, "h-1", {"x"}, 100.25, "h");
    QCOMPARE(tvn::jsonToString(full.toJson()),
             QStringLiteral(R"({"name":"A","start":12.0,"end":20.5,"syncId":"cut-x","revision":"h-1",)"
                            R"("ancestorRevisions":["x"],"modifiedAt":100.25,"modifiedBy":"h"})"));
    QCOMPARE(TvnSegment::fromJson(full.toJson()), full);

    // Unusable values are dropped one by one: the empty ancestor goes while "a" stays, and the
    // texts "x" and "NaN" leave start and end unset instead of turning into 0 or a NaN.
    const TvnSegment odd = TvnSegment::fromJson(Json::parse(R"({"ancestorRevisions":["","a"],"start":"x","end":"NaN"})"));
    QCOMPARE(odd.ancestorRevisions, QStringList{"a"});
    QVERIFY(!odd.start && !odd.end);
    QVERIFY(!cut("A", 1.0, 2.0, "r").toJson().contains("ancestorRevisions"));  // empty lists are not written
  }

  void localEditsStampTheCut() {
    const TvnSegment c = cut("A", 1.0, 2.0, "r1", {"r0", "r1", "r0"});
    // The time goes in as microseconds and serves twice: in base 36 it ends the new revision,
    // after the author, and as seconds it becomes modifiedAt. The empty host name gives the author
    // "local". The old revision r1 joins the ancestors, which is how a later merge sees that this
    // cut descends from it.
    const TvnSegment changed = tvn::cuts::markCutChanged(c, tvn::cuts::cutAuthor(QString()), 1'700'000'000'123'456);
    QCOMPARE(changed.revision, QStringLiteral("local-") + tvn::toBase36(1'700'000'000'123'456));
    QCOMPARE(changed.ancestorRevisions, (QStringList{"r0", "r1"}));  // no repeats
    QCOMPARE(*changed.modifiedAt, 1700000000.123);
    QCOMPARE(changed.modifiedBy, QStringLiteral("local"));
    QCOMPARE(changed.name, c.name);
    QCOMPARE(changed.syncId, c.syncId);

    // The last two numbers appear in base 36: 36 is "10" and 35 is "z". The first of them ends the
    // revision as well, so id and revision share it.
    const TvnSegment fresh = tvn::cuts::newSyncedCut(0.0, std::nullopt, "tvn-abc", 36, 35);
    QCOMPARE(fresh.syncId, QStringLiteral("cut-10-z"));
    QCOMPARE(fresh.revision, QStringLiteral("tvn-abc-10"));
    QCOMPARE(fresh.modifiedBy, QStringLiteral("tvn-abc"));
    QVERIFY(fresh.name.isEmpty() && !fresh.end && *fresh.start == 0.0);
  }

  // Each row is decided local-vs-incoming and incoming-vs-local.
  void mergeDecisionTable_data() {
    QTest::addColumn<TvnSegment>("local");
    QTest::addColumn<TvnSegment>("incoming");
    QTest::addColumn<TvnCutMergeDecision>("decision");
    using D = TvnCutMergeDecision;
    // Equal revisions settle the matter before any value is compared, so different names and times
    // still count as unchanged.
    QTest::newRow("same revision, other values") << cut("A", 1.0, 2.0, "r1") << cut("B", 5.0, 9.0, "r1") << D::unchanged;
    // The incoming ancestors contain the local revision r1, so the incoming cut was made with
    // knowledge of the local one and may replace it without a conflict. The next row is the same
    // rule seen from the other side.
    QTest::newRow("incoming descends") << cut("A", 1.0, 2.0, "r1") << cut("B", 1.0, 2.0, "r2", {"r0", "r1"}) << D::useIncoming;
    QTest::newRow("local descends") << cut("A", 1.0, 2.0, "r2", {"r1"}) << cut("B", 3.0, 4.0, "r1") << D::keepLocal;
    QTest::newRow("names differ") << cut("A", 1.0, 2.0, "r1") << cut("B", 1.0, 2.0, "r2") << D::conflict;
    // From here on neither side lists the other's revision, so the values decide. Equal values are
    // no conflict even though the revisions differ.
    QTest::newRow("same values") << cut("A", 1.0, 2.0, "r1") << cut("A", 1.0, 2.0, "r2") << D::sameValues;
    // Two unset ends count as equal, while an unset end against 10.0 is a real difference and not
    // a wildcard.
    QTest::newRow("both without end") << cut("A", 1.0, {}, "r1") << cut("A", 1.0, {}, "r2") << D::sameValues;
    QTest::newRow("end against none") << cut("A", 1.0, 10.0, "r1") << cut("A", 1.0, {}, "r2") << D::conflict;
    QTest::newRow("other start") << cut("A", 1.0, 2.0, "r1") << cut("A", 1.5, 2.0, "r2") << D::conflict;
  }
  void mergeDecisionTable() {
    QFETCH(TvnSegment, local);
    QFETCH(TvnSegment, incoming);
    QFETCH(TvnCutMergeDecision, decision);
    QCOMPARE(decideTvnCutMerge(local, incoming), decision);
    // Both hosts run the decision with the sides swapped. If the two answers did not mirror each
    // other, each host could keep its own cut and they would not converge.
    QCOMPARE(decideTvnCutMerge(incoming, local), mirrored(decision));
  }

  void freshness_data() {
    QTest::addColumn<TvnSegment>("a");
    QTest::addColumn<TvnSegment>("b");
    QTest::addColumn<int>("sign");
    // The times are 2 ms apart, which is enough for the time to decide; the revision texts alone
    // would favour r2.
    QTest::newRow("later time wins") << cut("A", 1.0, 2.0, "r1", {}, 100.002) << cut("A", 1.0, 2.0, "r2", {}, 100.0) << 1;
    // The cut without a time loses although its revision "z" sorts after "a", so the text has no
    // say when just one side has a time.
    QTest::newRow("missing time loses") << cut("A", 1.0, 2.0, "z", {}, {}) << cut("A", 1.0, 2.0, "a", {}, 5.0) << -1;
    // Half a millisecond counts as the same time. The revisions then decide, and r1 sorts before
    // r2, so the cut with the slightly later time loses.
    QTest::newRow("within a millisecond: text decides")
        << cut("A", 1.0, 2.0, "r1", {}, 100.0005) << cut("A", 1.0, 2.0, "r2", {}, 100.0) << -1;
    QTest::newRow("no times: text decides") << cut("A", 1.0, 2.0, "b") << cut("A", 1.0, 2.0, "a") << 1;
  }
  void freshness() {
    QFETCH(TvnSegment, a);
    QFETCH(TvnSegment, b);
    QFETCH(int, sign);
    // A result of 0 is mapped to -1 here. A tie would give -1 in both directions and fail one of
    // the two checks, so the order must pick a winner for each pair.
    QCOMPARE(compareTvnCutFreshness(a, b) > 0 ? 1 : -1, sign);
    QCOMPARE(compareTvnCutFreshness(b, a) > 0 ? 1 : -1, -sign);
  }

  void conflictResolvesTheSameOnEveryHost() {
    const TvnSegment local = cut("Intro", 1.0, 8.0, "hostA-1", {"legacy-1", "resolved-old"}, 200.0, "hostA");
    const TvnSegment incoming = cut("Intro!", 1.0, 9.0, "resolved-xyz", {"legacy-1", "hostB-0"}, 200.5, "hostB");
    // Each host calls this with its own cut first. The result, revision included, may depend on
    // the two cuts but not on their order, or the hosts would create a new conflict while
    // resolving this one.
    const TvnSegment here = resolveTvnCutConflict(local, incoming);
    const TvnSegment there = resolveTvnCutConflict(incoming, local);
    QCOMPARE(here, there);
    QCOMPARE(here.name, QStringLiteral("Intro!"));  // the fresher one
    QCOMPARE(here.modifiedBy, QStringLiteral("hostB"));
    QCOMPARE(*here.modifiedAt, 200.5);
    QVERIFY(here.revision.startsWith("resolved-"));
    QVERIFY(here.ancestorRevisions.contains("hostA-1"));
    // A side's own revision joins the ancestors, as hostA-1 does, unless it is itself a
    // "resolved-" one. An older resolved revision that already was an ancestor stays, as
    // resolved-old shows, and legacy-1, known to both sides, appears once.
    QVERIFY(!here.ancestorRevisions.contains("resolved-xyz"));
    QCOMPARE(here.ancestorRevisions, (QStringList{"hostA-1", "hostB-0", "legacy-1", "resolved-old"}));  // sorted
    // Two hosts that resolved the same pair see each other's result as unchanged.
    QCOMPARE(decideTvnCutMerge(here, there), TvnCutMergeDecision::unchanged);
  }

  void cutMarkersRoundToWholeSeconds() {
    using tvn::cuts::roundCutMarkerToNearestSecond;
    // Half a second rounds up and anything below it rounds down, judged on the full microseconds.
    // Going through milliseconds first would turn 12.499999 s into 12.500 s and give 13.
    QCOMPARE(roundCutMarkerToNearestSecond(12'499'999us), 12s);
    QCOMPARE(roundCutMarkerToNearestSecond(12'500'000us), 13s);
    QCOMPARE(roundCutMarkerToNearestSecond(499'900us), 0s);
    QCOMPARE(roundCutMarkerToNearestSecond(12'499'999us + 1us), 13s);
  }

  // --- teams ----------------------------------------------------------------

  void legacyTeamGetsItsMainProgram() {
    const auto t = team(R"({"id":"t1","name":"Sparks","track":"Sparks/song.mp3",
        "segments":[{"name":"Intro","start":0,"end":12.5}],"eightCountAnchors":[1.0,5.0]})");
    // The program is worked out when asked for and not stored in the team: mainPrograms stays
    // empty until the team is written or copied with a change.
    QVERIFY(t->mainPrograms.empty());
    QCOMPARE(t->resolvedActiveProgramId(), QStringLiteral("t1:main"));
    const auto programs = t->resolvedMainPrograms();
    QCOMPARE(programs.size(), std::size_t(1));
    QCOMPARE(programs[0].name, QStringLiteral("Hauptlied"));
    QCOMPARE(programs[0].track, QStringLiteral("Sparks/song.mp3"));
    // The cut's id is hashed from the team id "t1", not from the program id "t1:main", so it
    // matches what normalizeCutSyncData gives for the team's own list.
    QCOMPARE(programs[0].segments[0].syncId, QStringLiteral("cut-") + tvn::toBase36(tvn::cuts::stableSyncHash("t1:0")));

    const Json written = t->toJson();
    QCOMPARE(tvn::qstr(written["mainPrograms"][0]["id"]), QStringLiteral("t1:main"));
    QCOMPARE(tvn::qstr(written["activeProgramId"]), QStringLiteral("t1:main"));
    const auto back = TvnTeam::fromJson(written);
    QCOMPARE(back->mainPrograms.size(), std::size_t(1));
    // Writing makes the implied program explicit. Reading that text and writing it again must
    // change nothing, or each save would look like an edit.
    QCOMPARE(tvn::jsonToString(back->toJson()), tvn::jsonToString(written));
    QCOMPARE(TvnTeam::fromJson(Json::object())->legacyMainProgramId(), QStringLiteral(":main"));
  }

  void teamJsonKeyOrderAndOmissions() {
    const auto t = team(R"({"id":"t1","volMain":80,"seasonEpoch":0})");
    // The whole text is compared, so key order and defaults are part of the contract. The integer
    // epoch 0 comes back as 0.0, and the unset teamModified and seasonLabel are left out.
    QCOMPARE(tvn::jsonToString(t->toJson()),
             QStringLiteral(R"({"id":"t1","name":"Unbenannt","category":"","club":"","musicSetup":"compact",)"
                            R"("track":"","extraTracks":[],"cmTrack":"","pauseResetMode":false,"volMain":80,)"
                            R"("volCm":100,"seasonEpoch":0.0,"segments":[],"eightCountAnchors":[],)"
                            R"("mainPrograms":[{"id":"t1:main","name":"Hauptlied","track":"","segments":[],)"
                            R"("eightCountAnchors":[]}],"activeProgramId":"t1:main"})"));
    const auto stamped = team(R"({"id":"t1","teamModified":12.0,"seasonLabel":"2026"})");
    const Json j = stamped->toJson();
    QCOMPARE(tvn::jsonToString(j["teamModified"]), QStringLiteral("12.0"));
    QCOMPARE(tvn::qstr(j["seasonLabel"]), QStringLiteral("2026"));
  }

  void programsWinOverTeamLevelKeys() {
    const auto t = team(R"({"id":"t1","track":"old.mp3","segments":[{"name":"old"}],"eightCountAnchors":[9.0],
        "activeProgramId":"nope",
        "mainPrograms":[{"id":"  ","name":"blank id"},{"id":" p1 ","name":" Kür ","track":"p1.mp3",
          "segments":[{"name":"one"}],"eightCountAnchors":[2.0]},
          {"id":"p2","track":"p2.mp3"},{"id":"p3","track":"p3.mp3"}]})");
    // Four programs come in and two remain. The one with a blank id is dropped before the limit of
    // two applies, otherwise p2 would be lost; p3 is over the limit.
    QCOMPARE(t->mainPrograms.size(), std::size_t(2));
    QCOMPARE(t->mainPrograms[0].id, QStringLiteral("p1"));
    QCOMPARE(t->mainPrograms[0].name, QStringLiteral("Kür"));
    QCOMPARE(t->mainPrograms[1].id, QStringLiteral("p2"));
    QCOMPARE(t->activeProgramId, QStringLiteral("p1"));  // unknown active id falls back to the first
    // The team's own track, segments and anchors mirror the active program, so old.mp3, the cut
    // "old" and the anchor at 9 s are replaced.
    QCOMPARE(t->track, QStringLiteral("p1.mp3"));
    QCOMPARE(t->segments[0].name, QStringLiteral("one"));
    QCOMPARE(t->eightCountAnchors, TvnAnchors{2s});
  }

  void valueReaders_data() {
    QTest::addColumn<QString>("volMain");
    QTest::addColumn<int>("expected");
    // Values are limited to 0..100 and 100 is also the default, so a result of 100 can mean
    // either. The rows for -3 and 42.5 show the lower limit and the rounding; text counts when it
    // holds a whole number, so "70" is read and "70.5" falls back.
    QTest::newRow("150") << "150" << 100;
    QTest::newRow("-3") << "-3" << 0;
    QTest::newRow("42.5") << "42.5" << 43;
    QTest::newRow("text 70") << R"("70")" << 70;
    QTest::newRow("text 70.5") << R"("70.5")" << 100;
    QTest::newRow("bool") << "true" << 100;
    QTest::newRow("huge") << "1e300" << 100;
    QTest::newRow("null") << "null" << 100;
  }
  void valueReaders() {
    QFETCH(QString, volMain);
    QFETCH(int, expected);
    // The column text is pasted into the JSON unquoted, which is why text values carry their own
    // quotes in the table.
    QCOMPARE(team(qPrintable(QStringLiteral(R"({"volMain":%1})").arg(volMain)))->volMain, expected);
  }

  void tolerantFields() {
    QCOMPARE(team(R"({"musicSetup":"  EXTENDED "})")->musicSetup, QStringLiteral("extended"));
    QCOMPARE(team(R"({"musicSetup":"ext"})")->musicSetup, QStringLiteral("compact"));
    // Only a JSON true switches this on; the text "true" does not.
    QCOMPARE(team(R"({"pauseResetMode":"true"})")->pauseResetMode, false);
    QCOMPARE(team(R"({"pauseResetMode":true})")->pauseResetMode, true);
    QCOMPARE(*team(R"({"_ts":12.5})")->teamModified, 12.5);
    // An unreadable teamModified leaves the time unset, and the number under "modified" does not
    // stand in for it, unlike "_ts" above.
    QVERIFY(!team(R"({"teamModified":"soon","modified":5})")->teamModified);
    QCOMPARE(team(R"({"seasonEpoch":" 300 "})")->seasonEpoch, 300.0);
    QCOMPARE(team(R"({"id":12,"name":null})")->id, QStringLiteral("12"));
    QCOMPARE(team(R"({"id":12,"name":null})")->name, QStringLiteral("Unbenannt"));
  }

  void copyWithKeepsAnchorsOnlyForTheSameTrack() {
    const auto t = team(R"({"id":"t1","track":"a.mp3","eightCountAnchors":[1.0,5.0]})");
    const auto same = t->copyWith({.track = QStringLiteral("a.mp3")});
    // Anchors are positions within one track. They survive when the same track is set again and
    // are dropped for another one, where they would mark the wrong places.
    QCOMPARE(same->eightCountAnchors.size(), std::size_t(2));
    const auto other = t->copyWith({.track = QStringLiteral("b.mp3")});
    QVERIFY(other->eightCountAnchors.empty());
    QCOMPARE(other->mainPrograms.size(), std::size_t(1));  // the implicit program is now stored
    QCOMPARE(other->mainPrograms[0].track, QStringLiteral("b.mp3"));
    QVERIFY(other->mainPrograms[0].eightCountAnchors.empty());
    const auto cleared = t->copyWith({.clearTrack = true});
    QVERIFY(cleared->track.isEmpty() && cleared->eightCountAnchors.empty());
    // The track is set first and then cleared, so the flag is tested on a team that has something
    // to clear.
    QCOMPARE(t->copyWith({.cmTrack = QStringLiteral("Countmaster/x.mp3")})->copyWith({.clearCmTrack = true})->cmTrack,
             QString());
  }

  void programSwitchingKeepsEditsAndIdentity() {
    const auto t = team(R"({"id":"t1","activeProgramId":"p1","mainPrograms":[
        {"id":"p1","name":"Kür","track":"p1.mp3"},{"id":"p2","name":"Show","track":"p2.mp3"}]})");
    // The pointers are compared, not the contents: a call that changes nothing returns the very
    // same team, so a caller can tell cheaply that there is nothing to save.
    QCOMPARE(t->withActiveProgram("p1").get(), t.get());       // already active
    QCOMPARE(t->withActiveProgram("unknown").get(), t.get());  // no such program
    QCOMPARE(t->withMainPrograms({}).get(), t.get());

    TvnSegment edit;
    edit.name = QStringLiteral("edited on p1");
    // The edit is made on the team while p1 is active. Switching to p2 must keep it with p1 before
    // p2's values are loaded, or it would be gone on the way back.
    const auto edited = t->copyWith({.segments = TvnSegments{edit}});
    const auto onP2 = edited->withActiveProgram("p2");
    QVERIFY(onP2.get() != edited.get());
    QCOMPARE(onP2->track, QStringLiteral("p2.mp3"));
    QVERIFY(onP2->segments.empty());
    const auto backOnP1 = onP2->withActiveProgram("p1");
    QCOMPARE(backOnP1->segments.size(), std::size_t(1));
    QCOMPARE(backOnP1->segments[0].name, QStringLiteral("edited on p1"));

    // The new program goes in front, so the limit of two keeps p9 and p1 and drops p2. The active
    // program is found again by its id; falling back to the first would select p9.
    const auto swapped = t->withMainPrograms(
        {TvnMainProgram{"p9", "Neu", "n.mp3", {}, {}}, t->mainPrograms[0], t->mainPrograms[1]});
    QCOMPARE(swapped->mainPrograms.size(), std::size_t(2));
    QCOMPARE(swapped->activeProgramId, QStringLiteral("p1"));  // the active program stays active
    QCOMPARE(swapped->track, QStringLiteral("p1.mp3"));
  }
};

// The test class is declared in a source file, so its moc output has to be included below the
// class.
TVN_TEST_MAIN(new ModelTest)
#include "tst_model.moc"
