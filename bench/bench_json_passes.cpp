// The project's passes over JSON text against the packaged parsers on the
// same input, a state document of 30 and 100 teams x 40 cuts: the validity
// check, the read of the change markers, the build of the value and the
// indentation of the saved file. A pass of its own stays only where it is at
// least 1.5x faster than the best packaged one: the build and the indentation
// are the project's own; the check and the marker read are its calls into
// simdjson (BM_CheckProject, BM_MarkersProject: the bare library's pass beside
// them shows what the calls add).
//   build/bench/tvn-bench-json --benchmark_min_time=0.5

#include "bench_library.h"
#include "state_markers.h"
#include "tvn_json.h"

#include <benchmark/benchmark.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <simdjson.h>

#include <map>

namespace {

const QByteArray &document(int teams) {
  static std::map<int, QByteArray> made;
  auto found = made.find(teams);
  if (found == made.end()) found = made.emplace(teams, tvn::bench::stateDocumentText(teams)).first;
  return found->second;
}

template <typename Pass>
void run(benchmark::State &state, Pass pass) {
  const QByteArray &text = document(int(state.range(0)));
  for (auto _ : state) pass(text);
  state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
}

// --- validity: is the text JSON? ------------------------------------------------

void BM_CheckProject(benchmark::State &state) {
  run(state, [](const QByteArray &text) { benchmark::DoNotOptimize(tvn::isJsonText(QByteArrayView(text))); });
}
void BM_CheckNlohmannAccept(benchmark::State &state) {
  run(state, [](const QByteArray &text) {
    benchmark::DoNotOptimize(tvn::Json::accept(text.constData(), text.constData() + text.size()));
  });
}
// The text arrives as a QByteArray: simdjson wants its padding, so the copy
// into a padded buffer is part of the pass.
void BM_CheckSimdjson(benchmark::State &state) {
  simdjson::dom::parser parser;
  run(state, [&](const QByteArray &text) {
    simdjson::padded_string padded(text.constData(), std::size_t(text.size()));
    benchmark::DoNotOptimize(parser.parse(padded).error() == simdjson::SUCCESS);
  });
}
void BM_CheckRapidJson(benchmark::State &state) {
  run(state, [](const QByteArray &text) {
    rapidjson::Reader reader;
    rapidjson::BaseReaderHandler<> handler;
    rapidjson::StringStream in(text.constData());
    benchmark::DoNotOptimize(
        bool(reader.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag>(in, handler)));
  });
}

// --- the change markers at the top level, after the team list -------------------

void BM_MarkersProject(benchmark::State &state) {
  run(state, [](const QByteArray &text) {
    benchmark::DoNotOptimize(tvn::server::readStateMarkers(QByteArrayView(text)));
  });
}
void BM_MarkersSimdjsonOnDemand(benchmark::State &state) {
  simdjson::ondemand::parser parser;
  run(state, [&](const QByteArray &text) {
    simdjson::padded_string padded(text.constData(), std::size_t(text.size()));
    auto doc = parser.iterate(padded);
    double serverTs = 0, teamsTs = 0;
    int found = 0;
    for (auto field : doc.get_object()) {
      const std::string_view key = field.unescaped_key().value_unsafe();
      if (key == "server_ts") found += field.value().get_double().get(serverTs) == simdjson::SUCCESS;
      if (key == "teams_ts") found += field.value().get_double().get(teamsTs) == simdjson::SUCCESS;
      if (found == 2) break;
    }
    benchmark::DoNotOptimize(serverTs + teamsTs);
  });
}
// RapidJSON's SAX reader: the depth is counted and the walk ends once both
// markers were met.
struct MarkerHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, MarkerHandler> {
  int depth = 0, found = 0;
  bool wanted = false;
  double value = 0;
  bool StartObject() { return ++depth, wanted = false, true; }
  bool EndObject(rapidjson::SizeType) { return --depth, true; }
  bool StartArray() { return ++depth, wanted = false, true; }
  bool EndArray(rapidjson::SizeType) { return --depth, true; }
  bool Key(const char *s, rapidjson::SizeType n, bool) {
    const std::string_view key(s, n);
    wanted = depth == 1 && (key == "server_ts" || key == "teams_ts");
    return true;
  }
  bool Double(double d) {
    if (wanted) value += d, ++found;
    wanted = false;
    return found < 2;
  }
  bool Default() { return wanted = false, true; }
};
void BM_MarkersRapidJson(benchmark::State &state) {
  run(state, [](const QByteArray &text) {
    rapidjson::Reader reader;
    MarkerHandler handler;
    rapidjson::StringStream in(text.constData());
    reader.Parse(in, handler);
    benchmark::DoNotOptimize(handler.value);
  });
}
struct NlohmannMarkers : nlohmann::json_sax<tvn::Json> {
  int depth = 0, found = 0;
  bool wanted = false;
  double value = 0;
  bool null() override { return wanted = false, true; }
  bool boolean(bool) override { return wanted = false, true; }
  bool number_integer(number_integer_t) override { return wanted = false, true; }
  bool number_unsigned(number_unsigned_t) override { return wanted = false, true; }
  bool number_float(number_float_t v, const string_t &) override {
    if (wanted) value += v, ++found;
    wanted = false;
    return found < 2;
  }
  bool string(string_t &) override { return wanted = false, true; }
  bool binary(binary_t &) override { return true; }
  bool start_object(std::size_t) override { return ++depth, wanted = false, true; }
  bool key(string_t &key) override {
    wanted = depth == 1 && (key == "server_ts" || key == "teams_ts");
    return true;
  }
  bool end_object() override { return --depth, true; }
  bool start_array(std::size_t) override { return ++depth, wanted = false, true; }
  bool end_array() override { return --depth, true; }
  bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }
};
void BM_MarkersNlohmannSax(benchmark::State &state) {
  run(state, [](const QByteArray &text) {
    NlohmannMarkers sax;
    tvn::Json::sax_parse(text.constData(), text.constData() + text.size(), &sax);
    benchmark::DoNotOptimize(sax.value);
  });
}

