// The teams this device keeps: which, the copy written for player mode, its
// fingerprint and the comparisons that decide the transfer offers.

#include "remote_standalone.h"
#include "remote_test_support.h"
#include "tvn_team_lists.h"
#include "tvn_test_support.h"

#include <QSettings>
#include <QTest>

using tvn::Json;
using namespace tvn::test::remote;

namespace {

// Runs TvnRemoteStandalone over an in-memory preference store, with small team documents turned
// into TvnTeam records. The main path stores a selection of team ids, saves a snapshot of the
// host's teams, then reads the copy back and asks whether the host has moved on since. The static
// helpers for fingerprint, copy document, upload test and marker are checked on their own with
// literal input. Stored selection and document are written straight under the class's preference
// keys, so blank, broken and missing values can be tried as well.
Json teamJson(const char *id, const char *name = "T") {
  return {{"id", id}, {"name", name}, {"track", "songs/a.mp3"}, {"segments", {{{"name", "Intro"}, {"start", 0}, {"end", 4}}}}};
}

// Takes the document by value, so the caller's base stays as it was for the next row. The update
// replaces whole top-level values: a changed "segments" swaps the entire list, and a key the base
// lacks is added.
Json edited(Json json, const Json &changes) {
  json.update(changes);
  return json;
}

// Keeps the given order, which the tests rely on when they index into the result.
std::vector<TvnTeamPtr> records(std::initializer_list<Json> teams) {
  std::vector<TvnTeamPtr> out;
  for (const Json &team : teams) out.push_back(TvnTeam::fromJson(team));
  return out;
}

// Every volume differs from the others, so a value landing under the wrong key shows up. The two
// server markers are not set here; a test that needs them fills them in itself.
TvnRemoteCopySource sourceOf(std::vector<TvnTeamPtr> teams, std::optional<QString> currentId) {
  TvnRemoteCopySource source;
  source.teams = std::move(teams);
  source.currentId = std::move(currentId);
  source.volMain = 80;
  source.volCm = 60;
  source.cmRepeat = QStringLiteral("3");
  source.specialVolume = 40;
  source.hostName = QStringLiteral("Halle 2");
  return source;
}

// The store is shared with the object under test, so a test can plant or remove raw values behind
// its back. Clock and timers are manual, so no real time passes.
struct Device {
  std::shared_ptr<TvnMemoryPreferenceStore> preferences = std::make_shared<TvnMemoryPreferenceStore>();
  std::unique_ptr<TvnRemoteStandalone> standalone;
  Device() {
    TvnRemoteDevice device;
    device.preferences = preferences;
    device.clock = std::make_shared<TvnManualClock>(0);
    device.makeTimer = [] { return std::make_unique<ManualTimers::Timer>(); };
    standalone = std::make_unique<TvnRemoteStandalone>(device);
  }
  // Stores the ids untouched, blanks and padding included, so the trimming is left to the code
  // under test.
  void select(const QStringList &ids) { preferences->setStringList(TvnRemoteStandalone::kSelectionKey, ids); }
  // Empty both when nothing is stored and when the stored text does not parse.
  std::optional<Json> copy() const {
    const auto text = preferences->getString(TvnRemoteStandalone::kLocalStateKey);
    return text ? tvn::parseJson(*text) : std::nullopt;
  }
  // Runs the task to its end, so the copy can be read on the next line.
  void save(TvnRemoteCopySource source) { tvn::runToEnd(standalone->saveRemoteTeamsLocalSnapshot(std::move(source))); }
};

}  // namespace

// Qt Test feeds each slot from the slot of the same name ending in _data, so the two must be
// renamed together.
class RemoteStandaloneTest : public QObject {
  Q_OBJECT

 private slots:
  // Order-free; changed by what a team is, not by its volumes or stamp.
  void fingerprint_data() {
    QTest::addColumn<Json>("changed");
    QTest::addColumn<bool>("differs");
    Json base = teamJson("b");
    QTest::newRow("volMain") << edited(base, {{"volMain", 20}}) << false;
    QTest::newRow("volCm") << edited(base, {{"volCm", 20}}) << false;
    // Only the cut's name changes, from Intro to Outro, with the same times: the name alone
    // counts.
    QTest::newRow("cuts") << edited(base, {{"segments", {{{"name", "Outro"}, {"start", 0}, {"end", 4}}}}}) << true;
    QTest::newRow("track") << edited(base, {{"track", "songs/b.mp3"}}) << true;
    QTest::newRow("teamModified") << edited(base, {{"teamModified", 12.5}}) << true;
  }
  void fingerprint() {
    QFETCH(Json, changed);
    QFETCH(bool, differs);
    const QString before = TvnRemoteStandalone::teamsFingerprint(records({teamJson("a"), teamJson("b")}));
    QCOMPARE(TvnRemoteStandalone::teamsFingerprint(records({teamJson("b"), teamJson("a")})), before);
    // The changed team takes b's place and a stays the same, so a different result can only come
    // from the row's edit.
    QCOMPARE(TvnRemoteStandalone::teamsFingerprint(records({teamJson("a"), changed})) != before, differs);
  }

