// Shared helpers: ordered JSON, strict UTF-8, number readers, preferences,
// detached tasks, and the check that every co_await awaits a named value;
// method channels are in native_host.

#include "host_test_support.h"
#include "tvn_async.h"
#include "tvn_files.h"
#include "tvn_json.h"
#include "tvn_numbers.h"
#include "tvn_paths.h"
#include "tvn_pickers.h"
#include "tvn_preferences.h"
#include "tvn_text_pieces.h"
#include "tvn_serial_chain.h"
#include "tvn_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstring>
#include <limits>
#include <qcoro/qcorotask.h>
#include <sys/stat.h>

using tvn::Json;

namespace {

// Equal as the documents' readers see values: the same kinds (an unsigned
// number is not a signed one, 12 is not 12.0), the same members in the same
// order.
bool sameJson(const Json &a, const Json &b) {
  // The library's == takes 12 and 12.0 as equal, so the kinds are compared before the values.
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Json::value_t::object: {
      if (a.size() != b.size()) return false;
      // Both objects are walked side by side, so a different order of the same keys counts as a
      // difference. The equal sizes checked above keep j from running past its end.
      for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i.key() != j.key() || !sameJson(i.value(), j.value())) return false;
      return true;
    }
    case Json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameJson(a[i], b[i])) return false;
      return true;
    }
    case Json::value_t::number_float: {
      const double x = a.get<double>(), y = b.get<double>();
      return std::memcmp(&x, &y, sizeof x) == 0;  // -0.0 is not 0.0
    }
    default:
      // Only strings, booleans, null and integers of the same kind get here, where the library's
      // comparison is exact.
      return a == b;
  }
}

struct ScriptRun {
  QString output;  // stdout and stderr together
  // Stays -1 for a run that gave no exit code of its own, so it cannot be mistaken for a result of
  // the script.
  int exitCode = -1;
};

// Runs scripts/check-named-co-await.sh over `folders` (its own default folders
// when empty).
ScriptRun checkNamedCoAwait(const QStringList &folders = {}) {
  QProcess proc;
  proc.setProcessChannelMode(QProcess::MergedChannels);
  const QString script = QStringLiteral(TVN_SOURCE_DIR "/scripts/check-named-co-await.sh");
  // The folders go as separate arguments, without a shell line between, so spaces in a path do no
  // harm.
  proc.start(QStringLiteral("bash"), QStringList{script} + folders);
  // False after 60 seconds and also when bash could not be started; a crash shows in the exit
  // status. Either way the reason is returned as the output, which the tests compare first and so
  // print.
  if (!proc.waitForFinished(60000) || proc.exitStatus() != QProcess::NormalExit)
    return {QStringLiteral("the check did not finish: ") + proc.errorString(), -1};
  return {QString::fromUtf8(proc.readAll()), proc.exitCode()};
}

}  // namespace

class CommonTest : public QObject {
  Q_OBJECT
 private slots:
  void jsonKeepsKeyOrderAndNumberText() {
    Json team = Json::object();
    team["id"] = "t1";
    team["name"] = "Ämazing";
    // A double with a whole value keeps its ".0", while the integer 0 below is written without
    // one. The kind of a number thus survives writing and reading.
    team["volMain"] = 12.0;
    team["seasonEpoch"] = 0;
    team["start"] = 0.1;
    team["end"] = nullptr;
    QCOMPARE(tvn::jsonToString(team),
             QStringLiteral(R"({"id":"t1","name":"Ämazing","volMain":12.0,"seasonEpoch":0,"start":0.1,"end":null})"));
    const QByteArray bytes = tvn::jsonToBytes(team);
    // Reading the bytes and writing them again must give the same text, so neither the key order
    // nor a number's form is lost on the way.
    const auto reparsed = tvn::parseJson(QByteArrayView(bytes));
    QVERIFY(reparsed);
    QCOMPARE(tvn::jsonToString(*reparsed), tvn::jsonToString(team));
  }

