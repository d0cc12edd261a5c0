#pragma once
// What the benchmarks share: a big library made like a coach's season, and
// players that play nothing.

#include "bench_netns.h"
#include "tvn_audio_player.h"
#include "tvn_json.h"
#include "team_library.h"
#include "tvn_team.h"

#include <chrono>
#include <cstring>
#include <cmath>
#include <string>
#include <vector>

namespace tvn::bench {

// Players that do nothing: the benchmarks are about the host's other work, and
// real Qt Multimedia players would bring GStreamer threads into the picture.
class SilentPlayer final : public TvnAudioPlayer {
 public:
  void setSource(const QString &) override {}
  void play() override {}
  void pause() override {}
  void stop() override {}
  void seek(std::chrono::microseconds) override {}
  void setVolume(double) override {}
  double outputVolume() const override { return 1.0; }
  std::chrono::microseconds position() const override { return {}; }
  std::chrono::microseconds duration() const override { return {}; }
  State state() const override { return State::Stopped; }
  void dispose() override {}
};

// A coach's season: teams named like real ones, 40 cuts each with the sync data
// the peer sync writes (ids, revisions, one or two replaced revisions, author, time).
inline std::vector<TvnTeamPtr> buildLibrary(int teamCount, int cutCount) {
  static const char *const clubs[] = {"Sparkle Cheer Academy", "Northside Thunder",   "Lakeview Allstars",
                                      "Crimson Comets",        "Golden Flyers Cheer", "Riverside Storm"};
  static const char *const levels[] = {"Tiny", "Mini", "Youth", "Junior", "Senior", "Open"};
  static const char *const kinds[] = {"Coed L5", "Elite L3", "All Girl L4", "Pom", "Hip Hop", "Jazz"};
  static const char *const cutNames[] = {
      "Opening", "Standing Tumbling", "Running Tumbling", "Stunt Sequence", "Basket Toss",   "Pyramid",
      "Jumps",   "Dance Break",       "Transition",       "Cheer Section",  "Pyramid Remix", "Finale"};
  constexpr double kEpoch = 1718000000.0;  // June 2024, when these cuts were last edited
  std::vector<TvnTeamPtr> teams;
  for (int t = 0; t < teamCount; ++t) {
    const std::string id = "team-" + std::to_string(1000 + t * 37);
    const std::string club = clubs[t % 6];
    const std::string name =
        std::string(clubs[(t / 6) % 6]).substr(0, 9) + " " + levels[t % 6] + " " + kinds[(t / 2) % 6];
    const std::string folder = "Library/" + club + "/" + name;
    tvn::Json team = tvn::Json::object();
    team["id"] = id;
    team["name"] = name;
    team["category"] = std::string(levels[t % 6]) + " " + kinds[(t / 2) % 6];
    team["club"] = club;
    team["musicSetup"] = t % 3 == 0 ? "extended" : "compact";
    team["track"] = folder + "/Competition Mix 2024 v" + std::to_string(3 + t % 4) + ".mp3";
    team["cmTrack"] = "Countmaster/Count 8x8 " + std::to_string(120 + t % 30) + " bpm.mp3";
    team["extraTracks"] = tvn::Json::array(
        {{{"id", id + "-extra-1"}, {"name", "Warm-up Mix"}, {"track", folder + "/Warm-up Mix.mp3"}},
         {{"id", id + "-extra-2"}, {"name", "Awards Walk-on"}, {"track", folder + "/Awards Walk-on.m4a"}}});
    team["volMain"] = 85 + t % 16;
    team["volCm"] = 70 + t % 31;
    team["teamModified"] = kEpoch + t * 3600.125;
    team["seasonEpoch"] = 1693526400.0;
    team["seasonLabel"] = "Season 2023/24";
    tvn::Json anchors = tvn::Json::array();
    for (int a = 0; a < 8; ++a) anchors.push_back(0.48 + a * 3.75 + t * 0.01);
    team["eightCountAnchors"] = anchors;
    tvn::Json cuts = tvn::Json::array();
    double start = 0.0;
    for (int c = 0; c < cutCount; ++c) {
      const double length = 3.75 + double((c * 7 + t) % 11) * 0.625;  // 8-count multiples at ~128 bpm
      const std::string sync = "cut-" + std::to_string(0x5a3f1 + t * 131 + c * 17);
      tvn::Json cut = tvn::Json::object();
      cut["name"] = std::string(cutNames[c % 12]) + (c >= 12 ? " " + std::to_string(c / 12 + 1) : "");
      cut["start"] = std::round(start * 1000.0) / 1000.0;
      cut["end"] = std::round((start + length) * 1000.0) / 1000.0;
      cut["syncId"] = sync;
      cut["revision"] = "srv-8f2c4e-lx9q" + std::to_string(c * 13 + t);
      tvn::Json ancestors = tvn::Json::array({"legacy-1k" + std::to_string(c + t * 40)});
      if (c % 3 == 0) ancestors.push_back("srv-8f2c4e-lx7b" + std::to_string(c + t));
      cut["ancestorRevisions"] = ancestors;
      cut["modifiedAt"] = kEpoch + t * 3600.125 + c * 61.25;
      cut["modifiedBy"] = "srv-8f2c4e";
      cuts.push_back(cut);
      start += length;
    }
    team["segments"] = cuts;
    teams.push_back(TvnTeam::fromJson(team));
  }
  return teams;
}

// A state document as the host serves it for a library of `teams` x 40 cuts:
// the team list, the markers after it, the fingerprint of the list as a text.
inline QByteArray stateDocumentText(int teams) {
  tvn::Json list = tvn::Json::array();
  for (const auto &team : buildLibrary(teams, 40)) list.push_back(team->toJson());
  tvn::Json rest = tvn::Json::object();
  rest["currentId"] = "team-1000";
  rest["server_ts"] = 1797427537.257;
  rest["teams_ts"] = 1797427537.25;
  rest["teamsFingerprint"] = TvnTeamLibrary::teamsFingerprintFromJson(list).toStdString();
  rest["commands"] = tvn::Json::array();
  const QByteArray tail = tvn::jsonToBytes(rest);
  return "{\"teams\":" + tvn::jsonToBytes(list) + "," + tail.mid(1);
}

}  // namespace tvn::bench
