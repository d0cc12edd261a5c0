// Team library: the season archive index.

#include "tvn_season_archive.h"
#include "tvn_test_support.h"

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
    QCOMPARE(full.createdAt, QDateTime(QDate(2026, 3, 1), QTime(10, 15)));
    QCOMPARE(full.extraTrackCount, 3);
    QCOMPARE(full.cutCount, 12);

    const auto odd = TvnSeasonArchive::fromJson(
        tvn::Json::parse(R"({"createdAt":"gestern","extraTrackCount":-4,"cutCount":1e300,"label":null})"));
    QVERIFY(!odd.id && !odd.teamId && !odd.filePath);
    QCOMPARE(odd.label, QStringLiteral("Archiv"));
    QCOMPARE(odd.createdAt.toMSecsSinceEpoch(), 0);
    QCOMPARE(odd.extraTrackCount, 0);
    QCOMPARE(odd.cutCount, std::numeric_limits<int>::max());
    QCOMPARE(TvnSeasonArchive::fromJson(tvn::Json::array()).label, QStringLiteral("Archiv"));
  }
};

QObject *newTeamPackagesTest();

TVN_TEST_MAIN(new LibraryTest, newTeamPackagesTest())
#include "tst_library.moc"
