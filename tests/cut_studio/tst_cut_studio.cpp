// Cut studio logic: the eight-count grid (anchors, estimate, marks, lookup) and
// the typed cut times.

#include "cut_time_input.h"
#include "eight_count_grid.h"
#include "tvn_json.h"
#include "tvn_test_support.h"

#include <chrono>
#include <optional>
#include <vector>

using namespace std::chrono_literals;
using std::chrono::microseconds;
using Anchors = std::vector<microseconds>;
using Marks = std::vector<TvnEightCountMarker>;
using OptionalTime = std::optional<microseconds>;
using OptionalPosition = std::optional<TvnEightCountPosition>;
using OptionalSeconds = std::optional<qint64>;
using OptionalDouble = std::optional<double>;

namespace {

// The routine most cases share: four anchors 4 s apart in a 60 s song whose
// music starts at 1 s.
const Anchors kRoutine{10s, 14s, 18s, 22s};

// The marks of one eight of `length` from `start`, counts `from`..`to` only.
Marks eight(microseconds start, microseconds length, int number, bool extrapolated, int from = 1, int to = 8) {
  // Multiplying by k - 1 before dividing by 8 truncates to whole microseconds only once. With a
  // length of 4500 ms, count 4 lies 3 * 4500 / 8 = 1687.5 ms after the start. The fields go in the
  // order position, eight number, count, extrapolated.
  Marks marks;
  for (int k = from; k <= to; ++k) marks.push_back({start + length * (k - 1) / 8, number, k, extrapolated});
  return marks;
}

// Keeps the order of its arguments and sorts nothing, so callers must pass the eights in time
// order: the marks are compared as ordered lists.
Marks joined(std::initializer_list<Marks> eights) {
  Marks all;
  for (const Marks &e : eights) all.insert(all.end(), e.begin(), e.end());
  return all;
}

// Readable lists, so a failing comparison names the first differing mark.
QStringList describe(const Marks &marks) {
  QStringList out;
  for (const TvnEightCountMarker &m : marks)
    out << QStringLiteral("%1 us: eight %2 count %3%4")
               .arg(m.position.count())
               .arg(m.blockNumber)
               .arg(m.count)
               .arg(m.extrapolated ? QStringLiteral(" (extrapolated)") : QString());
  return out;
}

// An empty optional becomes "none", which lets lookup rows state "no eight here" as plain text
// next to real positions.
QString describe(const OptionalPosition &position) {
  return position ? QStringLiteral("eight %1 count %2").arg(position->blockNumber).arg(position->count)
                  : QStringLiteral("none");
}

// Seconds are printed with three decimals, so two results that differ by less than a millisecond
// can compare equal. The issue appears as its enum number; a failure message has to be read
// against the enum's order.
QString describe(const CutTimeInputValidation &v) {
  return QStringLiteral("valid=%1 seconds=%2 issue=%3")
      .arg(v.isValid)
      .arg(v.seconds ? QString::number(*v.seconds, 'f', 3) : QStringLiteral("none"))
      .arg(v.issue ? QString::number(int(*v.issue)) : QStringLiteral("none"));
}

// Both helpers fill the aggregate by position: valid flag, seconds, issue. A valid result carries
// seconds and no issue, an invalid one the reverse.
CutTimeInputValidation validTime(double seconds) { return {true, seconds, std::nullopt}; }
CutTimeInputValidation invalid(CutTimeInputIssue issue) { return {false, std::nullopt, issue}; }

}  // namespace

