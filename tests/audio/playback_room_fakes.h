#pragma once
// Fakes of the playback room's neighbours: a log that keeps its lines, no
// runtime folder, and a team source that resolves stored tracks to files of
// the test's folder.

#include "log_sink.h"
#include "runtime_folder.h"
#include "team_source.h"

#include <QFileInfo>
#include <QStringList>
#include <chrono>
#include <stdexcept>

namespace tvn::test::audio {

class FakeLog final : public TvnLogSink {
 public:
  QStringList lines;
  QStringList notices;
  void appendLog(const QString &message) override { lines << message; }
  void showShortcutNotice(const QString &text, bool) override { notices << text; }
  void markHostInteraction() override {}
  void markHostPlaybackActivity() override {}
  std::chrono::milliseconds nextServerPollDelay(bool) const override { return std::chrono::milliseconds(500); }
};

class FakeRuntime final : public TvnRuntimeFolder {
 public:
  std::optional<QString> runtimeDir() const override { return std::nullopt; }
  QCoro::Task<std::optional<QString>> findRuntimeDir() const override { co_return std::nullopt; }
};

// Stored tracks are file names inside the test's folder; resolving `broken`
// throws. The special folders list `tabata` or `sally` as given.
class FakeTeams final : public TvnTeamSource {
 public:
  QString folder;
  QString broken;
  std::vector<TvnTeamPtr> list;
  std::optional<QString> current;
  TvnTeamsText text;
  QStringList tabata;
  QStringList sally;
  const std::vector<TvnTeamPtr> &teams() const override { return list; }
  std::optional<QString> currentId() const override { return current; }
  TvnTeamPtr teamById(const std::optional<QString> &id) const override {
    for (const auto &t : list)
      if (id && t->id == *id) return t;
    return nullptr;
  }
  TvnTeamPtr currentTeam() const override {
    if (auto t = teamById(current)) return t;
    return list.empty() ? nullptr : list.front();
  }
  QCoro::Task<std::optional<QString>> resolveLibraryFile(std::optional<QString> stored) override {
    if (!stored || stored->isEmpty()) co_return std::nullopt;
    if (*stored == broken) throw std::runtime_error("resolve failed");
    const QString path = folder + QLatin1Char('/') + *stored;
    co_return QFileInfo::exists(path) ? std::optional<QString>(path) : std::nullopt;
  }
  QString relativeTrackPath(const QString &file) const override { return QFileInfo(file).fileName(); }
  QCoro::Task<QStringList> findSpecialTracks(QString kind, QString) override {
    co_return kind == QLatin1String("sally") ? sally : tabata;
  }
  const TvnTeamsText &teamsText() const override { return text; }
};

}  // namespace tvn::test::audio