// --- the value, as the ordered JSON the host keeps -------------------------------

void BM_BuildOwn(benchmark::State &state) {
  run(state, [](const QByteArray &text) { benchmark::DoNotOptimize(tvn::buildCheckedJson(QByteArrayView(text))); });
}
void BM_BuildNlohmann(benchmark::State &state) {
  run(state, [](const QByteArray &text) {
    benchmark::DoNotOptimize(tvn::Json::parse(text.constData(), text.constData() + text.size()));
  });
}

// --- the saved file's indentation, from the compact text --------------------------

void BM_IndentOwn(benchmark::State &state) {
  run(state, [](const QByteArray &text) { benchmark::DoNotOptimize(tvn::indentCompactJson(QByteArrayView(text), 2)); });
}
void BM_IndentNlohmann(benchmark::State &state) {
  run(state, [](const QByteArray &text) {
    benchmark::DoNotOptimize(tvn::jsonToBytesIndented(*tvn::parseJson(QByteArrayView(text)), 2));
  });
}
// Numbers kept as their text, so none is written anew; strings are escaped by
// RapidJSON's own rules, which differ from the saved files' in places.
void BM_IndentRapidJson(benchmark::State &state) {
  run(state, [](const QByteArray &text) {
    rapidjson::Reader reader;
    rapidjson::StringBuffer out;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(out);
    writer.SetIndent(' ', 2);
    rapidjson::StringStream in(text.constData());
    reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(in, writer);
    benchmark::DoNotOptimize(out.GetString());
  });
}

#define TVN_JSON_BENCH(name) BENCHMARK(name)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond)
TVN_JSON_BENCH(BM_CheckProject);
TVN_JSON_BENCH(BM_CheckNlohmannAccept);
TVN_JSON_BENCH(BM_CheckSimdjson);
TVN_JSON_BENCH(BM_CheckRapidJson);
TVN_JSON_BENCH(BM_MarkersProject);
TVN_JSON_BENCH(BM_MarkersSimdjsonOnDemand);
TVN_JSON_BENCH(BM_MarkersRapidJson);
TVN_JSON_BENCH(BM_MarkersNlohmannSax);
TVN_JSON_BENCH(BM_BuildOwn);
TVN_JSON_BENCH(BM_BuildNlohmann);
TVN_JSON_BENCH(BM_IndentOwn);
TVN_JSON_BENCH(BM_IndentNlohmann);
TVN_JSON_BENCH(BM_IndentRapidJson);

}  // namespace

BENCHMARK_MAIN();
