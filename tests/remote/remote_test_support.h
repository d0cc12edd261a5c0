#pragma once
// What the remote tests share: timers the test fires by hand, a device of
// the remote's own, and a stand-in host that answers as each test says.

#include "remote_device.h"
#include "tenvaro_android_native_remote_page_state.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QStringList>
#include <QTcpSocket>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

Q_DECLARE_METATYPE(tvn::Json)

// What the remote tests set that the program never changes.
struct TvnRemoteTestAccess {
  static void setCommandAnswerTimeout(TvnRemoteActions &actions, std::chrono::milliseconds timeout) {
    actions.m_answerTimeout = timeout;
  }
  static TvnPackageDownloadLimits &downloadLimits(TvnRemoteFlows &flows) { return flows.m_downloadLimits; }
  // Answers the team selection of the download offer in the dialog's place.
  template <typename Picker>
  static void pickTeamsWith(TvnRemoteFlows &flows, Picker picker) {
    flows.m_pickTeams = std::move(picker);
  }
};

namespace tvn::test::remote {

// The remote's timers, armed and fired by the test.
class ManualTimers {
 public:
  class Timer final : public TvnRemoteTimer {
   public:
    void start(std::chrono::milliseconds delay, std::function<void()> shot) override {
      this->delay = delay;
      m_shot = std::move(shot);
    }
    void cancel() override { m_shot = nullptr; }
    bool active() const override { return bool(m_shot); }
    // Runs the shot as the timer would when its time came.
    void fire() {
      auto shot = std::move(m_shot);
      m_shot = nullptr;
      if (shot) shot();
    }
    std::chrono::milliseconds delay{-1};

   private:
    std::function<void()> m_shot;
  };
  std::unique_ptr<TvnRemoteTimer> make() {
    auto timer = std::make_unique<Timer>();
    m_timers.push_back(timer.get());
    return timer;
  }
  // The n-th timer made (the poll timer is the connection's, made first).
  Timer &at(std::size_t n) { return *m_timers.at(n); }

 private:
  std::vector<Timer *> m_timers;
};

struct RemoteRig {
  std::shared_ptr<TvnManualClock> clock;
  std::shared_ptr<TvnPreferenceStore> preferences;
  std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
  std::unique_ptr<TenvaroAndroidNativeRemotePageState> page;

  // A remote on a clock of its own at 2026-01-01, with an in-memory store
  // and, when given, a data root of its own (library, player mode's file).
  explicit RemoteRig(std::shared_ptr<TvnPreferenceStore> store = nullptr, QString dataRoot = {});
  ManualTimers::Timer &pollTimer() { return timers->at(0); }
  ManualTimers::Timer &heartbeatTimer() { return timers->at(1); }
  ManualTimers::Timer &clockTimer() { return timers->at(2); }
  TvnRemoteConnection &connection() { return *page->connection(); }
  TvnRemoteMirror &mirror() { return *page->mirror(); }
  TvnRemoteStandalone &standalone() { return *page->standalone(); }
  TvnRemoteFlows &flows() { return *page->flows(); }
  TvnRemoteActions &actions() { return *page->actions(); }
  // One poll, to its end.
  void poll();
};

// A host on loopback that answers each request with the next answer the test
// queued (or the default one), and notes what it was asked.
class StandInHost : public QObject {
 public:
  struct Received {
    QByteArray method;
    QByteArray target;
    QHash<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;
  };
  // Writes the answer to the socket; may keep it open to answer later.
  using Answer = std::function<void(QTcpSocket *socket, const Received &request)>;

  explicit StandInHost(const QHostAddress &address = QHostAddress::LocalHost);
  QUrl url() const;
  void answerAlways(Answer answer) { m_default = std::move(answer); }
  void answerNext(Answer answer) { m_queue.push_back(std::move(answer)); }
  QList<Received> received;
  // What the remote posted, in order: a command as its action, any other
  // post (the heartbeat aside) as "POST " and its path.
  QStringList posts() const;
  int connections = 0;

  static Answer json(QByteArray body, int status = 200, QByteArray extraHeaders = {});
  // A state document of host "Halle A" with the teams Alpha, Beta and Gamma
  // (a, b, c; a current), the keys of `extra` set over it.
  static QByteArray stateWith(const tvn::Json &extra = tvn::Json::object());
  static Answer raw(QByteArray bytes);
  // Takes the request and never answers.
  static Answer silent();

 private:
  QTcpServer m_server;
  Answer m_default;
  std::deque<Answer> m_queue;
};

}  // namespace tvn::test::remote
