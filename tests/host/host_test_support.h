#pragma once
// Fakes shared by the host tests.

#include "tvn_audio_player.h"
#include "tvn_pickers.h"

#include <QStringList>
#include <optional>

namespace tvn::test::host {

// Records what happens to the players in a log shared with the test.
QStringList &playerLog();
void installFakePlayers();

class FakePickers final : public TvnPickerService {
 public:
  std::optional<QString> file;
  std::optional<QString> folder;
  QCoro::Task<std::optional<QString>> pickFile(TvnFilePickerRequest) override { co_return std::optional<QString>(file); }
  QCoro::Task<QStringList> pickFiles(TvnFilePickerRequest) override {
    co_return file ? QStringList{*file} : QStringList{};
  }
  QCoro::Task<std::optional<QString>> pickFolder(TvnFilePickerRequest) override { co_return std::optional<QString>(folder); }
};

}  // namespace tvn::test::host
