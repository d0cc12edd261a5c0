// Start-up, the shared JSON writer, the passes the loopback poll makes over a
// state document without decoding it, and the boot's read of the local file.
//   QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software build/bench/tvn-bench-foundation

#include "bench_library.h"
#include "local_state_store.h"
#include "state_markers.h"
#include "team_library.h"
#include "tvn_app_main.h"
#include "tvn_paths.h"
#include "tvn_json.h"
#include "tvn_preferences.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

tvn::Json sampleLibrary(int teams) {
  tvn::Json doc = tvn::Json::object();
  doc["teams"] = tvn::Json::array();
  for (int t = 0; t < teams; ++t) {
    tvn::Json team = tvn::Json::object();
    team["id"] = "team-" + std::to_string(t);
    team["name"] = "Team " + std::to_string(t);
    team["volMain"] = 80.0;
    team["segments"] = tvn::Json::array();
    for (int c = 0; c < 40; ++c)
      team["segments"].push_back({{"name", "Cut " + std::to_string(c)}, {"start", c * 12.5}, {"end", c * 12.5 + 8.0}});
    doc["teams"].push_back(team);
  }
  return doc;
}

void BM_JsonWriteLibrary(benchmark::State &state) {
  const tvn::Json doc = sampleLibrary(int(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    const QByteArray text = tvn::jsonToBytes(doc);
    bytes = size_t(text.size());
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}
BENCHMARK(BM_JsonWriteLibrary)->Arg(20)->Arg(200);

void BM_JsonParseLibrary(benchmark::State &state) {
  const QByteArray text = tvn::jsonToBytes(sampleLibrary(int(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(tvn::parseJson(QByteArrayView(text)));
  state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
}
BENCHMARK(BM_JsonParseLibrary)->Arg(20)->Arg(200);

void BM_StateDocumentDecode(benchmark::State &state) {
  const QByteArray text = tvn::bench::stateDocumentText(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(tvn::parseJson(QByteArrayView(text)));
  state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
}
BENCHMARK(BM_StateDocumentDecode)->Arg(100)->Unit(benchmark::kMillisecond);

// The poll's validity check of /api/poll.
void BM_StateDocumentCheck(benchmark::State &state) {
  const QByteArray text = tvn::bench::stateDocumentText(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(tvn::isJsonText(QByteArrayView(text)));
  state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
}
BENCHMARK(BM_StateDocumentCheck)->Arg(100)->Unit(benchmark::kMillisecond);

// The poll's look at the markers of /api/state.
void BM_StateDocumentMarkers(benchmark::State &state) {
  const QByteArray text = tvn::bench::stateDocumentText(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(tvn::server::readStateMarkers(QByteArrayView(text)));
  state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
}
BENCHMARK(BM_StateDocumentMarkers)->Arg(100)->Unit(benchmark::kMillisecond);

// The local state file of a library of `teams` x 40 cuts as the host saves it.
QByteArray localStateFileText(int teams) {
  tvn::Json list = tvn::Json::array();
  for (const auto &team : tvn::bench::buildLibrary(teams, 40)) list.push_back(team->toJson());
  tvn::Json doc = tvn::Json::object();
  doc["teams"] = std::move(list);
  doc["currentId"] = "team-1000";
  return tvn::jsonToBytesIndented(doc, 2);
}

// The boot's read of it the way it once was: the whole document decoded, then
// its team records made with their texts.
void BM_LocalStateReadWhole(benchmark::State &state) {
  const QByteArray text = localStateFileText(int(state.range(0)));
  for (auto _ : state) {
    auto document = tvn::parseJson(QByteArrayView(text));
    std::vector<TvnTeamPtr> records;
    for (const auto &entry : (*document)["teams"]) {
      records.push_back(TvnTeam::fromJson(entry));
      records.back()->texts();
    }
    benchmark::DoNotOptimize(records.data());
  }
  state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
}
BENCHMARK(BM_LocalStateReadWhole)->Arg(100)->Unit(benchmark::kMillisecond);

// The boot's read as it is: records made one entry at a time, texts with them.
// The parse builds each entry's tree at its final size.
void BM_LocalStateRead(benchmark::State &state) {
  const QByteArray text = localStateFileText(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(tvnReadLocalStateText(QByteArrayView(text)));
  state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
}
BENCHMARK(BM_LocalStateRead)->Arg(100)->Unit(benchmark::kMillisecond);

// From an empty window to the role selection page on screen.
void BM_RootViewToRoleSelection(benchmark::State &state) {
  for (auto _ : state) {
    TvnPreferenceStore::setInstance(std::make_shared<TvnMemoryPreferenceStore>());
    QQuickView view;
    tvn::prepareEngine(*view.engine());
    view.resize(1280, 800);
    view.setSource(tvn::qmlUrl(QStringLiteral("app/TvnApp.qml")));
    view.show();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto *page = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("role-selection-page"));
      if (page && page->isVisible()) loop.quit();
    });
    poll.start(1);
    loop.exec();
    benchmark::DoNotOptimize(view.grabWindow());
  }
}
BENCHMARK(BM_RootViewToRoleSelection)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QTemporaryDir home;
  tvn::paths::redirectXdgDirs(home.path());
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
