// Team library: the season archive index and the team dialogs.

#include <QFloat16>  // QCOMPARE of JSON values looks at the qfloat16 overload

#include "host_test_access.h"
#include "host_test_support.h"
#include "tvn_clock.h"
#include "tvn_preferences.h"
#include "tvn_season_archive.h"
#include "tvn_test_support.h"

// Checks how the team library reads its season archive index, parses counts, names seasons and
// decides whether a team has season content. The plain cases hand parsed JSON to static functions.
// The index case drives a whole page state instead: text goes into the preference store,
// loadSettings() reads it, and the saved text is compared with what went in. The clock and the
// preference store are shared by the whole process, so a case that installs a clock has to take it
// out again. The factory functions declared below the class supply the other test objects, which
// run in the same program through TVN_TEST_MAIN.
class LibraryTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  void archiveEntryReadsToleratingOddValues() {
    const auto full = TvnSeasonArchive::fromJson(tvn::Json::parse(
        R"({"id":"a1","teamId":"t1","teamName":"Sparks","label":"Saison 2025","createdAt":"2026-03-01T10:15:00.000",
            "filePath":"/x/a1.zip","mainTrackName":"song.mp3","extraTrackCount":3,"cutCount":"12"})"));
    QCOMPARE(*full.id, QStringLiteral("a1"));
    QCOMPARE(full.label, QStringLiteral("Saison 2025"));
    // The stored text has no zone and is read as local time, which is also what this QDateTime
    // constructor builds.
    QCOMPARE(full.createdAt, QDateTime(QDate(2026, 3, 1), QTime(10, 15)));
    QCOMPARE(full.extraTrackCount, 3);
    QCOMPARE(full.cutCount, 12);