  // The copy: twelve keys in their order, markers only once known, the
  // current team only when it is kept.
  void copyDocument() {
    auto teams = records({teamJson("a"), teamJson("b"), teamJson("c")});
    TvnRemoteCopySource source = sourceOf(teams, QStringLiteral("c"));
    source.lastServerTs = 12.5;
    source.lastTeamsTs = 10.0;
    // Team c is current but not among the two kept, so currentId falls back to the first kept
    // team, a.
    const Json doc = TvnRemoteStandalone::copyDocument(source, {teams[0], teams[1]});
    QStringList keys;
    for (auto it = doc.begin(); it != doc.end(); ++it) keys << QString::fromStdString(it.key());
    QCOMPARE(keys, QStringList({"teams", "currentId", "volMain", "volCm", "cmRepeat", "volTabata", "volSally", "hostName",
                                "lastModified", "server_ts", "teamsModified", "teams_ts"}));
    QCOMPARE(tvn::jsonToString(doc.at("currentId")), QStringLiteral("\"a\""));
    QCOMPARE(tvn::jsonToString(doc.at("volSally")), QStringLiteral("40"));
    // Compared as text, so the marker must stay a floating-point number: 10 would not match 10.0.
    QCOMPARE(tvn::jsonToString(doc.at("teams_ts")), QStringLiteral("10.0"));
    QCOMPARE(tvn::jsonToString(doc.at("teams").at(1)), tvn::jsonToString(teams[1]->toJson()));

    // Zero stands for a marker not yet known. That drops the last four of the twelve keys,
    // lastModified to teams_ts, and leaves eight.
    source.lastServerTs = 0;
    source.lastTeamsTs = 0;
    source.currentId = QStringLiteral("b");
    const Json bare = TvnRemoteStandalone::copyDocument(source, {teams[0], teams[1]});
    QCOMPARE(bare.size(), std::size_t(8));
    QCOMPARE(tvn::jsonToString(bare.at("currentId")), QStringLiteral("\"b\""));
  }

  // What is written, and what the change test answers, by the stored selection.
  void copyAndChangeTestBySelection_data() {
    QTest::addColumn<std::optional<QStringList>>("selection");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("changed");
    // No stored selection is not the same as an empty one: neither writes a copy, but only this
    // one reports a change.
    QTest::newRow("never chosen") << std::optional<QStringList>() << false << true;
    // Both entries trim to nothing, leaving an empty selection: no team is kept, so none can be
    // out of date.
    QTest::newRow("blank entries") << std::optional<QStringList>(QStringList{" ", ""}) << false << false;
    // An id was chosen but matches no host team, so there is nothing to write, yet the answer is
    // still changed.
    QTest::newRow("vanished ids") << std::optional<QStringList>(QStringList{"x"}) << false << true;
    QTest::newRow("kept teams") << std::optional<QStringList>(QStringList{" b ", "a"}) << true << false;
  }
  void copyAndChangeTestBySelection() {
    QFETCH(std::optional<QStringList>, selection);
    QFETCH(bool, written);
    QFETCH(bool, changed);
    Device d;
    if (selection) d.select(*selection);
    const auto teams = records({teamJson("a"), teamJson("b"), teamJson("c")});
    d.save(sourceOf(teams, QStringLiteral("b")));
    QCOMPARE(d.copy().has_value(), written);
    QCOMPARE(d.standalone->serverTeamsChangedForStandalone(teams), changed);
    if (!written) return;
    QCOMPARE(d.copy()->at("teams").size(), std::size_t(2));
    QCOMPARE(tvn::jsonToString(d.copy()->at("currentId")), QStringLiteral("\"b\""));
    // A kept team changed on the host: the copy is out of date.
    const auto edited = records({teamJson("a"), teamJson("b", "Neu"), teamJson("c")});
    QVERIFY(d.standalone->serverTeamsChangedForStandalone(edited));
    // Without a fingerprint the copy proves nothing.
    d.preferences->remove(TvnRemoteStandalone::kFingerprintKey);
    // The same teams answered false before the key was removed, so the missing fingerprint alone
    // turns the answer.
    QVERIFY(d.standalone->serverTeamsChangedForStandalone(teams));
  }

