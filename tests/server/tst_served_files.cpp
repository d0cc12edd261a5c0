// Files the host serves, asked for over a real socket on loopback with the
// request line exactly as written: library media, built-in assets, the file
// list, the app downloads and their update page.

#include "host_test_support.h"
#include "raw_http.h"
#include "server_test_support.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_locale_controller.h"
#include "tvn_paths.h"
#include "tvn_test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

using tvn::Json;
using namespace tvn::test::server;
using tvn::test::host::writeFile;

namespace {

// Puts the target into the request line byte for byte, so escapes and dot-dots reach the host just
// as a test row spells them. Each entry in extraHeaders has to end in its own CRLF, because the
// next header follows directly. If no response came back, the result is a default RawResponse,
// which callers then compare like any other.
RawResponse get(TenvaroDesktopPageState &host, const QByteArray &target, const QByteArray &extraHeaders = {}) {
  const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: t\r\n" + extraHeaders + "Connection: close\r\n\r\n";
  const RawExchange exchange = rawExchangeServing(host.server()->fields().boundPort, {{request}}, std::chrono::seconds(20));
  const auto answers = exchange.responses();
  return answers.isEmpty() ? RawResponse{} : answers.last();
}

// Reads a file compiled into the binary through Qt's ":/" paths. A key that cannot be opened gives
// empty bytes rather than an error, so a caller must check the size before using the result as an
// expected value.
QByteArray resourceBytes(const QString &key) {
  QFile file(":/" + key);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Resident memory of this process, taken from Linux's /proc. The host runs in the same process, so
// its buffers count too. Gives 0 if the file cannot be opened or has no VmRSS line.
qint64 residentKiB() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  // A line such as "VmRSS:   51200 kB" loses its six-character label, is trimmed to "51200 kB" and
  // split at the blank, which leaves 51200.
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

// Opening with ReadWrite keeps the content but would create a file that is not there, so call it
// only for files already written, and after their last write, which would move the time again. By
// default a failed QVERIFY here leaves only this helper, not the calling test.
void setModified(const QString &path, const QDateTime &when) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadWrite));
  QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

}  // namespace