    // Four unusable values at once: a word where a date belongs, a count below zero, a count far
    // beyond int, and a null label. The entry is still returned, with 0 for the negative count and
    // the largest int for 1e300.
    const auto odd = TvnSeasonArchive::fromJson(
        tvn::Json::parse(R"({"createdAt":"gestern","extraTrackCount":-4,"cutCount":1e300,"label":null})"));
    QVERIFY(!odd.id && !odd.teamId && !odd.filePath);
    QCOMPARE(odd.label, QStringLiteral("Archiv"));
    QCOMPARE(odd.createdAt.toMSecsSinceEpoch(), 0);
    QCOMPARE(odd.extraTrackCount, 0);
    QCOMPARE(odd.cutCount, std::numeric_limits<int>::max());
    QCOMPARE(TvnSeasonArchive::fromJson(tvn::Json::array()).label, QStringLiteral("Archiv"));
  }

  void nonNegativeCounts_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("count");
    // Halves round up here, so 2.5 gives 3, while -2.5 ends at 0 because negative results are
    // raised to zero. Text counts only when it is a whole number: "7" gives 7, but "7.0" gives 0.
    QTest::newRow("2.5") << "2.5" << 3;
    QTest::newRow("-2.5") << "-2.5" << 0;
    QTest::newRow("text 7") << "\"7\"" << 7;
    QTest::newRow("text 7.0") << "\"7.0\"" << 0;
    QTest::newRow("text -4") << "\"-4\"" << 0;
    QTest::newRow("true") << "true" << 0;
    QTest::newRow("null") << "null" << 0;
    QTest::newRow("empty text") << "\"\"" << 0;
  }
  void nonNegativeCounts() {
    QFETCH(QString, json);
    QFETCH(int, count);
    QCOMPARE(tvn::library::readNonNegativeInt(tvn::Json::parse(json.toStdString())), count);
  }

  void seasonLabelsFollowTheFirstOfJuly() {
    auto labels = [](int y, int m, int d) {
      // The manual clock takes microseconds, hence the factor 1000. Noon in local time keeps the
      // calendar day clear of midnight.
      TvnClock::setInstance(std::make_shared<TvnManualClock>(QDateTime(QDate(y, m, d), QTime(12, 0)).toMSecsSinceEpoch() * 1000));
      return TvnTeamLibrary::suggestedSeasonLabel() + " | " + TvnTeamLibrary::suggestedPreviousSeasonLabel();
    };
    QCOMPARE(labels(2025, 6, 30), QStringLiteral("Saison 2024/2025 | Saison 2023/2024"));
    QCOMPARE(labels(2025, 7, 1), QStringLiteral("Saison 2025/2026 | Saison 2024/2025"));
    QCOMPARE(labels(2026, 1, 1), QStringLiteral("Saison 2025/2026 | Saison 2024/2025"));
    // The manual clock is process-wide and would otherwise still show January 2026 to the tests
    // that follow.
    TvnClock::setInstance(nullptr);
  }

  // The index as stored: odd values read leniently, bad JSON logged, and an
  // entry this host wrote (microseconds in its time) written back byte for byte.
  void seasonIndexLoadsAndSaves() {
    auto root = tvn::test::host::isolatedHost();
    TenvaroDesktopPageState host;
    auto load = [&host](const char *stored) {
      TvnPreferenceStore::instance().setString("tvn_season_archives", QString::fromUtf8(stored));
      host.teams()->loadSettings();
      return host.teams()->seasonArchives();
    };
    // An empty text and an object in place of the list both count as no archives and must not add
    // a log line; only unparsable text does.
    const int logBefore = host.log()->logLines().size();
    QVERIFY(load("").empty());
    QVERIFY(load("{}").empty());
    QCOMPARE(host.log()->logLines().size(), logBefore);
    // The bare 1 is skipped and the object kept, so one bad element does not cost the rest of the
    // list.
    const auto odd = load(R"([1, {"id":"a"}])");
    QCOMPARE(odd.size(), std::size_t(1));
    QCOMPARE(*odd[0].id, QStringLiteral("a"));
    QCOMPARE(odd[0].label, QStringLiteral("Archiv"));
    QVERIFY(load("[nope").empty());
    QVERIFY(host.log()->logLines().last().contains("Saisonarchiv-Index konnte nicht gelesen werden: "));

    const char *stored =
        R"([{"id":"t1_lzq8x1k2a","teamId":"t1","teamName":"Sparks","label":"Saison 2024/2025","createdAt":"2026-03-01T10:15:00.123456","filePath":"/x/a.zip","mainTrackName":"Hauptlied","extraTrackCount":2,"cutCount":5},)"
        R"({"id":"t1_old","teamId":"t1","teamName":"Sparks","label":"","createdAt":"gestern","filePath":"/x/b.zip","mainTrackName":"","extraTrackCount":0,"cutCount":0},)"
        R"({"id":"t2_x","teamId":"t2","teamName":"B","label":"L","createdAt":"2026-03-01T10:15:00.124","filePath":"/x/c.zip","mainTrackName":"","extraTrackCount":0,"cutCount":0}])";
    load(stored);
    host.teams()->saveSeasonArchiveIndex();
    // The dateless entry is written with the epoch; the others exactly as they were.
    const QString saved = *TvnPreferenceStore::instance().getString("tvn_season_archives");
    const auto savedList = tvn::Json::parse(saved.toStdString());
    // Comparing dumped text rather than values also catches a changed key order or a shortened
    // fraction of a second.
    QCOMPARE(QString::fromStdString(savedList[0].dump()), QString::fromStdString(tvn::Json::parse(stored)[0].dump()));
    QCOMPARE(QString::fromStdString(savedList[2].dump()), QString::fromStdString(tvn::Json::parse(stored)[2].dump()));
    // A label stored as empty stays empty; the "Archiv" fallback seen above is for an entry
    // without a label.
    QCOMPARE(savedList[1]["label"], tvn::Json(""));
    const auto forT1 = host.teams()->seasonArchivesForTeam("t1");
    QCOMPARE(forT1.size(), std::size_t(2));
    QCOMPARE(*forT1[0].id, QStringLiteral("t1_lzq8x1k2a"));  // newest first, the dateless one last
    QCOMPARE(host.teams()->seasonArchiveCountFor("t2"), 1);
    QVERIFY(host.teams()->seasonArchivesForTeam("nobody").empty());
  }

  void seasonContent() {
    auto team = [](const char *json) { return TvnTeam::fromJson(tvn::Json::parse(json)); };
    // A countmaster track alone is not season content. A cut, a main track or an extra track is,
    // and the last row shows that the extra track counts even with an empty path.
    QVERIFY(!TvnTeamLibrary::teamHasSeasonContent(team(R"({"id":"a","cmTrack":"Countmaster/x.mp3"})")));
    QVERIFY(TvnTeamLibrary::teamHasSeasonContent(team(R"({"id":"a","segments":[{"name":"A","start":1.0,"end":2.0}]})")));
    QVERIFY(TvnTeamLibrary::teamHasSeasonContent(team(R"({"id":"a","track":"a.mp3"})")));
    QVERIFY(TvnTeamLibrary::teamHasSeasonContent(team(R"({"id":"a","extraTracks":[{"id":"e","name":"E","track":""}]})")));
  }
};

QObject *makeTeamDialogsTest();
QObject *makeSettingsViewsTest();
QObject *makeTeamTransferTest();
QObject *newTeamPackagesTest();
QObject *newTeamListTest();
QObject *newSeasonsTest();
QObject *newSeasonDialogsTest();

QObject *makeLibraryPanelTest();
TVN_TEST_MAIN(new LibraryTest, newTeamPackagesTest(), makeTeamDialogsTest(), newTeamListTest(), makeSettingsViewsTest(), makeLibraryPanelTest(), makeTeamTransferTest(),
              newSeasonsTest(), newSeasonDialogsTest())
#include "tst_library.moc"