  // The upload test: a stored team the host does not have as it is.
  void localDiffersFromServer_data() {
    QTest::addColumn<Json>("stored");
    QTest::addColumn<bool>("differs");
    // The round trip through TvnTeam gives the stored entry the form a host record has, so each
    // row differs only by its edit.
    const Json a = TvnTeam::fromJson(teamJson("a"))->toJson();
    // The volume and _ts are ignored, and the host's extra team b does not count as a difference.
    QTest::newRow("all match, host has more") << Json{{"teams", {edited(a, {{"volMain", 5}, {"_ts", 1}})}}} << false;
    // The first entry matches, so the blank id alone makes the difference.
    QTest::newRow("blank id") << Json{{"teams", {a, edited(a, {{"id", "  "}})}}} << true;
    QTest::newRow("unknown id") << Json{{"teams", {edited(a, {{"id", "z"}})}}} << true;
    QTest::newRow("other value") << Json{{"teams", {edited(a, {{"name", "X"}})}}} << true;
    QTest::newRow("no list") << Json{{"teams", 3}} << false;
    // The number is skipped and the team after it is still compared, and matches.
    QTest::newRow("entries not objects") << Json{{"teams", {1, a}}} << false;
  }
  void localDiffersFromServer() {
    QFETCH(Json, stored);
    QFETCH(bool, differs);
    const auto host = records({teamJson("a"), teamJson("b")});
    QCOMPARE(TvnRemoteStandalone::localStandaloneDiffersFromServer(stored, host), differs);
  }

  void stateMarker_data() {
    QTest::addColumn<Json>("doc");
    QTest::addColumn<double>("marker");
    QTest::newRow("teams_ts first") << Json{{"server_ts", 1}, {"teams_ts", 3.5}} << 3.5;
    QTest::newRow("text number") << Json{{"teamsModified", "4"}} << 4.0;
    QTest::newRow("null skipped") << Json{{"teams_ts", nullptr}, {"server_ts", 12.5}} << 12.5;
    // The first marker that is not null decides, even when it cannot be read: the result is 0, not
    // the 12.5 behind it.
    QTest::newRow("unreadable first") << Json{{"teams_ts", "abc"}, {"server_ts", 12.5}} << 0.0;
    QTest::newRow("player mode") << Json{{"teams", Json::array()}} << 0.0;
  }
  void stateMarker() {
    QFETCH(Json, doc);
    QFETCH(double, marker);
    QCOMPARE(TvnRemoteStandalone::remoteStateMarker(doc), marker);
  }

  void storedCopyLoadsOnlyWithTeams_data() {
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<bool>("loads");
    QTest::newRow("absent") << std::optional<QString>() << false;
    QTest::newRow("spaces") << std::optional<QString>("   ") << false;
    QTest::newRow("broken") << std::optional<QString>("{\"teams\":[") << false;
    QTest::newRow("no object") << std::optional<QString>("[1]") << false;
    QTest::newRow("empty teams") << std::optional<QString>("{\"teams\":[]}") << false;
    // One usable id is enough here: " a " is trimmed to a, while the empty and the missing id add
    // nothing to the set.
    QTest::newRow("teams") << std::optional<QString>("{\"teams\":[{\"id\":\" a \"},{\"id\":\"\"},{}]}") << true;
  }
  void storedCopyLoadsOnlyWithTeams() {
    QFETCH(std::optional<QString>, stored);
    QFETCH(bool, loads);
    Device d;
    if (stored) d.preferences->setString(TvnRemoteStandalone::kLocalStateKey, *stored);
    const auto doc = d.standalone->loadRemoteStandaloneState();
    QCOMPARE(doc.has_value(), loads);
    // Also covers the absent document, which must give an empty set.
    QCOMPARE(TvnRemoteStandalone::teamIdsFromStandaloneState(doc), loads ? QSet<QString>{"a"} : QSet<QString>{});
  }

  // The selection as a real store keeps it: trimmed, blanks dropped.
  void selectionThroughTheIniStore() {
    // Declared first so that it is destroyed last, after the stores that use its folder.
    QTemporaryDir dir;
    auto store = std::make_shared<TvnSettingsPreferenceStore>(dir.filePath("Tenvaro.ini"));
    store->setStringList(TvnRemoteStandalone::kSelectionKey, {" a ", "b", ""});
    RemoteRig rig(std::make_shared<TvnSettingsPreferenceStore>(dir.filePath("Tenvaro.ini")));
    QCOMPARE(rig.standalone().storedSelection(), std::optional<QSet<QString>>(QSet<QString>{"a", "b"}));
  }

  // No selection means no filter, while an empty set keeps nothing. The result follows the order
  // of the team list, since a QSet has none: c and a come back as a, c.
  void teamsForDeviceSelection() {
    const auto teams = records({teamJson("a"), teamJson("b"), teamJson("c")});
    QCOMPARE(tvnTeamsForDeviceSelection(teams, std::nullopt).size(), std::size_t(3));
    QCOMPARE(tvnTeamsForDeviceSelection(teams, QSet<QString>{}).size(), std::size_t(0));
    const auto kept = tvnTeamsForDeviceSelection(teams, QSet<QString>{"c", "a"});
    QCOMPARE(kept.size(), std::size_t(2));
    QCOMPARE(kept[0]->id, QStringLiteral("a"));
    QCOMPARE(kept[1]->id, QStringLiteral("c"));
  }
};

// The object has no parent, so freeing it is up to the caller.
QObject *makeRemoteStandaloneTest() { return new RemoteStandaloneTest; }

#include "tst_remote_standalone.moc"
