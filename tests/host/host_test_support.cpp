/*
 * Swaps the real audio players for silent ones: installFakePlayers sets the factory, and the
 * players it makes note their creation and disposal by role in one process-wide log, which nothing
 * here clears between tests.
 */
#include "host_test_support.h"

namespace tvn::test::host {

namespace {
class FakePlayer final : public TvnAudioPlayer {
 public:
  explicit FakePlayer(QString role) : m_role(std::move(role)) {}
  void setSource(const QString &) override {}
  void play() override {}
  void pause() override {}
  void stop() override {}
  void seek(std::chrono::microseconds) override {}
  void setVolume(double) override {}
  std::chrono::microseconds position() const override { return std::chrono::microseconds(0); }
  std::chrono::microseconds duration() const override { return std::chrono::microseconds(0); }
  State state() const override { return State::Stopped; }
  void dispose() override { playerLog().push_back("dispose " + m_role); }

 private:
  QString m_role;
};
}  // namespace

QStringList &playerLog() {
  static QStringList log;
  return log;
}

void installFakePlayers() {
  tvn::audio::playerFactory() = [](TvnPlayerRole role) -> std::unique_ptr<TvnAudioPlayer> {
    // Indexed by the integer value of the role, so the entries have to keep the order of the
    // TvnPlayerRole enumerators.
    static const char *names[] = {"main", "extra", "countmaster", "special"};
    playerLog().push_back(QStringLiteral("create ") + names[int(role)]);
    return std::make_unique<FakePlayer>(names[int(role)]);
  };
}

}  // namespace tvn::test::host
