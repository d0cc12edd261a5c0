// Team packages against the standard zip tools, on one team with a 10 MB MP3
// made by ffmpeg:
//   - export: the host's file export (documents, the MP3, the zip written)
//     against `zip -q -r` of the same files, and against `zip -q -r -n .mp3`
//     (which stores the MP3 as the export does);
//   - import: the host's import of the package bytes (checked read, media
//     inflated and renamed into place, teams applied, state saved) against
//     `unzip -q` of the same package followed by an fsync of each file and
//     folder it wrote (a system-wide `sync` would wait for other programs' writes);
//   - the longest stall of the UI thread during either, seen by a 1 ms timer.
// Medians of --runs runs; prints times and ratios.
//
//   build/bench/tvn-bench-team-package [--runs 5] [--megabytes 10]

#include "bench_stats.h"
#include "bench_transfer_tools.h"
#include "../tests/support/host_test_access.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_async.h"
#include "tvn_json.h"
#include "tvn_paths.h"

#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using tvn::bench::median;
using tvn::bench::fsyncTree;
using tvn::bench::runProcess;
using tvn::bench::StallWatch;

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  tvn::paths::redirectXdgDirs(home.path() + "/xdg");
  qputenv("HOME", QFile::encodeName(home.path() + "/home"));
  QGuiApplication app(argc, argv);
  QCommandLineParser cli;
  cli.addHelpOption();
  const QCommandLineOption runsOpt("runs", "Runs per measure.", "n", "5");
  const QCommandLineOption mbOpt("megabytes", "Size of the MP3.", "n", "10");
  cli.addOptions({runsOpt, mbOpt});
  cli.process(app);
  const int runs = std::max(1, cli.value(runsOpt).toInt());
  const int megabytes = std::max(1, cli.value(mbOpt).toInt());

  // A real MP3 of about the asked size: 320 kbit/s.
  const QString mp3 = home.path() + "/song.mp3";
  const int seconds = megabytes * 8 * 1024 * 1024 / 320000 + 1;
  if (QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", QString("sine=frequency=440:duration=%1").arg(seconds),
                                   "-ac", "2", "-b:a", "320k", mp3}) != 0) {
    std::fprintf(stderr, "ffmpeg could not make the MP3\n");
    return 1;
  }
  const QString libraryRoot = tvn::paths::localLibraryRoot();
  QDir().mkpath(libraryRoot + "/teams/Bench/main");
  QFile::copy(mp3, libraryRoot + "/teams/Bench/main/song.mp3");
  std::printf("MP3: %.1f MB\n", double(QFileInfo(mp3).size()) / 1e6);

  TenvaroDesktopPageState host;
  TvnTestAccess::setTeams(*host.teams(),
                          {TvnTeam::fromJson(tvn::Json::parse(R"({"id":"b","name":"Bench","track":"teams/Bench/main/song.mp3"})"))},
                          QStringLiteral("b"));
  StallWatch watch;

  // --- export ---
  std::vector<double> exportMs, exportStall, zipMs, zipStoreMs;
  const QString downloads = home.path() + "/home/Downloads";
  QString packagePath;
  for (int i = 0; i < runs; ++i) {
    QDir(downloads).removeRecursively();
    watch.start();
    QElapsedTimer t;
    t.start();
    tvn::runToEnd(host.packages()->exportTeamZip());
    exportMs.push_back(double(t.nsecsElapsed()) / 1e6 - 180.0);  // less the notice's fixed 180 ms
    exportStall.push_back(watch.stop());
    const QStringList made = QDir(downloads).entryList({"*.zip"}, QDir::Files);
    if (made.isEmpty()) {
      std::fprintf(stderr, "no package written\n");
      return 1;
    }
    packagePath = home.path() + "/package.zip";
    QFile::remove(packagePath);
    QFile::copy(downloads + "/" + made.first(), packagePath);
  }
  // The same files as a folder tree, zipped by the standard tool.
  const QString tree = home.path() + "/tree";
  QDir().mkpath(tree);
  runProcess("unzip", {"-q", "-o", packagePath, "-d", tree}, home.path());
  for (int i = 0; i < runs; ++i) {
    QFile::remove(home.path() + "/z.zip");
    zipMs.push_back(runProcess("zip", {"-q", "-r", home.path() + "/z.zip", "."}, tree));
    QFile::remove(home.path() + "/z.zip");
    zipStoreMs.push_back(runProcess("zip", {"-q", "-r", "-n", ".mp3", home.path() + "/z.zip", "."}, tree));
  }

  // --- import ---
  QFile packageFile(packagePath);
  packageFile.open(QIODevice::ReadOnly);
  const QByteArray package = packageFile.readAll();
  std::vector<double> importMs, importStall, unzipMs;
  for (int i = 0; i < runs; ++i) {
    QDir(libraryRoot).removeRecursively();
    watch.start();
    QElapsedTimer t;
    t.start();
    tvn::runToEnd(host.packages()->importTeamZipBytes(package, "Bench", false));
    importMs.push_back(double(t.nsecsElapsed()) / 1e6);
    importStall.push_back(watch.stop());
    tvn::runToEnd(host.store()->localSaveIdle());
    const QString out = home.path() + "/unzipped";
    QDir(out).removeRecursively();
    QElapsedTimer u;
    u.start();
    runProcess("unzip", {"-q", "-o", packagePath, "-d", out}, home.path());
    fsyncTree(out);
    unzipMs.push_back(double(u.nsecsElapsed()) / 1e6);
  }

  const double e = median(exportMs), z = median(zipMs), zs = median(zipStoreMs);
  const double im = median(importMs), uz = median(unzipMs);
  std::printf("%-8s %10s  %s\n", "measure", "median", "compared");
  std::printf("%-8s %8.1f ms  %.2fx of zip -q -r (%.1f ms); %.2fx of zip -q -r -n .mp3 (%.1f ms)  [goal <= 1.2x zip -q -r]\n",
              "export", e, e / z, z, e / zs, zs);
  std::printf("%-8s %8.1f ms  %.2fx of unzip -q + fsync of its files (%.1f ms)  [goal <= 1.5x]\n", "import", im, im / uz, uz);
  std::printf("%-8s %8.1f ms export, %.1f ms import (longest, all runs)  [goal <= 50 ms]\n", "UI stall",
              *std::max_element(exportStall.begin(), exportStall.end()),
              *std::max_element(importStall.begin(), importStall.end()));
  return 0;
}
