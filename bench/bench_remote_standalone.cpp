// The device's standalone transfers against the real program as host, one
// team with a 10 MB MP3 made by ffmpeg:
//   - download + import: the remote's download of the team's package into a
//     temporary file, its checked read, the MP3 put in place and the state
//     stored, against `curl` of the same package, `unzip -q` of it and an
//     fsync of what unzip wrote (a system-wide `sync` would wait for other
//     programs' writes);
//   - build + upload: the remote's package of its stored document posted to
//     the host, against `zip -q -r -n .mp3` of the same files and a `curl`
//     POST of that zip (the host imports both);
//   - the longest stall of the remote's UI thread during either, seen by a
//     1 ms timer, against a 60 Hz frame (16.7 ms).
// Medians of --runs runs; prints times and ratios.
//
//   unshare -rn sh -c 'ip link set lo up; build/bench/tvn-bench-remote-standalone [--runs 5] [--megabytes 10]'

#include "bench_remote_host.h"
#include "bench_netns.h"
#include "bench_stats.h"
#include "bench_transfer_tools.h"
#include "remote_device.h"
#include "tenvaro_android_native_remote_page_state.h"
#include "tvn_async.h"
#include "tvn_json.h"

#include <QCommandLineParser>
#include <QDirIterator>
#include <QGuiApplication>
#include <fcntl.h>
#include <unistd.h>

