// Song files between peers over the real server: descriptors whose hashes
// match sha256sum, one hash per file however many peers ask at once, only
// servable files described, and the song route with its version check and
// its refusals.

#include "host_test_access.h"
#include "host_test_support.h"
#include "server_test_support.h"
#include "tvn_paths.h"
#include "tvn_test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using tvn::Json;
using namespace tvn::test::server;

namespace {

// Runs the system's own tool so the expected hash does not come from the host's hashing code. The
// tool prints the hash, then spaces, then the path, and the first field is kept. If the tool can't
// run, the result is empty and the comparisons fail.
QString sha256sum(const QString &file) {
  QProcess process;
  process.start("sha256sum", {file});
  process.waitForFinished();
  return QString::fromLatin1(process.readAllStandardOutput()).section(' ', 0, 0);
}

// Same size and seed give the same content, so a test can rebuild an expected body without reading
// the file. The multiplication comes before the remainder: at i = 9, 279 % 251 adds 28 to the
// seed.
QByteArray bytes(int size, char seed) {
  QByteArray data(size, Qt::Uninitialized);
  for (int i = 0; i < size; ++i) data[i] = char(seed + i * 31 % 251);
  return data;
}

// Team "a": program p1 on song.mp3, count-master cm.mp3, extras on a text
// file, a FIFO and a link, all named as media where the slot allows it.
void songFixture(TenvaroDesktopPageState &host, const QString &lib) {
  tvn::test::host::writeFile(lib + "/song.mp3", bytes(300000, 'a'));
  tvn::test::host::writeFile(lib + "/cm.mp3", bytes(1000, 'c'));
  tvn::test::host::writeFile(lib + "/notes.txt", "not music");
  // Opening a FIFO for reading blocks while nobody writes to it, so a host that opened this one to
  // hash or serve it would hang.
  QVERIFY(::mkfifo(QFile::encodeName(lib + "/pipe.mp3").constData(), 0600) == 0);
  // The link's own name ends in .mp3 while its target is the text file, so a look at the name
  // alone would let it through.
  QVERIFY(QFile::link(lib + "/notes.txt", lib + "/linked.mp3"));
  QVERIFY(QDir(lib).mkpath("folder.mp3"));
  // Track p2 names gone.mp3, which is not written above: a well-formed slot without a file.
  TvnTestAccess::setTeams(*host.teams(),
                          {team(R"({"id":"a","name":"A","seasonEpoch":5,"cmTrack":"cm.mp3",
                                    "mainPrograms":[{"id":"p1","name":"Kür","track":"song.mp3"},
                                                    {"id":"p2","name":"Alt","track":"gone.mp3"}],
                                    "extraTracks":[{"id":"txt","name":"T","track":"notes.txt"},
                                                   {"id":"fifo","name":"F","track":"pipe.mp3"},
                                                   {"id":"link","name":"L","track":"linked.mp3"},
                                                   {"id":"dir","name":"D","track":"folder.mp3"}]})")},
                          "a");
}

}  // namespace

class SongRouteTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

 private slots:
  // Runs before each test function. Assigning the new directory deletes the previous one, so no
  // test sees another's files.
  void init() { m_root = tvn::test::host::isolatedHost(); }

  // Hashes equal sha256sum's; only the slots the route would serve are
  // described; five peers asking at once read each file once.
  void descriptorsAndHashing() {
    auto host = startedHost();
    const QString lib = tvn::paths::localLibraryRoot();
    songFixture(*host, lib);
    const QString url = host->server()->loopbackBase() + "/api/state?stageLink=1";
    // One manager per request, so the five peers share no connection. The proxy is switched off
    // because the requests go to the loopback address.
    std::vector<std::unique_ptr<QNetworkAccessManager>> managers;
    std::vector<QNetworkReply *> replies;
    for (int i = 0; i < 5; ++i) {
      managers.push_back(std::make_unique<QNetworkAccessManager>());
      managers.back()->setProxy(QNetworkProxy::NoProxy);
      // get() returns at once, so all five requests are issued before the loop below waits for the
      // first answer.
      replies.push_back(managers.back()->get(QNetworkRequest(QUrl(url))));
    }
    for (QNetworkReply *reply : replies) {
      QSignalSpy done(reply, &QNetworkReply::finished);
      // A reply may already have finished while an earlier one was awaited. The spy would miss
      // that past signal and wait in vain, hence isFinished() first.
      QVERIFY(reply->isFinished() || done.wait(20000));
      QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
      const Json songs = Json::parse(reply->readAll().toStdString())["stageLinkSongs"];
      QStringList described;
      for (const Json &song : songs) described << QString::fromStdString(song["slot"].get<std::string>());
      // The order is part of the check: program first, then count-master. The missing p2 and the
      // four extra tracks must not appear.
      QCOMPARE(described, (QStringList{"program:p1", "countmaster"}));
      QCOMPARE(QString::fromStdString(songs[0]["contentHash"].get<std::string>()), sha256sum(lib + "/song.mp3"));
      QCOMPARE(QString::fromStdString(songs[1]["contentHash"].get<std::string>()), sha256sum(lib + "/cm.mp3"));
      reply->deleteLater();
    }
    // Five answers with two songs each would need ten hashes without sharing. Two means one per
    // servable file, and none spent on the files left out.
    QCOMPARE(TvnTestAccess::contentHashesComputed(*host->peerSync()), 2);
  }

  void songRoute() {
    auto host = startedHost();
    const QString lib = tvn::paths::localLibraryRoot();
    songFixture(*host, lib);
    QFile file(lib + "/song.mp3");
    // ReadWrite keeps the content, where WriteOnly alone would truncate the file. The time ends in
    // 123 ms so that a lost fraction shows up in the modified-at checks below.
    QVERIFY(file.open(QIODevice::ReadWrite) &&
                file.setFileTime(QDateTime::fromMSecsSinceEpoch(1'700'000'000'123), QFileDevice::FileModificationTime));
    file.close();
    const QString hash = sha256sum(lib + "/song.mp3");
    const QString base = host->server()->loopbackBase() + "/api/vozad_idod/song?";
    // A fixed id gives the header and the refusal body a known value to compare with.
    TvnTestAccess::setServerId(*host->peerSync(), "tvn-self");

    // The hash is sent in upper case and must still match; the headers return it in lower case.
    const HttpResult ok = http("GET", base + "teamId=a&slot=program:p1&expectedHash=" + hash.toUpper());
    QCOMPARE(ok.status, 200);
    QCOMPARE(ok.body, bytes(300000, 'a'));
    QCOMPARE(ok.header("Content-Type"), QByteArray("application/octet-stream"));
    QCOMPARE(ok.header("Content-Length"), QByteArray("300000"));
    QCOMPARE(ok.header("x-tenvaro-file-name"), QByteArray("song.mp3"));
    QCOMPARE(ok.header("x-tenvaro-track-path"), QByteArray("song.mp3"));
    QCOMPARE(ok.header("x-tenvaro-modified-at"), QByteArray("1700000000.123"));
    QCOMPARE(ok.header("x-tenvaro-content-sha256"), hash.toLatin1());
    QCOMPARE(ok.header("x-tenvaro-revision"), hash.toLatin1());
    QCOMPARE(ok.header("x-tenvaro-server-id"), QByteArray("tvn-self"));
    // Without an expected hash or revision the current file is served unchecked.
    QCOMPARE(http("GET", base + "teamId=a&slot=countmaster").body, bytes(1000, 'c'));

    // Another version than the one offered: the current one in the answer.
    Json changed = Json::object();
    changed["ok"] = false;
    changed["error"] = "song_version_changed";
    changed["serverId"] = "tvn-self";
    changed["teamId"] = "a";
    changed["slot"] = "program:p1";
    changed["contentHash"] = hash.toStdString();
    changed["revision"] = hash.toStdString();
    changed["size"] = 300000;
    changed["modifiedAt"] = 1700000000.123;
    // Either parameter alone must cause the refusal: a well-formed hash that doesn't match, or a
    // revision that is no hash at all. The whole object is compared, so an extra field fails too.
    for (const QString &query : {QString("&expectedHash=") + QString(64, 'f'), QString("&expectedRevision=old")}) {
      const HttpResult refused = http("GET", base + "teamId=a&slot=program:p1" + query);
      QCOMPARE(refused.status, 409);
      QCOMPARE(refused.json(), changed);
    }

    // Refusals, none of them waiting on the FIFO.
    const Json notFound = Json{{"ok", false}, {"error", "song_not_found"}};
    // In order: unknown team, unknown program, unknown slot kind, missing file, text file, FIFO,
    // link, folder, and no team id. The last is refused although "a" is the current team. All get
    // the same body, so the answer doesn't reveal the reason.
    for (const char *query : {"teamId=x&slot=countmaster", "teamId=a&slot=program:nope", "teamId=a&slot=bogus",
                              "teamId=a&slot=program:p2", "teamId=a&slot=extra:txt", "teamId=a&slot=extra:fifo",
                              "teamId=a&slot=extra:link", "teamId=a&slot=extra:dir", "slot=countmaster"}) {
      const HttpResult refused = http("GET", base + query);
      // The query serves as the failure message, naming the case that broke.
      QVERIFY2(refused.status == 404, query);
      QCOMPARE(refused.json(), notFound);
    }
    // This slot was served to GET above, so only the method can cause the 404.
    QCOMPARE(http("POST", base + "teamId=a&slot=countmaster", "{}").status, 404);
  }
};

// Lets the class stay private to its source file. The object has no parent, so the caller has to
// delete it.
QObject *makeSongRouteTest() { return new SongRouteTest; }
#include "tst_song_route.moc"