// Qt Test calls init() and cleanup() around each test and each of its data rows, so every row gets
// a new data root, a new working directory and a host of its own. A slot ending in _data fills the
// table that the slot of the same name reads with QFETCH.
class ServedFilesTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;
  // The library folder under the isolated data root. init() only works out the path; the folder
  // comes into being when a test puts something there.
  QString m_library;
  // The working directory from before the test, put back by cleanup().
  QString m_cwd;
  // The working directory while a test runs. The tests place app packages here to be found without
  // an environment variable.
  std::unique_ptr<QTemporaryDir> m_work;

 private slots:
  // The order matters: the isolated root must exist before userDataRoot() is asked for the library
  // path, and the old working directory must be noted before it is changed.
  void init() {
    m_root = tvn::test::host::isolatedHost();
    m_library = tvn::paths::userDataRoot() + "/library";
    // A value inherited from the developer's shell would otherwise decide which package the host
    // offers.
    qunsetenv("TVN_REMOTE_APK_PATH");
    qunsetenv("TVN_LINUX_DEB_PATH");
    m_cwd = QDir::currentPath();
    m_work = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(m_work->path());
  }
  // Runs after a failed test as well. Leaving the temporary directory comes first, because the
  // next init() replaces m_work and thereby deletes the folder, which must not be the current
  // directory then.
  void cleanup() {
    QDir::setCurrent(m_cwd);
    qunsetenv("TVN_REMOTE_APK_PATH");
    qunsetenv("TVN_LINUX_DEB_PATH");
  }

  // Every rule of a path from outside, in the form it arrives on the wire.
  void staticPaths_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("body");  // "" : not compared; ":<key>" : the built-in asset's bytes
    // The type expected for every mp3 row, whether the file comes from the library or is built in;
    // the image row expects a type of its own.
    const QByteArray octet = "application/octet-stream";
    const QByteArray json = "application/json; charset=utf-8";
    const QByteArray notFound = R"({"ok":false,"error":"Not found"})";
    QTest::newRow("encoded blank") << QByteArray("/library/a%20b.mp3") << 200 << octet << QByteArray("AB");
    // The decoded backslash counts as a folder separator, so Teams\A\song.mp3 finds
    // Teams/A/song.mp3. The climbing rows further down rely on the same reading.
    QTest::newRow("backslash as %5c inside") << QByteArray("/library/Teams%5cA%5csong.mp3") << 200 << octet << QByteArray("SONG");
    QTest::newRow("root prefix") << QByteArray("/Teams/A/song.mp3") << 200 << octet << QByteArray("SONG");
    // staticPaths() writes a click.mp3 holding LOCAL into the library, and that copy has to be the
    // one served.
    QTest::newRow("library before built-in") << QByteArray("/Countmaster/click.mp3") << 200 << octet << QByteArray("LOCAL");
    // Nothing is written to disk under this name, so the bytes must come from the built-in asset
    // whose key follows the colon.
    QTest::newRow("built-in library") << QByteArray("/Countmaster/Zaehlen%201-8%20Tempo%20120.mp3") << 200 << octet
                                      << QByteArray(":tenvaro_runtime/library/Countmaster/Zaehlen 1-8 Tempo 120.mp3");
    QTest::newRow("built-in under /library") << QByteArray("/library/Tabata/Intervall%2020-10.mp3") << 200 << octet
                                             << QByteArray(":tenvaro_runtime/library/Tabata/Intervall 20-10.mp3");
    QTest::newRow("image") << QByteArray("/library/cover.png") << 200 << QByteArray("image/png") << QByteArray("PNG");
    // Decodes to /library/../x.mp3. A real x.mp3 lies one level above the library, so a 404 here
    // means the climb was refused and not merely that the file was absent.
    QTest::newRow("%2e%2e") << QByteArray("/library/%2e%2e/x.mp3") << 404 << json << notFound;
    // Folded, this is /x.mp3, the target of the "no file route" row, and it must get the same
    // answer.
    QTest::newRow("dot-dot folded") << QByteArray("/static/../x.mp3") << 404 << json << notFound;
    QTest::newRow("dot-dot above root") << QByteArray("/library/../../x.mp3") << 404 << json << notFound;
    QTest::newRow("..%2f") << QByteArray("/library/..%2fx.mp3") << 404 << json << notFound;
    QTest::newRow("..%5c") << QByteArray("/library/..%5cx.mp3") << 404 << json << notFound;
    // From Teams/A the three steps up lead to Teams, to the library and then to the folder above
    // it, where the OUTSIDE file lies.
    QTest::newRow("%5c climbing") << QByteArray("/Teams/A%5c..%5c..%5c..%5cx.mp3") << 404 << json << notFound;
    // One round of decoding turns %252e into the literal text %2e. Only a second round would make
    // dots of it, and that must not happen.
    QTest::newRow("double-encoded dots stay dots") << QByteArray("/library/%252e%252e/x.mp3") << 404 << json << notFound;
    // Cut off at the null byte, the name would be "a b.mp3", which exists. The whole name has to
    // count, so the answer is 404.
    QTest::newRow("%00") << QByteArray("/library/a%20b.mp3%00.txt") << 404 << json << notFound;
    QTest::newRow("non-media file") << QByteArray("/library/notes.txt") << 404 << json << notFound;
    // In the library x.mp3 is a symbolic link to notes.txt. The name has a media ending but the
    // file behind it does not, and the target decides.
    QTest::newRow("media link to non-media") << QByteArray("/library/x.mp3") << 404 << json << notFound;
    // The folder does exist, since the song in Teams/A is written for every row.
    QTest::newRow("folder") << QByteArray("/library/Teams") << 404 << json << notFound;
    QTest::newRow("qrcode script") << QByteArray("/qrcode.min.js") << 200 << QByteArray("application/javascript; charset=utf-8")
                                   << QByteArray(":tenvaro_runtime/static/js/qrcode.min.js");
    QTest::newRow("logo") << QByteArray("/asset/logo.jpg") << 200 << QByteArray("image/jpeg")
                          << QByteArray(":tenvaro_runtime/static/media/logo.jpg");
    // The empty body leaves the content uncompared; only status, headers and the absence of
    // OUTSIDE are checked.
    QTest::newRow("static media") << QByteArray("/static/media/logo.jpg") << 200 << QByteArray("image/jpeg") << QByteArray();
    QTest::newRow("intro") << QByteArray("/intro.mp4") << 200 << QByteArray("video/mp4") << QByteArray();
    QTest::newRow("page") << QByteArray("/index.html") << 200 << QByteArray("text/html; charset=utf-8") << QByteArray();
    QTest::newRow("page for the remote") << QByteArray("/?remote=1") << 200 << QByteArray("text/html; charset=utf-8") << QByteArray();
    QTest::newRow("no such asset") << QByteArray("/static/nothing.js") << 404 << json << notFound;
    QTest::newRow("no file route") << QByteArray("/x.mp3") << 404 << json << notFound;
    QTest::newRow("route path, other method") << QByteArray("/api/cmd") << 404 << json << notFound;
  }

  void staticPaths() {
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, body);
    writeFile(m_library + "/a b.mp3", "AB");
    writeFile(m_library + "/Teams/A/song.mp3", "SONG");
    writeFile(m_library + "/Countmaster/click.mp3", "LOCAL");
    writeFile(m_library + "/cover.png", "PNG");
    writeFile(m_library + "/notes.txt", "secret");
    QVERIFY(QFile::link(m_library + "/notes.txt", m_library + "/x.mp3"));
    // What a climb out of the library would reach.
    writeFile(tvn::paths::userDataRoot() + "/x.mp3", "OUTSIDE");
    // A second bait in the working directory catches a path that is resolved against it instead of
    // the library.
    writeFile(m_work->path() + "/x.mp3", "OUTSIDE");
    auto host = startedHost();

    const RawResponse r = get(*host, target);
    QCOMPARE(r.status, status);
    QCOMPARE(r.header("Content-Type"), type);
    // Checked for every row, so error answers must carry this header too.
    QCOMPARE(r.header("Access-Control-Allow-Origin"), QByteArray("*"));
    if (body.startsWith(':')) {
      const QByteArray asset = resourceBytes(QString::fromUtf8(body.mid(1)));
      // resourceBytes() returns nothing for a wrong key, and an empty expectation could match an
      // empty answer, so the asset must first prove to be there.
      QVERIFY(asset.size() > 100);
      QCOMPARE(r.body, asset);
    } else if (!body.isEmpty()) {
      QCOMPARE(r.body, body);
    }
    QVERIFY(!r.body.contains("OUTSIDE"));
  }

  // The web remote page speaks the host's language, and follows a switch on
  // the next load.
  void remotePageFollowsTheHostLanguage() {
    // One host serves all four requests, so the language has to be applied per load and not once
    // at start.
    auto host = startedHost();
    const QByteArray german = get(*host, "/index.html").body;
    QVERIFY(german.contains("<html lang=\"de\">"));
    // The German page needs no translations and its table stays empty; the English one fills it
    // with pairs keyed by the German text.
    QVERIFY(german.contains("var TEXTS = {};"));
    QVERIFY(german.contains("data-t>Nichts spielt<"));
    TvnLocaleController::instance().setLanguage(TvnLanguage::English);
    const QByteArray english = get(*host, "/index.html").body;
    // Set back before the checks: a failing QVERIFY returns at once, and the controller is a
    // single instance that would carry English into later tests.
    TvnLocaleController::instance().setLanguage(TvnLanguage::German);
    QVERIFY(english.contains("<html lang=\"en\">"));
    for (const char *pair : {R"("Verbunden":"Connected")", R"("Nichts spielt":"Nothing playing")",
                             R"("Cut „%1“ läuft":"Cut “%1” playing")"})
      QVERIFY2(english.contains(pair), pair);
    // Shows two things at once: the page is German again after the switch back, and both addresses
    // give identical bytes.
    QCOMPARE(get(*host, "/?remote=1").body, german);
  }

  // A large library file goes out from the disk in pieces: the host's memory
  // stays flat and it keeps answering while the client reads.
  void largeFileIsStreamed() {
    // 200 MiB is 209715200 bytes, the figure expected in Content-Length below.
    constexpr qint64 size = 200ll * 1024 * 1024;
    // QFile does not create missing parent folders, and no other file is written to the library in
    // this test.
    QDir().mkpath(m_library);
    {
      QFile big(m_library + "/big.mp3");
      QVERIFY(big.open(QIODevice::WriteOnly));
      QVERIFY(big.resize(size));  // sparse: nothing written, all of it readable
    }
    auto host = startedHost();
    const quint16 port = host->server()->fields().boundPort;
    // Taken once the host is up, so its start does not count as growth.
    const qint64 before = residentKiB();

    std::atomic<qint64> received{0};
    std::atomic<bool> done{false};
    // Written by the reader thread alone and without a lock; the test may look at it only after
    // join().
    QByteArray head;
    // The client has its own thread because its blocking recv() would stop the event loop of the
    // test thread.
    std::thread reader([&] {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in sa{};
      sa.sin_family = AF_INET;
      sa.sin_port = htons(port);
      sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0) {
        const QByteArray request = "GET /library/big.mp3 HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n";
        ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        char buffer[65536];
        // The first 39 reads pause 25 ms each, about a second in all, and take at most 39 x 64
        // KiB, roughly 2.4 MiB. That is far below the half-way mark up to which the loop below
        // queries the host.
        int reads = 0;
        while (true) {
          const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
          // 0 means the host closed the connection, a negative value an error. Either ends the
          // loop, and a short transfer shows up later in the byte count.
          if (n <= 0) break;
          // Keeps the start of the answer for the header checks, at most 1023 bytes: 511 already
          // held plus 512 from one more read.
          if (head.size() < 512) head.append(buffer, qsizetype(std::min<ssize_t>(n, 512)));
          received += n;
          // A slow reader at first, so the transfer is still under way below.
          if (++reads < 40) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
      }
      ::close(fd);
      // Set last and also when connect() failed, since the loop on the test thread ends only on
      // this flag.
      done = true;
    });

    qint64 peak = before;
    int stateAnswers = 0;
    while (!done) {
      // Asks only after the first byte and before half the file has arrived, so a counted answer
      // falls within the transfer.
      if (received > 0 && received < size / 2) {
        const HttpResult state = http("GET", host->server()->loopbackBase() + "/api/state");
        if (state.status == 200 && state.json()["ok"] == Json(true)) ++stateAnswers;
      }
      peak = std::max(peak, residentKiB());
      QTest::qWait(5);  // the pace of the samples while the reader runs, not a wait for it
    }
    // Must come before the checks: a failing QVERIFY returns from the test, and destroying a
    // thread that is still joinable ends the whole process.
    reader.join();
    QVERIFY(head.startsWith("HTTP/1.1 200"));
    QVERIFY(head.contains("Content-Length: 209715200"));
    // The received count includes the response headers. They end with the blank line, whose four
    // characters the search result does not yet cover.
    const qint64 headerBytes = head.indexOf("\r\n\r\n") + 4;
    QCOMPARE(received.load() - headerBytes, size);
    QVERIFY2(stateAnswers > 0, "the host answered nothing while the file went out");
    // The limit is 48 MiB in KiB, under a quarter of the file, so holding the whole file in memory
    // would go past it.
    QVERIFY2(peak - before < 48 * 1024, qPrintable(QString("grew by %1 KiB").arg(peak - before)));
  }

  void fileList() {
    writeFile(m_library + "/Teams/a/main.mp3", "x");
    writeFile(m_library + "/Teams/B/extra.mp3", "x");
    auto host = startedHost();
    // The team names a track that is also in the library, which must still be listed once, and an
    // extra track with blanks around its path, which must be listed without them.
    TvnTestAccess::setTeams(*host->teams(),
                            {team(R"({"id":"t1","name":"A","track":"Teams/a/main.mp3","cmTrack":"Countmaster/click.mp3",
                                      "extraTracks":[{"id":"e","name":"E","track":" /abs/Zed.mp3 "}]})")},
                            "t1");
    const HttpResult r = http("GET", host->server()->loopbackBase() + "/api/files");
    QCOMPARE(r.status, 200);
    QStringList files;
    const Json list = r.json();
    for (const Json &f : list["files"]) files << tvn::qstr(f);
    // Each once, sorted without regard to case; the built-in library without its prefix.
    QCOMPARE(files.count("Teams/a/main.mp3"), 1);
    for (const QString &expected : {QStringLiteral("/abs/Zed.mp3"), QStringLiteral("Countmaster/click.mp3"),
                                    QStringLiteral("Sally/Kraft Ausdauer 100 BPM.mp3"), QStringLiteral("Teams/B/extra.mp3"),
                                    QStringLiteral("Tabata/Intervall 30-15.mp3")})
      QVERIFY2(files.contains(expected), qPrintable(expected));
    QStringList sorted = files;
    // If the list is already in order, sorting a copy changes nothing. The stable sort keeps names
    // that differ only in case as they came, so no order is demanded between those.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    QCOMPARE(files, sorted);
    // Compared by character code, B (66) would come before a (97) and the two would swap places.
    QVERIFY(files.indexOf("Teams/a/main.mp3") < files.indexOf("Teams/B/extra.mp3"));
  }

  void androidApp_data() {
    QTest::addColumn<QString>("envPath");     // "" unset; "missing"; "blank"; "custom"
    QTest::addColumn<bool>("cwdFile");
    QTest::addColumn<QByteArray>("buildText");  // "" : no .build file
    QTest::addColumn<QString>("expected");    // "custom", "cwd" or "" for none
    // True if the build number comes from the .build file, false if the modification time stands
    // in for it.
    QTest::addColumn<bool>("buildFromFile");
    // The blanks and the newline around 42 are ignored.
    QTest::newRow("preferred file, build 42") << "custom" << true << QByteArray(" 42\n") << "custom" << true;
    QTest::newRow("preferred file missing") << "missing" << true << QByteArray("7") << "cwd" << true;
    // A path of blanks counts as no path, and without a .build file the build falls back to the
    // modification time.
    QTest::newRow("preferred path blank") << "blank" << true << QByteArray() << "cwd" << false;
    // Zero is not accepted as a build number, nor is text that only begins with digits as in the
    // next row; both fall back to the modification time.
    QTest::newRow("build 0") << "" << true << QByteArray("0") << "cwd" << false;
    QTest::newRow("build junk") << "" << true << QByteArray("12a") << "cwd" << false;
    QTest::newRow("none") << "missing" << false << QByteArray() << "" << false;
  }

  // Where the Android app is found, its build number and the download.
  void androidApp() {
    QFETCH(QString, envPath);
    QFETCH(bool, cwdFile);
    QFETCH(QByteArray, buildText);
    QFETCH(QString, expected);
    QFETCH(bool, buildFromFile);
    const QString cwd = m_work->path();
    // Written for every row, yet it may be served only if the environment variable points to it.
    const QString custom = m_root->path() + "/apps/custom-remote.apk";
    writeFile(custom, "CUSTOM-APK");
    if (cwdFile) writeFile(cwd + "/Tenvaro-Android.apk", "CWD-APK-BYTES");
    const QString chosen = expected == "custom" ? custom : cwd + "/Tenvaro-Android.apk";
    if (!buildText.isEmpty()) {
      // The build file sits beside the app and swaps the last suffix: custom-remote.apk goes with
      // custom-remote.build.
      writeFile(QFileInfo(chosen).absolutePath() + "/" + QFileInfo(chosen).completeBaseName() + ".build", buildText);
    }
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(1700000000);
    // Skipped when no app is expected, because setModified() would create the very file that
    // should be missing.
    if (!expected.isEmpty()) setModified(chosen, modified);
    if (envPath == "custom") qputenv("TVN_REMOTE_APK_PATH", custom.toUtf8());
    if (envPath == "missing") qputenv("TVN_REMOTE_APK_PATH", (cwd + "/nope.apk").toUtf8());
    if (envPath == "blank") qputenv("TVN_REMOTE_APK_PATH", "  ");
    auto host = startedHost();
    const QString base = host->server()->loopbackBase();

    const HttpResult info = http("GET", base + "/api/remote_apk");
    const RawResponse download = get(*host, "/remote.apk");
    if (expected.isEmpty()) {
      QCOMPARE(info.status, 404);
      QCOMPARE(info.body, QByteArray(R"({"ok":false,"error":"apk_not_found"})"));
      QCOMPARE(download.status, 404);
      QCOMPARE(download.header("Content-Type"), QByteArray("text/plain; charset=utf-8"));
      QCOMPARE(download.body, QByteArray("Remote-APK nicht gefunden."));
      return;
    }
    const QByteArray bytes = expected == "custom" ? QByteArray("CUSTOM-APK") : QByteArray("CWD-APK-BYTES");
    const Json facts = info.json();
    QCOMPARE(info.status, 200);
    // The name is fixed and does not follow the file on disk, here or in the download header
    // below, even when custom-remote.apk is served.
    QCOMPARE(tvn::qstr(facts["name"]), QStringLiteral("Tenvaro-Android.apk"));
    QCOMPARE(tvn::qstr(facts["url"]), QStringLiteral("http://10.1.2.3:%1/remote.apk").arg(host->server()->fields().boundPort));
    QCOMPARE(tvn::qstr(facts["updateUrl"]), QStringLiteral("http://10.1.2.3:%1/remote-update").arg(host->server()->fields().boundPort));
    QCOMPARE(facts["size"], Json(bytes.size()));
    QCOMPARE(facts["modified"], Json(1700000000));
    // With "custom" the file says 42 and with "cwd" it says 7; in the remaining rows the build
    // equals the time set above.
    QCOMPARE(facts["build"], Json(buildFromFile ? (expected == "custom" ? 42 : 7) : 1700000000));
    QCOMPARE(tvn::qstr(facts["path"]), QFileInfo(chosen).absoluteFilePath());
    // The order of the keys is part of the answer: "ok" comes first and "path" eighth. Sorted by
    // name, "build" would lead.
    QCOMPARE(QString::fromStdString(facts.begin().key()), QStringLiteral("ok"));
    QCOMPARE(QString::fromStdString(std::next(facts.begin(), 7).key()), QStringLiteral("path"));

    QCOMPARE(download.status, 200);
    QCOMPARE(download.body, bytes);
    QCOMPARE(download.header("Content-Type"), QByteArray("application/vnd.android.package-archive"));
    QCOMPARE(download.header("content-disposition"), QByteArray("attachment; filename=\"Tenvaro-Android.apk\""));
    QCOMPARE(download.header("cache-control"), QByteArray("no-cache, no-store, must-revalidate"));
    QCOMPARE(download.header("pragma"), QByteArray("no-cache"));
    QCOMPARE(download.header("expires"), QByteArray("0"));
    QCOMPARE(download.header("Content-Length").toLongLong(), bytes.size());
  }

  // The Linux package: the preferred file, else the newest tenvaro_*.deb of build/deb.
  void linuxPackage() {
    const QString folder = m_work->path() + "/build/deb";
    // Started while no package exists. The same host must find the files written later, so the
    // lookup happens on each request.
    auto host = startedHost();
    RawResponse r = get(*host, "/tenvaro.deb");
    QCOMPARE(r.status, 404);
    QCOMPARE(r.body, QByteArray("Linux-DEB nicht gefunden."));

    // Only the first two files qualify. The others each miss one condition: the prefix, the ending
    // or the folder. The one in sub keeps its current time and is the newest of all, so searching
    // subfolders would pick it.
    writeFile(folder + "/tenvaro_1.0.deb", "ONE-ZERO");
    writeFile(folder + "/tenvaro_1.1.deb", "ONE-ONE");
    writeFile(folder + "/other_9.deb", "OTHER");
    writeFile(folder + "/tenvaro_9.deb.txt", "TXT");
    writeFile(folder + "/sub/tenvaro_9.deb", "SUB");
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1600000000);
    setModified(folder + "/tenvaro_1.1.deb", old);
    // 1.0 is made 60 seconds newer than 1.1, so choosing by version or by name would give the
    // wrong file.
    setModified(folder + "/tenvaro_1.0.deb", old.addSecs(60));
    setModified(folder + "/other_9.deb", old.addSecs(600));
    setModified(folder + "/tenvaro_9.deb.txt", old.addSecs(600));
    r = get(*host, "/tenvaro.deb");
    QCOMPARE(r.status, 200);
    QCOMPARE(r.body, QByteArray("ONE-ZERO"));
    QCOMPARE(r.header("Content-Type"), QByteArray("application/vnd.debian.binary-package"));
    QCOMPARE(r.header("content-disposition"), QByteArray("attachment; filename=\"tenvaro_1.0.deb\""));
    QCOMPARE(r.header("cache-control"), QByteArray("no-cache, no-store, must-revalidate"));

    writeFile(m_root->path() + "/pkg/mine.deb", "MINE");
    // Set while the host is running, so the variable too must be read per request. The preferred
    // file needs no tenvaro_ prefix, and the download carries its real name.
    qputenv("TVN_LINUX_DEB_PATH", (m_root->path() + "/pkg/mine.deb").toUtf8());
    r = get(*host, "/tenvaro.deb");
    QCOMPARE(r.body, QByteArray("MINE"));
    QCOMPARE(r.header("content-disposition"), QByteArray("attachment; filename=\"mine.deb\""));
  }

  void updatePage_data() {
    QTest::addColumn<QByteArray>("agent");
    QTest::addColumn<bool>("apk");
    QTest::addColumn<bool>("deb");
    QTest::addColumn<QString>("mainLink");
    QTest::addColumn<QString>("secondLink");  // "" : none
    QTest::addColumn<bool>("disabled");
    const QByteArray android = "Mozilla/5.0 (Linux; Android 14; Pixel 8) Chrome/120 Mobile";
    const QByteArray windows = "Mozilla/5.0 (Windows NT 10.0; Win64; x64)";
    const QByteArray x11 = "Mozilla/5.0 (X11; Ubuntu) Firefox/120";
    QTest::newRow("linux, no package") << x11 << true << false << "/remote.apk" << "/remote.apk" << false;
    QTest::newRow("android phone, both") << android << true << true << "/tenvaro.deb" << "/remote.apk" << false;
    QTest::newRow("windows, both") << windows << true << true << "/remote.apk" << "/tenvaro.deb" << false;
    // With nothing to offer, the main button still links to the Android app but is marked as
    // disabled.
    QTest::newRow("no user agent, nothing") << QByteArray() << false << false << "/remote.apk" << "" << true;
    QTest::newRow("linux, package only") << x11 << false << true << "/tenvaro.deb" << "" << false;
  }

  void updatePage() {
    QFETCH(QByteArray, agent);
    QFETCH(bool, apk);
    QFETCH(bool, deb);
    QFETCH(QString, mainLink);
    QFETCH(QString, secondLink);
    QFETCH(bool, disabled);
    // 3 x 1048576 + 104858 bytes is just over 3.1 x 1048576, which the page shows as 3.1 MB; the
    // unit is thus 1048576 bytes.
    if (apk) writeFile(m_work->path() + "/Tenvaro-Android.apk", QByteArray(3 * 1048576 + 104858, 'a'));
    // A package name that would be markup if it went in unescaped.
    if (deb) writeFile(m_work->path() + "/build/deb/tenvaro_<b>1.deb", QByteArray(1048576, 'd'));
    auto host = startedHost();
    // For an empty agent the header is left out altogether instead of being sent without a value.
    const RawResponse r = get(*host, "/remote-update", agent.isEmpty() ? QByteArray() : "User-Agent: " + agent + "\r\n");
    QCOMPARE(r.status, 200);
    QCOMPARE(r.header("Content-Type"), QByteArray("text/html; charset=utf-8"));
    const QString page = QString::fromUtf8(r.body);
    QVERIFY(page.contains("<html lang=\"de\">"));
    QVERIFY(page.contains("<title>Tenvaro Update</title>"));
    QVERIFY(page.contains("src=\"/static/media/logo.jpg\""));
    // Captures the link, the optional disabled mark and the label. The mark's group stays empty
    // when the attribute is absent, which the check on captured(2) relies on.
    const QRegularExpression button("<a class=\"btn\" href=\"([^\"]+)\"( aria-disabled=\"true\")?>([^<]+)</a>");
    const auto main = button.match(page);
    QVERIFY(main.hasMatch());
    QCOMPARE(main.captured(1), mainLink);
    QCOMPARE(main.captured(2).isEmpty(), !disabled);
    QCOMPARE(main.captured(3), mainLink == "/tenvaro.deb" ? QStringLiteral("Linux-App herunterladen (.deb)")
                                                          : QStringLiteral("Android-App herunterladen (.apk)"));
    const auto alt = QRegularExpression("<a class=\"alt\" href=\"([^\"]+)\">([^<]+)</a>").match(page);
    // The second link must be missing when the row names none, not merely differ.
    QCOMPARE(alt.hasMatch(), !secondLink.isEmpty());
    if (alt.hasMatch()) {
      QCOMPARE(alt.captured(1), secondLink);
      QCOMPARE(alt.captured(2), secondLink == "/tenvaro.deb" ? QStringLiteral("Stattdessen Linux-App (.deb) laden")
                                                             : QStringLiteral("Stattdessen Android-App (.apk) laden"));
    }
    if (disabled)
      QVERIFY(page.contains("Keine passende App-Datei gefunden. Erst APK/DEB bauen."));
    else if (mainLink == "/remote.apk")
      QVERIFY(page.contains("Tenvaro-Android.apk bereit - 3.1 MB"));
    else
      QVERIFY(page.contains("tenvaro_&lt;b&gt;1.deb bereit - 1.0 MB"));
    // The escaped form reads &lt;b&gt;1, so a raw tag before the 1 could only come from a package
    // name inserted unescaped.
    QVERIFY(!page.contains("<b>1"));
  }
};

// Gives access to the class, which is defined only in this source file. The object has no parent,
// so the caller has to delete it.
QObject *makeServedFilesTest() { return new ServedFilesTest; }

#include "tst_served_files.moc"