using tvn::bench::median;
using tvn::bench::spinUntil;
using tvn::bench::fsyncTree;
using tvn::bench::runProcess;
using tvn::bench::StallWatch;

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCommandLineParser cli;
  cli.addHelpOption();
  const QCommandLineOption runsOpt("runs", "Runs per measure.", "n", "5");
  const QCommandLineOption mbOpt("megabytes", "Size of the MP3.", "n", "10");
  const QCommandLineOption programOpt("program", "the Tenvaro program", "path", QStringLiteral(TVN_PROGRAM));
  cli.addOptions({runsOpt, mbOpt, programOpt});
  cli.process(app);
  if (tvn::bench::refuseOutsideOwnNamespace(argv[0])) return 2;
  const int runs = std::max(1, cli.value(runsOpt).toInt());
  const int megabytes = std::max(1, cli.value(mbOpt).toInt());

  QTemporaryDir work;
  const QString mp3 = work.path() + "/song.mp3";
  const int seconds = megabytes * 8 * 1024 * 1024 / 320000 + 1;
  if (QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", QString("sine=frequency=440:duration=%1").arg(seconds),
                                   "-ac", "2", "-b:a", "320k", mp3}) != 0) {
    std::fprintf(stderr, "ffmpeg could not make the MP3\n");
    return 1;
  }
  std::printf("MP3: %.1f MB\n", double(QFileInfo(mp3).size()) / 1e6);
  const TvnTeamPtr team = TvnTeam::fromJson(tvn::Json::parse(R"({"id":"b","name":"Bench","track":"teams/Bench/main/song.mp3"})"));
  tvn::bench::HostProgram host;
  if (!host.start(cli.value(programOpt), {team}, [&](const QString &dataRoot) {
        QDir().mkpath(dataRoot + "/library/teams/Bench/main");
        QFile::copy(mp3, dataRoot + "/library/teams/Bench/main/song.mp3");
      })) {
    std::fprintf(stderr, "the host did not start\n");
    return 1;
  }

  TvnRemoteDevice device = TvnRemoteDevice::process();
  device.preferences = std::make_shared<TvnMemoryPreferenceStore>();
  device.dataRoot = work.path() + "/device";
  TenvaroAndroidNativeRemotePageState page(device);
  auto &connection = *page.connection();
  connection.setIdentity(QStringLiteral("bench-remote"), QStringLiteral("Bench"));
  connection.switchServer(QUrl(QStringLiteral("http://127.0.0.1:8000")));
  if (!spinUntil([&] {
        tvn::runToEnd(page.flows()->pollState());
        return connection.connected() && !page.mirror()->teams().empty();
      }, 60000)) {
    std::fprintf(stderr, "the host never answered\n");
    return 1;
  }
  connection.cancelPoll();
  QObject::connect(page.screens(), &TvnRemoteScreens::remoteNotice, [](const QString &text) {
    if (!text.contains("geladen") || text.contains("nicht")) std::fprintf(stderr, "notice: %s\n", qPrintable(text));
  });
  StallWatch watch;
  const QString url = "http://127.0.0.1:8000/api/team_package?cid=curl&cname=curl&native=1&teamId=b";

  std::vector<double> downloadMs, downloadStall, curlMs;
  for (int i = 0; i < runs; ++i) {
    QDir(device.dataRoot).removeRecursively();
    device.preferences->remove(TvnRemoteStandalone::kLocalStateKey);
    watch.start();
    QElapsedTimer t;
    t.start();
    tvn::runToEnd(page.flows()->downloadStandaloneTeamPackage(QStringList{"b"}));
    downloadMs.push_back(double(t.nsecsElapsed()) / 1e6);
    downloadStall.push_back(watch.stop());
    if (!QFile::exists(device.dataRoot + "/library/teams/Bench/main/song.mp3")) {
      std::fprintf(stderr, "the download wrote no song\n");
      return 1;
    }
    const QString out = work.path() + "/curl";
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    QElapsedTimer c;
    c.start();
    runProcess("curl", {"-s", "-f", "-o", out + "/p.zip", url}, out);
    runProcess("unzip", {"-q", "-o", out + "/p.zip", "-d", out + "/x"}, out);
    fsyncTree(out + "/x");
    curlMs.push_back(double(c.nsecsElapsed()) / 1e6);
  }

  // The device's document names its song in its own library.
  const tvn::Json document = {{"teams", {team->toJson()}}, {"currentId", "b"}};
  const QString tree = work.path() + "/tree";
  runProcess("unzip", {"-q", "-o", work.path() + "/curl/p.zip", "-d", tree}, work.path());
  std::vector<double> uploadMs, uploadStall, zipCurlMs;
  for (int i = 0; i < runs; ++i) {
    watch.start();
    QElapsedTimer t;
    t.start();
    tvn::runToEnd(page.flows()->uploadStandaloneTeamPackage(document));
    uploadMs.push_back(double(t.nsecsElapsed()) / 1e6);
    uploadStall.push_back(watch.stop());
    QFile::remove(work.path() + "/z.zip");
    QElapsedTimer z;
    z.start();
    runProcess("zip", {"-q", "-r", "-n", ".mp3", work.path() + "/z.zip", "."}, tree);
    runProcess("curl", {"-s", "-f", "-o", "/dev/null", "-H", "Content-Type: application/octet-stream", "--data-binary",
                        "@" + work.path() + "/z.zip", "http://127.0.0.1:8000/api/team_package_import"},
               work.path());
    zipCurlMs.push_back(double(z.nsecsElapsed()) / 1e6);
  }

  const double d = median(downloadMs), c = median(curlMs), u = median(uploadMs), zc = median(zipCurlMs);
  const double stall = std::max(*std::max_element(downloadStall.begin(), downloadStall.end()),
                                *std::max_element(uploadStall.begin(), uploadStall.end()));
  for (std::size_t i = 0; i < downloadStall.size(); ++i)
    std::printf("run %zu: stall %.1f ms download, %.1f ms upload\n", i + 1, downloadStall[i], uploadStall[i]);
  std::printf("%-18s %8.1f ms  %.2fx of curl + unzip -q + fsync (%.1f ms)  [goal <= 1.5x]\n", "download + import", d, d / c, c);
  std::printf("%-18s %8.1f ms  %.2fx of zip + curl (%.1f ms)  [goal <= 1.5x]\n", "build + upload", u, u / zc, zc);
  std::printf("%-18s %8.1f ms  %.2fx of a 16.7 ms frame (longest, all runs)  [goal <= 3x]\n", "UI stall", stall, stall / 16.7);
  return 0;
}