  void doublesAreWrittenInTheSharedForm_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 12.0 << "12.0";
    QTest::newRow("half") << 12.5 << "12.5";
    QTest::newRow("tenth") << 0.1 << "0.1";
    // The sum is not the double nearest to 0.3, so "0.3" would read back as another number; this
    // is the shortest text that gives exactly this one.
    QTest::newRow("shortest round trip") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("negative zero") << -0.0 << "-0.0";
    // Plain digits reach from a millionth up to, but not including, 1e21; outside that range an
    // exponent is written. So 1e20 is spelled out with its ".0" and 1e21 becomes "1e+21".
    QTest::newRow("millionth stays fixed") << 0.000001 << "0.000001";
    QTest::newRow("below a millionth") << 1.5e-7 << "1.5e-7";
    QTest::newRow("large whole") << 1e20 << "100000000000000000000.0";
    QTest::newRow("from 1e21 exponent") << 1e21 << "1e+21";
    QTest::newRow("negative") << -1234.5678 << "-1234.5678";
    QTest::newRow("epoch seconds") << 1765864800.123 << "1765864800.123";
  }
  void doublesAreWrittenInTheSharedForm() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(tvn::doubleText(value), text);
    QCOMPARE(tvn::jsonToString(Json::array({value})), "[" + text + "]");
    // QCOMPARE allows doubles a tiny relative difference and takes -0.0 as 0.0, so it is the text
    // comparisons above that pin the digits and the sign.
    QCOMPARE(Json::parse(text.toStdString()).get<double>(), value);
  }

  // Strings, keys and integers are written as the JSON library writes them
  // (UTF-8 kept, what is no UTF-8 replaced); a string's inside is the same
  // text without its quotes.
  void stringsAreWrittenAsTheLibraryWritesThem_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("plain") << QByteArray("Team A");
    QTest::newRow("quote, backslash, slash") << QByteArray("a\"b\\c/d");
    QTest::newRow("control characters") << QByteArray("\b\f\n\r\t\x01\x1f end");
    QTest::newRow("delete and line separator") << QByteArray("\x7f \xe2\x80\xa8");
    QTest::newRow("umlaut and emoji") << QByteArray("Z\xc3\xbc \xf0\x9f\x8e\xb5");
    // The last byte opens a two-byte sequence that never ends, so a replacement has to be written
    // for it.
    QTest::newRow("cut off sequence") << QByteArray("ab\xc3");
    QTest::newRow("overlong and surrogate") << QByteArray("\xc0\xaf \xed\xa0\x80 \xff");
    QTest::newRow("empty") << QByteArray();
  }
  void stringsAreWrittenAsTheLibraryWritesThem() {
    QFETCH(QByteArray, text);
    const std::string value = text.toStdString();
    // Compact, with non-ASCII text kept. Without the replace handler the library would throw on
    // the rows that are not valid UTF-8.
    const QByteArray library = QByteArray::fromStdString(Json(value).dump(-1, ' ', false, Json::error_handler_t::replace));
    QCOMPARE(tvn::jsonToBytes(Json(value)), library);
    // The same text as a key: it must be escaped just as it is as a value.
    QCOMPARE(tvn::jsonToBytes(Json::object({{value, -42}})), "{" + library + ":-42}");
    QCOMPARE(tvn::jsonStringContent(text), library.mid(1, library.size() - 2));
    // The two ends of the 64-bit integers: the smallest signed and the largest unsigned one must
    // be written in full, not by way of a double.
    QCOMPARE(tvn::jsonToBytes(Json::array({std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max(), true, nullptr})),
             QByteArray("[-9223372036854775808,18446744073709551615,true,null]"));
  }

  void valueTextOfAnyJson() {
    // A string comes without its quotes here and null as an empty text, unlike in jsonToString;
    // other values read as they do in JSON.
    QCOMPARE(tvn::jsonValueText(Json("a")), QStringLiteral("a"));
    QCOMPARE(tvn::jsonValueText(Json(nullptr)), QString());
    QCOMPARE(tvn::jsonValueText(Json(42)), QStringLiteral("42"));
    QCOMPARE(tvn::jsonValueText(Json(4.0)), QStringLiteral("4.0"));
    QCOMPARE(tvn::jsonValueText(Json(true)), QStringLiteral("true"));
    // JSON has no infinity, so null is written in its place.
    QCOMPARE(tvn::jsonToString(Json::array({std::numeric_limits<double>::infinity()})), QStringLiteral("[null]"));
  }

  // The check without decoding takes exactly what the decoder takes.
  void jsonRejectsMalformedInput_data() {
    // Each row goes through the decoder and the check, and a valid one also through the one-pass
    // builder, so a new row tests all of them at once.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("invalid utf-8 in a string") << QByteArray("{\"a\":\"\xC3\x28\"}") << false;
    QTest::newRow("truncated") << QByteArray("{\"a\":") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("trailing garbage") << QByteArray("{} x") << false;
    QTest::newRow("overlong utf-8") << QByteArray("[\"\xC0\xAF\"]") << false;
    QTest::newRow("utf-16 surrogate in utf-8") << QByteArray("[\"\xED\xA0\x80\"]") << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("[\"\xF4\x90\x80\x80\"]") << false;
    QTest::newRow("non-ascii outside a string") << QByteArray("[1,\xC3\xA9]") << false;
    QTest::newRow("control character in a string") << QByteArray("[\"a\nb\"]") << false;
    QTest::newRow("two documents") << QByteArray("{}{}") << false;
    QTest::newRow("object") << QByteArray(" {\"a\":[1,2.5e-7,\"\xC3\xA9\xF0\x9F\x8E\xB5\"],\"b\":null} ") << true;
    QTest::newRow("escaped surrogate pair") << QByteArray("[\"\\ud83c\\udfb5\"]") << true;
    QTest::newRow("after a byte order mark") << QByteArray("\xEF\xBB\xBF[true]") << true;
    QTest::newRow("a bare number") << QByteArray("12.0") << true;
    // The length is given because a QByteArray made from a plain literal would end at the NUL and
    // never hold the x behind it.
    QTest::newRow("a NUL byte ends the input") << QByteArray("{}\0x", 4) << true;
    QTest::newRow("a NUL byte inside") << QByteArray("[1,\0]", 5) << false;
    QTest::newRow("number too large") << QByteArray("[1e400]") << false;
    // An integer too long for 64 bits is read as a double, and 1 with 320 zeros is past the
    // largest one. The row of 309 digits is 1e308 and still fits.
    QTest::newRow("long integer too large") << QByteArray("-1" + QByteArray(320, '0')) << false;
    // Too large is refused, too small is not: these round to zero and the text stays valid.
    QTest::newRow("number too small is zero") << QByteArray("[1e-400,0.0001e-320]") << true;
    QTest::newRow("leading zero") << QByteArray("[01]") << false;
    QTest::newRow("lone low surrogate") << QByteArray("[\"\\udc00\"]") << false;
    QTest::newRow("high surrogate alone") << QByteArray("[\"\\ud800x\"]") << false;
    QTest::newRow("byte order mark after a space") << QByteArray(" \xEF\xBB\xBF[1]") << false;
    // Where the packaged check reads numbers, depth, marks and bytes apart
    // from the decoder.
    QTest::newRow("integer beyond 64 bits") << QByteArray("[18446744073709551616,-9223372036854775809]") << true;
    QTest::newRow("integer of 309 digits") << QByteArray("1" + QByteArray(308, '0')) << true;
    // The largest double is about 1.7976931348623157e308; this one lies more than half a step
    // above it and would round to infinity.
    QTest::newRow("past the largest double") << QByteArray("[1.7976931348623159e308]") << false;
    QTest::newRow("long fraction") << QByteArray("[1." + QByteArray(400, '7') + "e-300]") << true;
    QTest::newRow("byte order mark alone") << QByteArray("\xEF\xBB\xBF") << false;
    QTest::newRow("byte order mark cut short") << QByteArray("\xEF\xBB[1]") << false;
    QTest::newRow("byte order mark twice") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[1]") << false;
    // The NUL ends the JSON, yet the bytes behind it must still be UTF-8: an x there is accepted,
    // this byte is not.
    QTest::newRow("a NUL byte, then no UTF-8") << QByteArray("{}\0\xFF", 4) << false;
    QTest::newRow("a NUL byte inside a string") << QByteArray("[\"a\0b\"]", 7) << false;
    QTest::newRow("a NUL byte alone") << QByteArray("\0", 1) << false;
    QTest::newRow("utf-8 cut at the end") << QByteArray("[\"\xF0\x9F\x8E") << false;
    QTest::newRow("utf-8 cut before the quote") << QByteArray("[\"\xF0\x9F\x8E\"]") << false;
    // A high surrogate needs a low one in the very next escape; another valid escape does not do.
    QTest::newRow("high surrogate before another escape") << QByteArray("[\"\\ud800\\u0041\"]") << false;
    QTest::newRow("two high surrogates") << QByteArray("[\"\\ud800\\ud800\"]") << false;
    QTest::newRow("a tab in a string") << QByteArray("[\"a\tb\"]") << false;
    // JSON forbids only the control characters below 0x20 in a string, and DEL is 0x7F.
    QTest::newRow("DEL in a string") << QByteArray("[\"a\x7F\"]") << true;
    QTest::newRow("spaces after") << QByteArray("[1] \r\n\t") << true;
    QTest::newRow("a bracket after") << QByteArray("[1]]") << false;
    QTest::newRow("two numbers") << QByteArray("1 2") << false;
    QTest::newRow("a literal run on") << QByteArray("truex") << false;
    QTest::newRow("only spaces") << QByteArray(" \n ") << false;
  }

  // Nesting past the packaged parser's own bound is still JSON text; the
  // decoder's bound is the reader's business.
  void jsonCheckTakesDeepText() {
    auto nested = [](int depth) { return QByteArray("[").repeated(depth) + QByteArray("]").repeated(depth); };
    // The view points into a temporary array that lives until the end of the statement, so it is
    // passed on directly and not kept in a variable.
    QVERIFY(tvn::isJsonText(QByteArrayView(nested(2000))));
    // The check takes 100,000 levels, whereas parseJson refuses anything past 256, as
    // jsonNestingIsBounded shows. A text that passes here may therefore still be refused when it
    // is read.
    QVERIFY(tvn::isJsonText(QByteArrayView("{\"a\":" + nested(100000) + "}")));
    QVERIFY(!tvn::isJsonText(QByteArrayView(QByteArray(2000, '['))));
    QVERIFY(!tvn::isJsonText(QByteArrayView(nested(2000) + "]")));
  }

  // The walks give each member's decoded key and each value's raw text, as
  // the decoder reads the text.
  void jsonWalksGiveRawMembers_data() {
    // Expected members are written as key=value and joined by "|", elements as their bare text. A
    // walk over the wrong kind of document calls nothing: an object has no elements, an array no
    // members, a number neither.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("members");
    QTest::addColumn<QString>("elements");
    // The "]" inside the string must not end the array around it.
    QTest::newRow("compact") << QByteArray("{\"a\":1,\"b\":[1,{\"c\":\"]\"}],\"d\":{\"e\":null}}")
                             << "a=1|b=[1,{\"c\":\"]\"}]|d={\"e\":null}" << QString();
    QTest::newRow("spaces around") << QByteArray(" {\n \"a\" : -1.5e3 ,\t\"b\" : [ 1 , 2 ] , \"c\":\"x y\" } ")
                                   << "a=-1.5e3|b=[ 1 , 2 ]|c=\"x y\"" << QString();
    QTest::newRow("escaped key and value") << QByteArray("{\"server\\u005fts\":\"a\\\"b\",\"k\\\\\":true}")
                                           << "server_ts=\"a\\\"b\"|k\\=true" << QString();
    // Both members are reported in their order; the walk does not decide which one counts.
    QTest::newRow("repeated key") << QByteArray("{\"a\":1,\"a\":false}") << "a=1|a=false" << QString();
    QTest::newRow("empty object") << QByteArray("{}") << QString() << QString();
    QTest::newRow("after a byte order mark") << QByteArray("\xEF\xBB\xBF{\"a\":[]}") << "a=[]" << QString();
    // The walk ends at the NUL and does not mind the bytes behind it, which would make isJsonText
    // refuse the whole text.
    QTest::newRow("a NUL byte ends it") << QByteArray("{\"a\":{}}\0\xFF\"", 11) << "a={}" << QString();
    QTest::newRow("an array") << QByteArray("[ 1 ,\"x\",{\"a\":[]}, [ ] ,null]") << QString() << "1|\"x\"|{\"a\":[]}|[ ]|null";
    QTest::newRow("empty array") << QByteArray(" [ ] ") << QString() << QString();
    QTest::newRow("a number") << QByteArray("12") << QString() << QString();
  }
  void jsonWalksGiveRawMembers() {
    QFETCH(QByteArray, text);
    QFETCH(QString, members);
    QFETCH(QString, elements);
    QStringList seen;
    // Returning false ends the walk, so a value lying outside `text` would leave `seen` short and
    // fail the comparison below.
    tvn::forEachTopLevelMember(QByteArrayView(text), [&](std::string_view key, QByteArrayView value) {
      // The value is a view into the caller's own text.
      if (value.data() < text.constData() || value.data() + value.size() > text.constData() + text.size()) return false;
      seen << QString::fromUtf8(key.data(), qsizetype(key.size())) + '=' + QString::fromUtf8(value);
      return true;
    });
    QCOMPARE(seen.join('|'), members);
    seen.clear();
    tvn::forEachArrayElement(QByteArrayView(text), [&](QByteArrayView element) {
      seen << QString::fromUtf8(element);
      return true;
    });
    QCOMPARE(seen.join('|'), elements);
    // A walk ends where its callback says so.
    int calls = 0;
    tvn::forEachTopLevelMember(QByteArrayView(text), [&](std::string_view, QByteArrayView) { return ++calls, false; });
    tvn::forEachArrayElement(QByteArrayView(text), [&](QByteArrayView) { return ++calls, false; });
    // Each walk that finds anything must call once and then stop: the row with members a, b and d
    // counts 1, the empty object 0.
    QCOMPARE(calls, int(!members.isEmpty()) + int(!elements.isEmpty()));
  }

  // Thousands of damaged copies of one document: the check without decoding
  // agrees with the decoder on every one.
  void jsonCheckAgreesWithTheDecoderOnDamagedText() {
    const QByteArray document = R"({"teams":[{"id":"t\u00e9\ud83c\udfb5","name":"\"Ä\" \\ \/\b\f\n\r\t)"
                                "\xF0\x9F\x8E\xB5\x7F\",\"n\":[-0,0.5,12.0,1e-7,1E+2,2.5e-400,123456789012345678901234],"
                                R"("x":{"a":[true,false,null,{}],"b":[]}}],"server_ts":1797427537.257,"ok":true})";
    QVERIFY(tvn::parseJson(QByteArrayView(document)));
    static const char bytes[] = "\"\\{}[]:,0129-+eE.u \t\x00\x7F\x80\xBF\xC3\xE0\xED\xF0\xF4\xEFtfnaD";
    // The palette holds a NUL byte, so its length comes from the array's size less the closing
    // NUL; a length found by searching for a NUL would cut it short.
    const QByteArray palette(bytes, sizeof bytes - 1);
    // The fixed seed makes the same damaged copies in each run, so a failure can be repeated.
    QRandomGenerator random(20250101);
    int valid = 0, invalid = 0;
    for (int i = 0; i < 20000; ++i) {
      QByteArray text = document;
      // One or two changes per copy: bounded(2) gives 0 or 1.
      for (int change = 1 + int(random.bounded(2)); change > 0; --change) {
        // May equal the size, so that a byte can also be added at the very end; removing and
        // replacing draw it back to the last byte.
        const int at = int(random.bounded(text.size() + 1));
        const char byte = palette[int(random.bounded(palette.size()))];
        // A first change may cut the text to nothing. Then only inserting makes sense, as the
        // other cases would reach for a byte at index -1.
        switch (text.isEmpty() ? 1 : random.bounded(4)) {
          case 0: text.remove(qMin(at, text.size() - 1), 1); break;
          case 1: text.insert(at, byte); break;
          case 2: text[qMin(at, text.size() - 1)] = byte; break;
          default: text.truncate(at); break;
        }
      }
      const auto parsed = tvn::parseJson(QByteArrayView(text));
      const bool decoded = parsed.has_value();
      // Both directions count: text the check takes but the decoder refuses, and the reverse. The
      // copy is printed percent-encoded, since its raw bytes may not be printable.
      if (tvn::isJsonText(QByteArrayView(text)) != decoded)
        QFAIL(qPrintable(QStringLiteral("disagree (decoder %1) on: ").arg(decoded) + QString::fromLatin1(text.toPercentEncoding())));
      // The one-pass builder makes the decoder's very value of what it takes.
      if (decoded) {
        const auto built = tvn::buildCheckedJson(QByteArrayView(text));
        if (!built || !sameJson(*built, *parsed))
          QFAIL(qPrintable(QStringLiteral("built apart from the decoder: ") + QString::fromLatin1(text.toPercentEncoding())));
      }
      ++(decoded ? valid : invalid);
    }
    // Agreement says little if nearly all copies end up on one side, so both outcomes have to
    // occur more than 1000 times among the 20000.
    QVERIFY2(valid > 1000 && invalid > 1000, qPrintable(QStringLiteral("%1 valid, %2 invalid").arg(valid).arg(invalid)));
  }
  void jsonRejectsMalformedInput() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    const auto parsed = tvn::parseJson(QByteArrayView(bytes));
    QCOMPARE(parsed.has_value(), valid);
    QCOMPARE(tvn::isJsonText(QByteArrayView(bytes)), valid);
    if (valid) {
      const auto built = tvn::buildCheckedJson(QByteArrayView(bytes));
      // Compared with sameJson and not with ==, so a 12 built where the decoder has 12.0 is
      // caught.
      QVERIFY(built && sameJson(*built, *parsed));
    }
  }

  // The one-pass builder reads numbers, escapes and repeated keys as the
  // decoder does; what it leaves to the decoder (deep nesting, objects of very
  // many keys) it refuses.
  void checkedBuilderMakesTheDecodersValue_data() {
    // enclosingDepth is the number of levels already around the text, which count towards the
    // builder's bound as the text's own do.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("enclosingDepth");
    QTest::addColumn<bool>("built");
    auto nested = [](int depth) { return QByteArray("[").repeated(depth) + QByteArray("]").repeated(depth); };
    QTest::newRow("number kinds") << QByteArray("[0,-0,12,12.0,-12,1e-7,1E+2,-0.0,0.1,123456789.125,1e308,"
                                                "18446744073709551615,18446744073709551616,-9223372036854775808,"
                                                "-9223372036854775809,1e-310,2.5e-400,-1e-400]")
                                  << 0 << true;
    QTest::newRow("escapes") << QByteArray("[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\",\"\\u00e9\\u2028\\ud83c\\udfb5\\u0000x\","
                                        "\"plain long text beyond sixteen\"]")
                             << 0 << true;
    QTest::newRow("repeated keys") << QByteArray(R"({"a":1,"b":{"x":[1]},"a":[2,{"a":3,"a":4}],"c":null})") << 0 << true;
    QTest::newRow("empty ones and spaces") << QByteArray(" \t{ \"a\" : [ ] ,\"b\":{ }, \"c\":[{},[]]}\n") << 0 << true;
    QTest::newRow("a bare string after a byte order mark") << QByteArray("\xEF\xBB\xBF\"x\"") << 0 << true;
    QTest::newRow("at the depth bound") << nested(256) << 0 << true;
    QTest::newRow("past it") << nested(257) << 0 << false;
    // 255 levels alone would pass; with the 2 around them they make 257, one past the bound of
    // 256.
    QTest::newRow("past it with the levels around") << nested(255) << 2 << false;
    QByteArray wide = "{";
    // Writes "k0":0 up to "k64":64, which are 65 keys, and leaves the closing brace off so that
    // the object can be shortened below.
    for (int k = 0; k < 65; ++k) wide += (k ? ",\"k" : "\"k") + QByteArray::number(k) + "\":" + QByteArray::number(k);
    QTest::newRow("65 keys") << wide + "}" << 0 << false;
    // Cutting at the last comma drops "k64":64 and leaves 64 keys, the most the builder takes in
    // this test.
    wide.truncate(wide.lastIndexOf(','));
    QTest::newRow("64 keys") << wide + "}" << 0 << true;
  }
  void checkedBuilderMakesTheDecodersValue() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, enclosingDepth);
    QFETCH(bool, built);
    const auto value = tvn::buildCheckedJson(QByteArrayView(bytes), std::size_t(enclosingDepth));
    const auto parsed = tvn::parseJson(QByteArrayView(bytes));
    // A row marked as built must be one the decoder takes too, which makes the use of *parsed
    // below valid. Refused rows may fail in the decoder as well, as 257 levels do.
    QVERIFY(parsed || !built);
    QCOMPARE(value.has_value(), built);
    if (value) QVERIFY2(sameJson(*value, *parsed), tvn::jsonToBytes(*value).constData());
  }

  // Nesting costs stack wherever a document is walked: deeper text is refused
  // as it is read, from disk and from the wire alike.
  void jsonNestingIsBounded_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("error");
    // Opens and closes `depth` levels around one inner value; the 1 itself adds no level, so 256
    // stands exactly at the limit.
    auto nested = [](const char *open, const char *close, int depth, const QByteArray &inner = "1") {
      return QByteArray(open).repeated(depth) + inner + QByteArray(close).repeated(depth);
    };
    using E = tvn::JsonReadError;
    QTest::newRow("arrays at the limit") << nested("[", "]", 256) << int(E::None);
    QTest::newRow("arrays one past it") << nested("[", "]", 257) << int(E::TooDeep);
    QTest::newRow("objects one past it") << nested("{\"a\":", "}", 257) << int(E::TooDeep);
    QTest::newRow("100,000 deep") << nested("[", "]", 100000) << int(E::TooDeep);
    // The depth is reported although the closing brackets are missing too: reading stops at level
    // 257 and never gets to the end of the text.
    QTest::newRow("100,000 deep, never closed") << QByteArray(100000, '[') << int(E::TooDeep);
    QTest::newRow("brackets inside a string") << "[\"" + QByteArray(1000, '[') + "\"]" << int(E::None);
    // The missing value comes before the deep part, and the first error met is the one reported.
    QTest::newRow("too deep and broken before") << "{\"a\":}" + nested("[", "]", 300) << int(E::Invalid);
  }
  void jsonNestingIsBounded() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, error);
    // Starts as an error, so a row that expects None passes only if parseJson writes it.
    tvn::JsonReadError seen = tvn::JsonReadError::Invalid;
    const auto parsed = tvn::parseJson(QByteArrayView(bytes), &seen);
    QCOMPARE(int(seen), error);
    QCOMPARE(parsed.has_value(), error == int(tvn::JsonReadError::None));
    // These rows hold no spaces, so an accepted text must come back byte for byte.
    if (parsed) QCOMPARE(tvn::jsonToBytes(*parsed), bytes);
  }

  // The file's indented form made from the compact text equals the one the
  // writer makes from the value.
  void indentingTheCompactText_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("scalars") << QByteArray("[12.0,1e-7,-0.5,true,null,\"\"]");
    QTest::newRow("empty ones") << QByteArray(R"({"a":{},"b":[],"c":[{},[]],"d":{"e":[]}})");
    // Brackets, commas, colons and escaped quotes inside keys and strings must not be taken for
    // structure, or the indenting would break lines in the middle of a text.
    QTest::newRow("texts with syntax") << QByteArray("{\"k,:{[\":\"v\\\"],{}\\\\\",\"x\\u0001\":[\"]\",\":\",\"\\\\\"]}");
    QTest::newRow("nested") << QByteArray(R"({"teams":[{"id":"a","segments":[{"start":0.0,"end":null}]},{"id":"b"}],"n":1})");
    QTest::newRow("bare") << QByteArray("\"x\"");
  }
  void indentingTheCompactText() {
    QFETCH(QByteArray, value);
    const Json parsed = *tvn::parseJson(QByteArrayView(value));
    // The left side indents text without building a value, the right side writes the parsed value
    // with the same two spaces; both must give the same bytes.
    QCOMPARE(tvn::indentCompactJson(QByteArrayView(tvn::jsonToBytes(parsed)), 2), tvn::jsonToBytesIndented(parsed, 2));
  }

  void jsonVariantRoundTrip() {
    const Json doc = Json::parse(R"({"b":[1,2.5,"x",true,null],"a":{"k":-3}})");
    const QVariant v = tvn::jsonToVariant(doc);
    QCOMPARE(v.toMap().value("b").toList().at(1).toDouble(), 2.5);
    QCOMPARE(v.toMap().value("a").toMap().value("k").toLongLong(), -3);
    // QVariantMap is sorted, so the round trip comes back in key order.
    QCOMPARE(tvn::jsonToString(tvn::jsonFromVariant(v)), QStringLiteral(R"({"a":{"k":-3},"b":[1,2.5,"x",true,null]})"));
    // NaN has no JSON form either and turns into null on the way from a QVariant.
    QCOMPARE(tvn::jsonToString(tvn::jsonFromVariant(QVariant(std::numeric_limits<double>::quiet_NaN()))),
             QStringLiteral("null"));
  }

  void roundingIsHalfAwayFromZero_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("2.5") << 2.5 << qint64(3);
    QTest::newRow("-2.5") << -2.5 << qint64(-3);
    QTest::newRow("0.49999") << 0.49999 << qint64(0);
    QTest::newRow("-0.5") << -0.5 << qint64(-1);
    // NaN becomes 0 and values outside the range stop at its ends; in C++, converting such a
    // double straight to an integer is undefined.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    QTest::newRow("+inf clamps") << std::numeric_limits<double>::infinity() << std::numeric_limits<qint64>::max();
    QTest::newRow("-1e300 clamps") << -1e300 << std::numeric_limits<qint64>::min();
  }
  void roundingIsHalfAwayFromZero() {
    QFETCH(double, value);
    QFETCH(qint64, expected);
    QCOMPARE(qint64(tvn::roundHalfAwayFromZero(value)), expected);
  }

  void roundToMilliseconds() {
    QCOMPARE(tvn::roundToDecimals(1.2345, 3), 1.235);  // 1.2345 is stored just above the half
    // Half a thousandth below zero goes away from zero, to -0.001 and not to 0.
    QCOMPARE(tvn::roundToDecimals(-0.0005, 3), -0.001);
    QCOMPARE(tvn::roundToDecimals(12.0, 3), 12.0);
  }

  void lenientNumberReaders_data() {
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<bool>("hasInt");
    QTest::addColumn<qint64>("intValue");
    QTest::newRow("int") << QVariant(7) << true << qint64(7);
    QTest::newRow("double rounds") << QVariant(2.5) << true << qint64(3);
    QTest::newRow("text") << QVariant(QStringLiteral(" 42 ")) << true << qint64(42);
    // A double is rounded, 2.5 giving 3, but text has to be a whole number: "4.5" gives nothing
    // rather than 5.
    QTest::newRow("fraction text is not an int") << QVariant(QStringLiteral("4.5")) << false << qint64(0);
    QTest::newRow("NaN text") << QVariant(QStringLiteral("NaN")) << false << qint64(0);
    // Infinity is no number here, although roundHalfAwayFromZero clamps it; a finite 1e30 does
    // clamp.
    QTest::newRow("Infinity double") << QVariant(std::numeric_limits<double>::infinity()) << false << qint64(0);
    QTest::newRow("huge double clamps") << QVariant(1e30) << true << std::numeric_limits<qint64>::max();
    QTest::newRow("null") << QVariant() << false << qint64(0);
    QTest::newRow("bool is no number") << QVariant(true) << false << qint64(0);
  }
  void lenientNumberReaders() {
    QFETCH(QVariant, input);
    QFETCH(bool, hasInt);
    QFETCH(qint64, intValue);
    const auto got = tvn::readInt(input);
    QCOMPARE(got.has_value(), hasInt);
    // For rows without a value the 0 in the table is only a filler and is not compared.
    if (hasInt) QCOMPARE(qint64(*got), intValue);
  }

  void doubleTextRefusesNonFinite() {
    QVERIFY(!tvn::parseDoubleText(QStringLiteral("Infinity")));
    QVERIFY(!tvn::parseDoubleText(QStringLiteral("nan")));
    // Written as a plain number, but too large for a double, so it is refused just like the
    // spelled-out infinity.
    QVERIFY(!tvn::parseDoubleText(QStringLiteral("1e999")));
    QCOMPARE(*tvn::parseDoubleText(QStringLiteral(" 3.25 ")), 3.25);
  }

  void base36() {
    QCOMPARE(tvn::toBase36(0), QStringLiteral("0"));
    QCOMPARE(tvn::toBase36(35), QStringLiteral("z"));
    // 46655 is 36 x 36 x 36 - 1, the largest number of three digits; 1679616 is 36 to the fourth
    // power, hence a 1 with four zeros.
    QCOMPARE(tvn::toBase36(46655), QStringLiteral("zzz"));
    QCOMPARE(tvn::toBase36(1679616), QStringLiteral("10000"));
  }

  void preferencesLiveInTheXdgConfigIni() {
    // All three places follow the XDG variables, so whatever the tests store lands where those
    // point.
    QCOMPARE(tvn::paths::preferencesFile(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/Tenvaro/Tenvaro.ini");
    QCOMPARE(tvn::paths::userDataRoot(), qEnvironmentVariable("XDG_DATA_HOME") + "/Tenvaro");
    QCOMPARE(tvn::paths::cacheRoot(), qEnvironmentVariable("XDG_CACHE_HOME") + "/Tenvaro");

    TvnSettingsPreferenceStore store(tvn::paths::preferencesFile());
    QVERIFY(store.setString("tvn_app_mode", "player"));
    QVERIFY(store.setBool("tvn_flag", true));
    QVERIFY(store.setDouble("tvn_volume", 0.75));
    QVERIFY(store.setInt("tvn_count", -12));
    // An INI list separates its items with commas, so the comma inside "b,c" has to survive as
    // part of one item.
    QVERIFY(store.setStringList("tvn_list", {"a", "b,c"}));
    // QSettings reads a list of one item back from an INI file as a plain string; the store must
    // still return a list.
    QVERIFY(store.setStringList("tvn_single", {"only"}));
    // Looks like the marker QSettings uses for encoded values, along with INI comment, key and
    // section signs; it must come back as ordinary text.
    QVERIFY(store.setString("tvn_odd", "@Variant(x) ; = [General]"));

    // Another reader of the same file sees every value, with its type.
    TvnSettingsPreferenceStore again(tvn::paths::preferencesFile());
    QCOMPARE(*again.getString("tvn_app_mode"), QStringLiteral("player"));
    QCOMPARE(*again.getBool("tvn_flag"), true);
    QCOMPARE(*again.getDouble("tvn_volume"), 0.75);
    QCOMPARE(*again.getInt("tvn_count"), qint64(-12));
    QCOMPARE(*again.getStringList("tvn_list"), QStringList({"a", "b,c"}));
    QCOMPARE(*again.getStringList("tvn_single"), QStringList({"only"}));
    QCOMPARE(*again.getString("tvn_odd"), QStringLiteral("@Variant(x) ; = [General]"));
    // A value of another type reads as absent: "player" is not turned into a bool.
    QVERIFY(!again.getBool("tvn_app_mode"));
    QVERIFY(!again.getString("tvn_missing"));

    QFile raw(tvn::paths::preferencesFile());
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    // Looks at the file itself: keys without a group stand under [General], and the line breaks
    // around the entry show that it has a line of its own.
    QVERIFY(text.startsWith("[General]\n"));
    QVERIFY(text.contains("\ntvn_app_mode=player\n"));
    QVERIFY(again.remove("tvn_app_mode"));
    // A newly opened store must no longer find the key, so the removal has reached the file and
    // not just the memory of `again`.
    QVERIFY(!TvnSettingsPreferenceStore(tvn::paths::preferencesFile()).contains("tvn_app_mode"));
  }

  // A text of shared pieces: joined, compared with a whole text, and a text
  // of one piece is that piece's own bytes.
  void textPiecesJoinAndCompare() {
    const QByteArray big(100'000, 'x');
    TvnTextPieces pieces;
    QVERIFY(pieces.isEmpty());
    QVERIFY(pieces.equals(QByteArrayView("")));
    pieces.append(QByteArrayLiteral("{\"a\":")).append(QByteArray()).append(big).append(QByteArrayLiteral("}"));
    // Four appends, three pieces: the empty one is not kept.
    QCOMPARE(pieces.pieces().size(), 3);
    // The text before the big piece has 5 bytes and the brace after it has 1.
    QCOMPARE(pieces.size(), big.size() + 6);
    const QByteArray whole = "{\"a\":" + big + "}";
    QCOMPARE(pieces.joined(), whole);
    QVERIFY(pieces.equals(QByteArrayView(whole)));
    QVERIFY(!pieces.equals(QByteArrayView(whole).chopped(1)));
    QByteArray late = whole;
    late[late.size() - 2] = 'y';  // differs in the middle piece's last byte
    QVERIFY(!pieces.equals(QByteArrayView(late)));
    TvnTextPieces twice(whole);
    twice.append(pieces);
    QCOMPARE(twice.joined(), whole + whole);
    QCOMPARE(TvnTextPieces(big).joined().constData(), big.constData());
  }

  // A large value stored from a worker while the UI thread keeps writing:
  // the store reads it back at once and keeps the keys written meanwhile.
  void preferencesTakeAValueFromAWorker() {
    TvnSettingsPreferenceStore store(tvn::paths::preferencesFile());
    const QString large = QStringLiteral("{\"teams\":[") + QString(500'000, QLatin1Char('x')) + QStringLiteral("]}");
    // Counts successful writes, each true adding 1. It is atomic because the worker adds to it
    // while the test's own thread goes on.
    std::atomic<int> stored = 0;
    std::unique_ptr<QThread> worker(QThread::create([&store, &large, &stored] {
      // The number at the end tells the three writes apart: the last one leaves a text ending in
      // 2.
      for (int i = 0; i < 3; ++i) stored += store.setStringConcurrently("tvn_local_player_state", large + QString::number(i));
    }));
    worker->start();
    for (int i = 0; i < 10; ++i) QVERIFY(store.setInt("tvn_count", i));
    // The worker uses the local variables by reference, so it has to be finished before they are
    // read or go out of scope.
    QVERIFY(worker->wait(60000));
    QCOMPARE(stored.load(), 3);
    QCOMPARE(*store.getString("tvn_local_player_state"), large + "2");
    QCOMPARE(*store.getInt("tvn_count"), qint64(9));
    // A new store reads from disk what both threads wrote; had either written back an old state of
    // the file, the other's key would be stale or gone.
    TvnSettingsPreferenceStore again(tvn::paths::preferencesFile());
    QCOMPARE(*again.getString("tvn_local_player_state"), large + "2");
    QCOMPARE(*again.getInt("tvn_count"), qint64(9));
  }

  // A value of 64 KiB or more lives in a file of its own beside the INI, so
  // the INI that every setting rewrites stays small; the store reads it the
  // same way, also one still kept in the INI by an older version, and moves it
  // back into the INI once it is small again.
  void largeValuesLiveBesideTheIni() {
    const QString iniPath = tvn::paths::preferencesFile();
    const QString large = QStringLiteral("{\"name\":\"Zoë\",\"x\":\"") + QString(70'000, QLatin1Char('x')) + QStringLiteral("\"}");
    // preferencesTakeAValueFromAWorker stores under the same key in the same file, so the test
    // begins by clearing it.
    QVERIFY(TvnSettingsPreferenceStore(iniPath).remove("tvn_local_player_state"));
    {
      // Written with QSettings directly, past the store, so that the large value really stands in
      // the INI. The block closes this object before the store opens the file.
      QSettings older(iniPath, QSettings::IniFormat);
      older.setValue("tvn_local_player_state", large + "old");
      older.sync();
    }
    TvnSettingsPreferenceStore store(iniPath);
    const QString file = store.largeValueFile("tvn_local_player_state");
    QCOMPARE(QFileInfo(file).dir().dirName(), QStringLiteral("Tenvaro.values"));
    QCOMPARE(QFileInfo(file).dir().absolutePath(), QFileInfo(iniPath).absolutePath() + "/Tenvaro.values");
    QCOMPARE(*store.getString("tvn_local_player_state"), large + "old");
    auto iniText = [&] {
      QFile raw(iniPath);
      return raw.open(QIODevice::ReadOnly) ? raw.readAll() : QByteArray();
    };

    QVERIFY(store.setString("tvn_local_player_state", large));
    // Rewrites the INI after the large value has moved out; the checks below see that this does
    // not bring the value back.
    QVERIFY(store.setInt("tvn_count", 3));
    QVERIFY(QFileInfo(file).isFile());
    QVERIFY(iniText().size() < 1024);
    QVERIFY(!iniText().contains("tvn_local_player_state"));
    TvnSettingsPreferenceStore again(iniPath);
    QCOMPARE(*again.getString("tvn_local_player_state"), large);
    QVERIFY(again.contains("tvn_local_player_state"));
    QCOMPARE(*again.getInt("tvn_count"), qint64(3));

    // Written through one store and read through the other: `store` wrote the large value itself
    // and must still notice that it is now small and back in the INI.
    QVERIFY(again.setStringConcurrently("tvn_local_player_state", QStringLiteral("{\"small\":true}")));
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(*store.getString("tvn_local_player_state"), QStringLiteral("{\"small\":true}"));
    QVERIFY(store.setStringConcurrently("tvn_local_player_state", large + "2"));
    QCOMPARE(*again.getString("tvn_local_player_state"), large + "2");
    QVERIFY(!iniText().contains("tvn_local_player_state"));
    // Bytes that are UTF-8 already land in the file as they are, and read
    // back as the same text; small ones still go into the INI.
    const QByteArray utf8 = (large + "3").toUtf8();
    QVERIFY(store.setUtf8Concurrently("tvn_local_player_state", utf8));
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), utf8);
    QCOMPARE(*again.getString("tvn_local_player_state"), large + "3");
    // Below the limit the same call goes to the INI and removes the value's own file, so an old
    // large text cannot be read in its place.
    QVERIFY(store.setUtf8Concurrently("tvn_local_player_state", QByteArrayLiteral("{\"name\":\"Zo\xc3\xab\"}")));
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(*again.getString("tvn_local_player_state"), QStringLiteral("{\"name\":\"Zoë\"}"));
    // Large once more, so that the removal below has a separate file to delete and not only an INI
    // entry.
    QVERIFY(store.setUtf8Concurrently("tvn_local_player_state", utf8));
    QVERIFY(!iniText().contains("tvn_local_player_state"));
    QVERIFY(store.remove("tvn_local_player_state"));
    QVERIFY(!again.contains("tvn_local_player_state"));
    QVERIFY(!again.getString("tvn_local_player_state"));
    QVERIFY(!QFileInfo::exists(file));
  }

  // A replacement is whole or absent: an owner-only file stays owner-only
  // even over a left-over temporary file with wider rights, and a staged
  // replacement that is never committed leaves the target and no temporary.
  void filesAreReplacedWhole() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("account-session.json"));
    tvn::files::writeFileAtomic(target, "old");
    {
      QFile leftover(target + ".tmp");
      QVERIFY(leftover.open(QIODevice::WriteOnly));
      leftover.write("stale, readable by all");
      leftover.close();
      // Qt's permission flags are hex digits, not the octal Unix ones: 0x6666 is read and write
      // for owner, user, group and others.
      QVERIFY(leftover.setPermissions(QFileDevice::Permissions(0x6666)));
    }
    tvn::files::writeFileAtomic(target, "secret", tvn::files::FileAccess::ownerOnly);
    QCOMPARE(tvn::files::readRegularFile(target).bytes, std::optional<QByteArray>("secret"));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
    // The mask drops the file type bits; 0600 is read and write for the owner alone. The rights of
    // the left-over file must not pass to the new one.
    QCOMPARE(int(info.st_mode & 0777), 0600);
    QVERIFY(!QFileInfo::exists(target + ".tmp"));

    {
      // The new content already stands in the temporary file while this object lives; leaving the
      // block without commit() deletes it.
      tvn::files::StagedReplacement staged(target, "never committed");
      QCOMPARE(tvn::files::readRegularFile(target + ".tmp").bytes, std::optional<QByteArray>("never committed"));
    }
    QCOMPARE(tvn::files::readRegularFile(target).bytes, std::optional<QByteArray>("secret"));
    QVERIFY(!QFileInfo::exists(target + ".tmp"));

    {
      tvn::files::StagedReplacement staged(target, "new");
      // Until commit() is called, readers of the target still get the old content.
      QCOMPARE(tvn::files::readRegularFile(target).bytes, std::optional<QByteArray>("secret"));
      staged.commit();
    }
    QCOMPARE(tvn::files::readRegularFile(target).bytes, std::optional<QByteArray>("new"));

    // A target that cannot be replaced keeps its folder as it was.
    const QString folder = dir.filePath(QStringLiteral("folder"));
    // A folder that is not empty stands where the file should go, so the write cannot succeed; it
    // must throw, and take its temporary file away again.
    QVERIFY(QDir().mkpath(folder + "/inside"));
    QVERIFY_THROWS_EXCEPTION(tvn::files::FileError, tvn::files::writeFileAtomic(folder, "x"));
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(!QFileInfo::exists(folder + ".tmp"));
  }

  void detachedTaskReportsItsException() {
    QString reported;
    bool ran = false;
    // A coroutine made from a lambda reaches its captures through the lambda object, so `failing`
    // must live until the task has ended; the waits below keep the function here meanwhile.
    auto failing = [&]() -> QCoro::Task<> {
      auto delay = tvn::sleepFor(std::chrono::milliseconds(5));
      co_await delay;
      ran = true;
      throw std::runtime_error("kaputt");
    };
    // Nobody awaits this task, so its exception has no caller to go to; the callback gets its text
    // instead.
    tvn::startDetached(failing(), "test", [&](const QString &message) { reported = message; });
    QTRY_VERIFY(ran);
    QTRY_COMPARE(reported, QStringLiteral("kaputt"));
  }

  void serialChainRunsStepsOneAfterAnother() {
    TvnSerialChain chain;
    QStringList order;
    // Makes a function that starts the step, not a step already running, so the chain can hold it
    // back until the one before has ended.
    auto step = [&](QString name, int ms, bool fail) -> std::function<QCoro::Task<>()> {
      return [&order, name, ms, fail]() -> QCoro::Task<> {
        order << name + " start";
        auto working = tvn::sleepFor(std::chrono::milliseconds(ms));
        co_await working;
        order << name + " end";
        if (fail) throw std::runtime_error("step failed");
      };
    };
    bool secondFailed = false;
    // The delays shrink from 30 to 5 to 1 ms: run side by side, c would end first and a last, and
    // the order checked below would not come out.
    auto first = chain.run(step("a", 30, false));
    // Awaits the step inside a task of its own, so that its exception is caught while the test
    // goes on to queue the next step. The parameter lives in the coroutine's frame, the captures
    // in `catching`.
    auto catching = [&chain, &secondFailed](std::function<QCoro::Task<>()> failing) -> QCoro::Task<> {
      try {
        auto running = chain.run(std::move(failing));
        co_await running;
      } catch (const std::runtime_error &) {
        secondFailed = true;
      }
    };
    // A QCoro task starts as soon as it is called, so b joins the chain here, ahead of c.
    auto second = catching(step("b", 5, true));
    auto third = chain.run(step("c", 1, false));
    QVERIFY(!chain.idle());
    // The last step can only end after the others, so waiting for it alone is enough.
    tvn::test::waitFor(std::move(third));
    QVERIFY(secondFailed);  // a failed step is reported to its caller, and the chain goes on
    QCOMPARE(order, (QStringList{"a start", "a end", "b start", "b end", "c start", "c end"}));
    QVERIFY(chain.idle());
  }

  void pickerRunnerPassesResultsThrough() {
    std::function<QCoro::Task<std::optional<QString>>()> cancelled = []() -> QCoro::Task<std::optional<QString>> {
      co_return std::nullopt;
    };
    std::function<QCoro::Task<std::optional<QString>>()> picked = []() -> QCoro::Task<std::optional<QString>> {
      co_return QStringLiteral("/music/a.mp3");
    };
    // An empty result means cancelled and must stay distinct from a path; the runner hands both on
    // unchanged.
    QVERIFY(!tvn::test::waitFor(runVisibleNativePicker(cancelled)));
    QCOMPARE(*tvn::test::waitFor(runVisibleNativePicker(picked)), QStringLiteral("/music/a.mp3"));
    // Without an installed service every picker reports "cancelled".
    QVERIFY(!tvn::test::waitFor(TvnPickerService::instance().pickFile({})));
    QVERIFY(!tvn::test::waitFor(TvnDialogService::instance().confirm({})));
  }

  // GCC 12 may destroy the temporaries of a co_await expression twice, so the
  // sources await named tasks only. Each offending line is printed here.
  void everyCoAwaitAwaitsANamedValue() {
    const ScriptRun run = checkNamedCoAwait();
    // The output is compared before the exit code, so a failure prints the offending lines.
    QCOMPARE(run.output, QString());
    QCOMPARE(run.exitCode, 0);
  }

  void namedCoAwaitCheckFlagsOnlyAwaitedTemporaries() {
    QTemporaryDir dir;
    tvn::test::host::writeFile(dir.filePath("temporary.cpp"), "co_await f();\n");
    tvn::test::host::writeFile(dir.filePath("named.cpp"), "auto p = f();\nco_await p;\n");
    // Tests the script itself: one file with an awaited temporary and one with a named task.
    // Without this, a script that never finds anything would let the test above pass.
    const ScriptRun run = checkNamedCoAwait({dir.path()});
    // One line per find, as path, line number and code; named.cpp must not appear, and a single
    // find is enough for exit code 1.
    QCOMPARE(run.output, dir.filePath("temporary.cpp") + ":1: co_await f();\n");
    QCOMPARE(run.exitCode, 1);
  }
};

// Declared by hand, as the functions are defined in other sources; if a name no longer matches, it
// shows only when linking.
QObject *makeNotifyAuditTest();
QObject *makeLayersTest();
QObject *makeHttpClientTest();

TVN_TEST_MAIN(new CommonTest, makeNotifyAuditTest(), makeLayersTest(), makeHttpClientTest())
#include "tst_common.moc"