// Qt Test pairs a slot such as buildMarks with buildMarks_data: the latter declares columns and
// rows, the former runs once per row and fetches columns by name. A column name must therefore
// match the variable name in QFETCH, and the type must match too. Because Q_OBJECT stands in a
// .cpp file, the generated .moc has to be included at the end.
class CutStudioTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this before every test function, and again before each data row, so the setting
  // is renewed for each of them.
  void init() { tvn::test::failOnQmlWarnings(); }

  // ---- Eight-count anchors in JSON ----

  void readAnchors_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QList<qint64>>("milliseconds");
    // 1.2345 s is 1234.5 ms and 1.2346 s is 1234.6 ms; both round to 1235 and become one anchor.
    // The quoted "2.0" must not be converted, or 2000 would appear.
    QTest::newRow("texts skipped, rounded, merged, negatives dropped")
        << QByteArray(R"([1.2345, "2.0", 1.2346, -0.5, 3])") << QList<qint64>{1235, 3000};
    // 10.0004 s rounds to 10000 ms and then equals the plain 10, so repeats have to be judged
    // after rounding.
    QTest::newRow("sorted, repeats dropped") << QByteArray("[22, 10, 14, 10.0004, 14.0]") << QList<qint64>{10000, 14000, 22000};
    // Neither 1000 for true nor 4000 for the nested [4] may turn up: a boolean does not count as 1
    // and inner arrays are not flattened.
    QTest::newRow("booleans and other values are not numbers")
        << QByteArray(R"([true, null, {"a":1}, [4], 2])") << QList<qint64>{2000};
    // 0.0005 s is half a millisecond and gives 1. Its negative twin must vanish entirely and not
    // come back as an anchor at 0.
    QTest::newRow("half a millisecond rounds away from zero") << QByteArray("[0.0005, -0.0005]") << QList<qint64>{1};
    // 1e16 s would be 1e22 microseconds, far above the roughly 9.2e18 a signed 64-bit count holds.
    // Such entries are skipped singly; the 5 after them is still read.
    QTest::newRow("too large to hold in microseconds") << QByteArray("[1e300, 1e16, 5]") << QList<qint64>{5000};
    // Valid JSON that is not an array yields an empty list, even if it contains numbers.
    QTest::newRow("an object") << QByteArray(R"({"0": 1})") << QList<qint64>{};
    QTest::newRow("a number") << QByteArray("12") << QList<qint64>{};
    QTest::newRow("null") << QByteArray("null") << QList<qint64>{};
  }
  void readAnchors() {
    QFETCH(QByteArray, json);
    QFETCH(QList<qint64>, milliseconds);
    QList<qint64> read;
    for (const microseconds anchor : readEightCountAnchors(tvn::Json::parse(json.toStdString()))) {
      // Checked before the division below, which would otherwise cut off a remainder and hide an
      // anchor that is not on a whole millisecond.
      QCOMPARE(anchor.count() % 1000, 0);
      read << anchor.count() / 1000;
    }
    QCOMPARE(read, milliseconds);
  }

  void writeAnchorsKeepsOrderAndWholeMilliseconds() {
    // Deliberately unsorted, and the last value is 1 us short of 501 ms. Writing cuts it to 0.5 s
    // instead of rounding up, and leaves the order alone; sorting happens on reading, as the
    // comparison after it shows.
    const Anchors anchors{12s, 1235ms, 500999us};
    const tvn::Json written = writeEightCountAnchors(anchors);
    QCOMPARE(tvn::jsonToString(written), QStringLiteral("[12.0,1.235,0.5]"));
    QCOMPARE(readEightCountAnchors(written), (Anchors{500ms, 1235ms, 12s}));
    QCOMPARE(tvn::jsonToString(writeEightCountAnchors({})), QStringLiteral("[]"));
  }

  // ---- Length of one eight ----

  void estimatedEightLength_data() {
    QTest::addColumn<Anchors>("anchors");
    QTest::addColumn<OptionalTime>("expected");
    QTest::newRow("even intervals") << kRoutine << OptionalTime(4s);
    // The intervals are 4 s and 6 s. With an even number of them the median is the mean of the
    // middle two, here 5 s.
    QTest::newRow("two intervals: their mean") << Anchors{0s, 4s, 10s} << OptionalTime(5s);
    // Intervals of 1 us and 2 us have a mean of 1.5 us, which becomes 2 us; plain integer division
    // would give 1.
    QTest::newRow("mean half rounds away from zero") << Anchors{0us, 1us, 3us} << OptionalTime(2us);
    // Intervals 50, 4, 6, 1 s: the median of the last three is 4 s; with the
    // first one it would be 5 s.
    QTest::newRow("only the last three intervals") << Anchors{0s, 50s, 54s, 60s, 61s} << OptionalTime(4s);
    QTest::newRow("one interval") << Anchors{3s, 7500ms} << OptionalTime(4500ms);
    QTest::newRow("single anchor") << Anchors{10s} << OptionalTime();
    QTest::newRow("no anchors") << Anchors{} << OptionalTime();
    // Without a positive length the result is empty, not zero, so a caller has one condition to
    // test.
    QTest::newRow("repeat gives no positive length") << Anchors{5s, 5s} << OptionalTime();
    // The interval is taken as second minus first, -5 s. The estimate does not sort its input:
    // sorted, these anchors would give 5 s.
    QTest::newRow("descending gives no positive length") << Anchors{10s, 5s} << OptionalTime();
  }
  void estimatedEightLength() {
    QFETCH(Anchors, anchors);
    QFETCH(OptionalTime, expected);
    QCOMPARE(tvnEstimatedEightCountDuration(anchors), expected);
  }

  // ---- Grid marks ----

  void buildMarks_data() {
    QTest::addColumn<Anchors>("anchors");
    QTest::addColumn<OptionalTime>("audioStart");
    QTest::addColumn<microseconds>("song");
    QTest::addColumn<microseconds>("visibleStart");
    QTest::addColumn<microseconds>("visibleEnd");
    QTest::addColumn<Marks>("expected");

    // Lead-in: a 9 s gap is two eights of 4.5 s from the audio start; eight 8
    // shows only its "1", the rest lies past the visible end.
    QTest::newRow("routine") << kRoutine << OptionalTime(1s) << microseconds(60s) << microseconds(0s)
                             << microseconds(30s)
                             << joined({eight(1s, 4500ms, 1, true), eight(5500ms, 4500ms, 2, true),
                                        eight(10s, 4s, 3, false), eight(14s, 4s, 4, false), eight(18s, 4s, 5, false),
                                        eight(22s, 4s, 6, true), eight(26s, 4s, 7, true), eight(30s, 4s, 8, true, 1, 1)});
    // ceil(10 / 4) = 3 lead-in eights of 4 s from -2 s; counts before 0 are dropped.
    QTest::newRow("routine without audio start")
        << kRoutine << OptionalTime() << microseconds(60s) << microseconds(0s) << microseconds(30s)
        << joined({eight(-2s, 4s, 1, true, 5, 8), eight(2s, 4s, 2, true), eight(6s, 4s, 3, true),
                   eight(10s, 4s, 4, false), eight(14s, 4s, 5, false), eight(18s, 4s, 6, false),
                   eight(22s, 4s, 7, true), eight(26s, 4s, 8, true), eight(30s, 4s, 9, true, 1, 1)});
    // Counts are 0.5 s apart, so count 5 of the eight from -2 s falls exactly on 0 and is kept.
    // Count 3 of eight 2 falls on the visible end at 3 s and is kept as well.
    QTest::newRow("negative visible start keeps nothing before 0")
        << kRoutine << OptionalTime() << microseconds(60s) << microseconds(-5s) << microseconds(3s)
        << joined({eight(-2s, 4s, 1, true, 5, 8), eight(2s, 4s, 2, true, 1, 3)});
    // Count 7 of eight 3 lies at 13 s, just before the range; count 8 at 13.5 s is the first
    // inside. The numbers stay those of the whole song, whatever part is visible.
    QTest::newRow("routine zoomed in between anchors")
        << kRoutine << OptionalTime(1s) << microseconds(60s) << microseconds(13300ms) << microseconds(15s)
        << joined({eight(10s, 4s, 3, false, 8, 8), eight(14s, 4s, 4, false, 1, 3)});
    // The eight at 38 s starts 16 s, or four eights, after the last anchor, which is eight 6;
    // hence number 10. Its count 5 sits on the visible start at 40 s, which is inclusive too.
    QTest::newRow("routine zoomed in past the last anchor")
        << kRoutine << OptionalTime(1s) << microseconds(60s) << microseconds(40s) << microseconds(42s)
        << joined({eight(38s, 4s, 10, true, 5, 8), eight(42s, 4s, 11, true, 1, 1)});
    // The song's end limits the range to 60 s and is itself included: counts 4 and 5 lie at 59.5 s
    // and 60 s.
    QTest::newRow("visible range beyond the song")
        << kRoutine << OptionalTime(1s) << microseconds(60s) << microseconds(59500ms) << microseconds(90s)
        << eight(58s, 4s, 15, true, 4, 5);
    // The estimate is 5 s, so counts after the last anchor are 0.625 s apart: 15 s and 15.625 s
    // fit, 16.25 s does not. An anchor at 0 leaves no room for a lead-in, so numbering starts
    // there.
    QTest::newRow("first anchor at 0, mean estimate")
        << Anchors{0s, 4s, 10s} << OptionalTime() << microseconds(60s) << microseconds(10s) << microseconds(16s)
        << joined({eight(10s, 5s, 3, true), eight(15s, 5s, 4, true, 1, 2)});
    // 1.5 s is under half an eight: no lead-in, the first anchor starts eight 1.
    QTest::newRow("audio start just before the first anchor")
        << Anchors{10s, 14s, 18s} << OptionalTime(8500ms) << microseconds(60s) << microseconds(0s)
        << microseconds(20s)
        << joined({eight(10s, 4s, 1, false), eight(14s, 4s, 2, false), eight(18s, 4s, 3, true, 1, 5)});
    // The lead-in is laid out as if there were no audio start (3 eights), but
    // nothing before the music remains, not even counts of the first anchor's eight.
    QTest::newRow("audio start after the first anchor")
        << Anchors{10s, 14s, 18s} << OptionalTime(12s) << microseconds(60s) << microseconds(0s) << microseconds(20s)
        << joined({eight(10s, 4s, 4, false, 5, 8), eight(14s, 4s, 5, false), eight(18s, 4s, 6, true, 1, 5)});
    // With 70 s in play the eight at 18 s would be 52 s long and not extrapolated.
    QTest::newRow("anchors beyond the song are ignored")
        << Anchors{10s, 14s, 18s, 70s} << OptionalTime(10s) << microseconds(20s) << microseconds(0s)
        << microseconds(100s)
        << joined({eight(10s, 4s, 1, false), eight(14s, 4s, 2, false), eight(18s, 4s, 3, true, 1, 5)});
    // The anchor at 4 s lies beyond the song and drops out. The one left gives no interval, so
    // just its own mark remains.
    QTest::newRow("song of zero length keeps only an anchor at 0")
        << Anchors{0s, 4s} << OptionalTime() << microseconds(0s) << microseconds(-1s) << microseconds(10s)
        << Marks{{0s, 1, 1, false}};
    // One anchor gives no length, so there is neither a lead-in nor a continuation: a lone "1",
    // numbered eight 1 and not extrapolated, despite the audio start.
    QTest::newRow("single anchor inside") << Anchors{20s} << OptionalTime(1s) << microseconds(60s) << microseconds(0s)
                                          << microseconds(30s) << Marks{{20s, 1, 1, false}};
    QTest::newRow("single anchor at the visible end")
        << Anchors{30s} << OptionalTime(1s) << microseconds(60s) << microseconds(0s) << microseconds(30s)
        << Marks{{30s, 1, 1, false}};
    QTest::newRow("single anchor outside") << Anchors{50s} << OptionalTime(1s) << microseconds(60s)
                                           << microseconds(0s) << microseconds(30s) << Marks{};
    QTest::newRow("no anchors") << Anchors{} << OptionalTime(1s) << microseconds(60s) << microseconds(0s)
                                << microseconds(30s) << Marks{};
    // Count 5 of eight 3 lies exactly on 12 s, yet nothing is returned. The inclusive ends apply
    // only when the visible start is before the visible end.
    QTest::newRow("empty visible range") << kRoutine << OptionalTime(1s) << microseconds(60s) << microseconds(12s)
                                         << microseconds(12s) << Marks{};
  }
  void buildMarks() {
    QFETCH(Anchors, anchors);
    QFETCH(OptionalTime, audioStart);
    QFETCH(microseconds, song);
    QFETCH(microseconds, visibleStart);
    QFETCH(microseconds, visibleEnd);
    QFETCH(Marks, expected);
    // The function takes the visible end before the visible start, the reverse of the table's
    // columns. Both are microseconds, so the compiler would not notice a swap.
    QCOMPARE(describe(tvnBuildEightCountMarkers(anchors, audioStart, song, visibleEnd, visibleStart)),
             describe(expected));
  }

  void extremeRangesStayBounded() {
    // A visible range over the whole duration type must neither overflow nor
    // walk eights outside the song.
    const Marks marks =
        tvnBuildEightCountMarkers(kRoutine, std::nullopt, 60s, microseconds::max(), microseconds::min());
    // That is 4 + 112 + 5 = 121 marks. Eight 16 starts at -2 s + 15 * 4 s = 58 s, and its count 5
    // lands on the song's end.
    QCOMPARE(marks.size(), std::size_t(4 + 14 * 8 + 5));  // eight 1 from count 5 ... eight 16 up to 60 s
    QCOMPARE(marks.back(), (TvnEightCountMarker{60s, 16, 5, true}));
    QCOMPARE(describe(tvnEightCountAtPosition(kRoutine, std::nullopt, microseconds::max(), 60s)),
             QStringLiteral("none"));
    // Eights of 1 us: an hour holds more of them than an int can number.
    QCOMPARE(describe(tvnEightCountAtPosition(Anchors{0s, 1us}, std::nullopt, 3000s, 3600s)), QStringLiteral("none"));
  }

  // ---- Lookup ----

  void eightAtPosition_data() {
    QTest::addColumn<Anchors>("anchors");
    QTest::addColumn<OptionalTime>("audioStart");
    QTest::addColumn<microseconds>("song");
    QTest::addColumn<microseconds>("position");
    QTest::addColumn<QString>("expected");
    // Typed parameters turn literals such as 1s or 500ms into the exact column types; streamed
    // directly they would be of another type, which Qt Test rejects.
    const auto row = [](const char *name, const Anchors &anchors, OptionalTime audioStart, microseconds song,
                        microseconds position, const char *expected) {
      QTest::newRow(name) << anchors << audioStart << song << position << QString::fromLatin1(expected);
    };
    row("before the music", kRoutine, 1s, 60s, 500ms, "none");
    row("at the audio start", kRoutine, 1s, 60s, 1s, "eight 1 count 1");
    // The lead-in eight runs 4.5 s from 1 s, so its counts are 0.5625 s apart. At 3 s, 2 / 0.5625
    // = 3.55 means three counts have passed and the fourth is running.
    row("in the lead-in", kRoutine, 1s, 60s, 3s, "eight 1 count 4");
    // An eight includes its start but not its end: 1 us before 10 s still belongs to eight 2, and
    // 10 s itself opens eight 3.
    row("last microsecond of the lead-in", kRoutine, 1s, 60s, 9999999us, "eight 2 count 8");
    row("at the first anchor", kRoutine, 1s, 60s, 10s, "eight 3 count 1");
    // 2.3 s into the eight is 4.6 counts of 0.5 s, so count 5 is running.
    row("between anchors", kRoutine, 1s, 60s, 12300ms, "eight 3 count 5");
    row("last anchor's eight", kRoutine, 1s, 60s, 25s, "eight 6 count 7");
    row("after the last anchor", kRoutine, 1s, 60s, 27s, "eight 7 count 3");
    row("near the song's end", kRoutine, 1s, 60s, 59900ms, "eight 15 count 4");
    // The lead-in starts at -2 s, so 0.5 s is 2.5 s into eight 1: five counts have passed.
    row("without audio start, before the first anchor", kRoutine, std::nullopt, 60s, 500ms, "eight 1 count 6");
    row("without audio start, at the first anchor", kRoutine, std::nullopt, 60s, 10s, "eight 4 count 1");
    // With no lead-in eights, the time from 8.5 s to 10 s belongs to no eight although the music
    // is already playing.
    row("audio start just before the first anchor: gap", Anchors{10s, 14s, 18s}, 8500ms, 60s, 9s, "none");
    row("audio start just before the first anchor: anchor", Anchors{10s, 14s, 18s}, 8500ms, 60s, 10s,
        "eight 1 count 1");
    // 11 s lies within the first anchor's eight, but the music has not begun, and that decides.
    row("audio start after the first anchor: before it", Anchors{10s, 14s, 18s}, 12s, 60s, 11s, "none");
    row("audio start after the first anchor: at it", Anchors{10s, 14s, 18s}, 12s, 60s, 12s, "eight 4 count 5");
    row("anchors beyond the song are ignored", Anchors{10s, 14s, 18s, 70s}, 10s, 20s, 19s, "eight 3 count 3");
    // The lookup differs from the marks here: a lone anchor still gets its mark, but without a
    // length no position can be placed in an eight, not even the anchor's own.
    row("single anchor", Anchors{10s}, std::nullopt, 60s, 10s, "none");
    row("song of zero length", Anchors{0s, 4s}, std::nullopt, 0s, 0s, "none");
    // By arithmetic alone -1 s would be count 3 of the eight from -2 s; positions before 0 are
    // refused first.
    row("negative position", kRoutine, std::nullopt, 60s, -1s, "none");
  }
  void eightAtPosition() {
    QFETCH(Anchors, anchors);
    QFETCH(OptionalTime, audioStart);
    QFETCH(microseconds, song);
    QFETCH(microseconds, position);
    QFETCH(QString, expected);
    QCOMPARE(describe(tvnEightCountAtPosition(anchors, audioStart, position, song)), expected);
  }

  void lookupAgreesWithEveryMark_data() {
    QTest::addColumn<OptionalTime>("audioStart");
    QTest::newRow("with audio start") << OptionalTime(1s);
    QTest::newRow("without audio start") << OptionalTime();
    QTest::newRow("audio start after the first anchor") << OptionalTime(12s);
  }
  // Ties the two functions together: each mark, looked up at its own position, must give back its
  // number and count. The last mark sits at 60 s, so the lookup has to accept the song's end as
  // well.
  void lookupAgreesWithEveryMark() {
    QFETCH(OptionalTime, audioStart);
    const Marks marks = tvnBuildEightCountMarkers(kRoutine, audioStart, 60s, 60s, 0s);
    // Guards against a loop that passes because there is nothing to check. The smallest case,
    // audio start at 12 s, has 4 + 11 * 8 + 5 = 97 marks.
    QVERIFY(marks.size() > 8 * 7);
    for (const TvnEightCountMarker &mark : marks) {
      QCOMPARE(describe(tvnEightCountAtPosition(kRoutine, audioStart, mark.position, 60s)),
               describe(TvnEightCountPosition{mark.blockNumber, mark.count}));
    }
  }

  // ---- Typed times ----

  void parseTime_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptionalSeconds>("seconds");
    const auto row = [](const char *name, const char *text, OptionalSeconds seconds) {
      QTest::newRow(name) << QString::fromUtf8(text) << seconds;
    };
    row("seconds", "95", 95);
    row("minutes and seconds", "1:35", 95);
    row("hours, minutes and seconds", "0:01:35", 95);
    row("minutes are unlimited with two parts", "75:00", 4500);
    row("hours are unlimited", "100:00:00", 360000);
    row("blanks around the text", "  1:30\t", 90);
    row("blanks around a part", "1 : 30", 90);
    row("largest count of seconds", "9223372036854775807", std::numeric_limits<qint64>::max());
    // 153722867280912930 * 60 + 7 is exactly the largest qint64, so an overflow check that is too
    // strict would fail here.
    row("largest minutes and seconds", "153722867280912930:07", std::numeric_limits<qint64>::max());
    row("seconds of 60", "1:60", std::nullopt);
    // Minutes are limited to 59 only when hours are given; "75:00" above is accepted.
    row("minutes of 75 with hours", "1:75:00", std::nullopt);
    row("four parts", "1:2:3:4", std::nullopt);
    row("trailing colon", "1:", std::nullopt);
    row("leading colon", ":30", std::nullopt);
    row("empty middle part", "1::30", std::nullopt);
    row("blank part", "1: :30", std::nullopt);
    row("negative", "-5", std::nullopt);
    row("negative part", "1:-5", std::nullopt);
    row("fraction", "1:30.5", std::nullopt);
    row("exponent", "1e3", std::nullopt);
    row("letters", "abc", std::nullopt);
    // These are digits by Unicode class, so a test such as QChar::isDigit would let them through.
    row("non-ASCII digits", "١٢", std::nullopt);
    row("empty", "", std::nullopt);
    row("blank", "   ", std::nullopt);
    row("seconds too large to hold", "9223372036854775808", std::nullopt);
    row("a part far too large", "99999999999999999999999:00", std::nullopt);
    // The product of minutes and 60 still fits; adding 8 passes the limit by one. The addition
    // needs its own check.
    row("minutes overflow in the sum", "153722867280912930:08", std::nullopt);
    // 2562047788015216 * 3600 is 9223372036854777600, over the limit by less than one hour.
    row("hours overflow", "2562047788015216:00:00", std::nullopt);
  }
  void parseTime() {
    QFETCH(QString, text);
    QFETCH(OptionalSeconds, seconds);
    const auto parsed = parseMainDeckSeekTime(text);
    QCOMPARE(parsed ? OptionalSeconds(parsed->count()) : std::nullopt, seconds);
    // Both parsers must accept and refuse the same texts; they differ in the result type. Near the
    // upper limit the expected double is already rounded, so this comparison is coarser there than
    // the one on whole seconds.
    QCOMPARE(parseCutTimeInput(text), seconds ? OptionalDouble(double(*seconds)) : std::nullopt);
  }

  void validateCutTime_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptionalDouble>("currentEnd");
    QTest::addColumn<bool>("isEnd");
    QTest::addColumn<microseconds>("song");
    QTest::addColumn<double>("currentStart");
    QTest::addColumn<CutTimeInputValidation>("expected");
    const auto row = [](const char *name, const char *text, OptionalDouble currentEnd, bool isEnd,
                        microseconds song, double currentStart, CutTimeInputValidation expected) {
      QTest::newRow(name) << QString::fromUtf8(text) << currentEnd << isEnd << song << currentStart << expected;
    };
    constexpr bool end = true, start = false;
    constexpr microseconds threeMinutes = 180s;
    // A blank end is a result of its own, while the blank start in the next row counts as a format
    // error.
    row("empty end runs to the song's end", " ", 60.0, end, threeMinutes, 10, CutTimeInputValidation::emptyEnd);
    row("empty start", "", 60.0, start, threeMinutes, 10, CutTimeInputValidation::invalidFormat);
    row("unreadable end", "1:60", 60.0, end, threeMinutes, 10, CutTimeInputValidation::invalidFormat);
    row("end at the song's end", "3:00", std::nullopt, end, threeMinutes, 0, validTime(180));
    // A cut may end exactly at the song's end but not start there, since nothing would be left to
    // play.
    row("start at the song's end", "3:00", std::nullopt, start, threeMinutes, 0,
        invalid(CutTimeInputIssue::outsideTrack));
    row("end past the song's end", "3:01", std::nullopt, end, threeMinutes, 0,
        invalid(CutTimeInputIssue::outsideTrack));
    row("start just inside the song", "2:59", std::nullopt, start, threeMinutes, 0, validTime(179));
    // The length counts as 180000 ms with the 999 us cut off. Compared in microseconds, a start at
    // 180 s would still be inside.
    row("song length in whole milliseconds", "3:00", std::nullopt, start, 180000999us, 0,
        invalid(CutTimeInputIssue::outsideTrack));
    // A length of 0 switches the range check off, so 99 * 60 = 5940 s passes for both ends.
    row("no song loaded: end", "99:00", std::nullopt, end, 0s, 0, validTime(5940));
    row("no song loaded: start", "99:00", std::nullopt, start, 0s, 0, validTime(5940));
    row("outside the song decides first", "4:00", std::nullopt, end, threeMinutes, 200,
        invalid(CutTimeInputIssue::outsideTrack));
    row("end at the start", "0:10", std::nullopt, end, threeMinutes, 10, invalid(CutTimeInputIssue::endNotAfterStart));
    // The current start is 0 here, and an end must be strictly greater than the start.
    row("end of 0 without a start", "0", std::nullopt, end, threeMinutes, 0,
        invalid(CutTimeInputIssue::endNotAfterStart));
    // For an end, only the current start matters; the old end of 30 s is about to be replaced. The
    // last row shows the same for a start: 120 s passes although the current start is 150 s.
    row("end after the start", "0:11", 30.0, end, threeMinutes, 10, validTime(11));
    row("start at the end", "20", 20.0, start, threeMinutes, 0, invalid(CutTimeInputIssue::startNotBeforeEnd));
    row("start before the end", "19", 20.0, start, threeMinutes, 0, validTime(19));
    row("start without an end", "2:00", std::nullopt, start, threeMinutes, 150, validTime(120));
  }
  void validateCutTime() {
    QFETCH(QString, text);
    QFETCH(OptionalDouble, currentEnd);
    QFETCH(bool, isEnd);
    QFETCH(microseconds, song);
    QFETCH(double, currentStart);
    QFETCH(CutTimeInputValidation, expected);
    QCOMPARE(describe(validateCutTimeInput(text, currentEnd, isEnd, song, currentStart)), describe(expected));
  }

  // Texts shown to the user, compared letter by letter, so any change of wording has to be made
  // here too.
  void issueTexts_data() {
    QTest::addColumn<CutTimeInputIssue>("issue");
    QTest::addColumn<QString>("text");
    QTest::newRow("outside") << CutTimeInputIssue::outsideTrack
                             << QStringLiteral("Die Cut-Zeit liegt außerhalb des Liedes.");
    QTest::newRow("start") << CutTimeInputIssue::startNotBeforeEnd
                           << QStringLiteral("Der Cut-Start muss vor dem Ende liegen.");
    QTest::newRow("end") << CutTimeInputIssue::endNotAfterStart
                         << QStringLiteral("Das Cut-Ende muss nach dem Start liegen.");
    QTest::newRow("format") << CutTimeInputIssue::invalidFormat
                            << QStringLiteral("Zeit bitte als Min:Sek eingeben, zum Beispiel 1:30.");
  }
  void issueTexts() {
    QFETCH(CutTimeInputIssue, issue);
    QFETCH(QString, text);
    QCOMPARE(cutTimeInputIssueText(issue), text);
  }

  // The table above compares a blank start with the invalidFormat constant itself. This checks
  // what that constant holds: not valid, and with an issue set that leads to the hint about the
  // format.
  void emptyStartNamesTheFormat() {
    const CutTimeInputValidation result = validateCutTimeInput(QString(), std::nullopt, false, 180s, 0);
    QVERIFY(!result.isValid);
    // Must come before the dereference below; QVERIFY leaves the function on failure, so an empty
    // issue is never read.
    QVERIFY(result.issue);
    QCOMPARE(cutTimeInputIssueText(*result.issue),
             QStringLiteral("Zeit bitte als Min:Sek eingeben, zum Beispiel 1:30."));
  }
};

// Each factory hands out its test object as a plain QObject, so this file needs no test class
// definitions from elsewhere. A further test class needs its factory declared here and called in
// the list below to run in this program.
QObject *makeTimelineTest();
QObject *makeCutCommandsTest();
QObject *makeDeleteDialogTest();
QObject *makeCutControlsTest();
QObject *makeCutsPanelTest();

TVN_TEST_MAIN(new CutStudioTest, makeTimelineTest(), makeCutCommandsTest(), makeDeleteDialogTest(), makeCutControlsTest(), makeCutsPanelTest())
#include "tst_cut_studio.moc"
