#pragma once
// The Stage Player's guided tour: a demo team and a simulated 20-second track
// on the real Stage Player screen, and six steps that move on when the coach
// does what they ask. No player is touched and nothing is stored. The only
// timer is the simulation's 80 ms tick; it is a seam so the run-out is tested
// without real time.

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>

class TvnGuideTicker {
 public:
  virtual ~TvnGuideTicker() = default;
  virtual void start(int periodMs, std::function<void()> tick) = 0;
  virtual void stop() = 0;
  virtual bool running() const = 0;
};

class TvnStagePlayerGuide : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int step READ step NOTIFY changed)
  Q_PROPERTY(int stepCount READ stepCount CONSTANT)
  Q_PROPERTY(QString stepText READ stepText NOTIFY changed)
  Q_PROPERTY(double position READ positionUs NOTIFY changed)
  Q_PROPERTY(double duration READ durationUs CONSTANT)
  Q_PROPERTY(bool playing READ playing NOTIFY changed)
  Q_PROPERTY(bool cueActive READ cueActive NOTIFY changed)
  Q_PROPERTY(QString demoTeamName READ demoTeamName NOTIFY changed)
  Q_PROPERTY(QVariantMap team READ team NOTIFY changed)
  Q_PROPERTY(QStringList demoTeamNames READ demoTeamNames CONSTANT)
  Q_PROPERTY(bool ticking READ ticking NOTIFY changed)

 public:
  static constexpr int kSteps = 6;
  static constexpr std::chrono::microseconds kDuration{20'000'000};
  static constexpr int kTickMs = 80;

  explicit TvnStagePlayerGuide(QObject *parent = nullptr);
  ~TvnStagePlayerGuide() override;

  int step() const { return m_step; }
  int stepCount() const { return kSteps; }
  QString stepText() const;
  std::chrono::microseconds position() const { return m_position; }
  double positionUs() const { return double(m_position.count()); }
  double durationUs() const { return double(kDuration.count()); }
  bool playing() const { return m_playing; }
  bool cueActive() const { return m_cueActive; }
  QString demoTeamName() const { return m_demoTeamName; }
  // Made afresh on every read, as the screen's team input.
  QVariantMap team() const;
  QStringList demoTeamNames() const;
  bool ticking() const;

  Q_INVOKABLE void startLoop(bool cue);
  Q_INVOKABLE void endCue();
  Q_INVOKABLE void pause();
  Q_INVOKABLE void resetDemoPlayback();
  Q_INVOKABLE void restartGuide();
  // Without a target (below 0): the next step, or on the last step the page closes.
  Q_INVOKABLE void advance(int target = -1);
  // A name came back from the demo team sheet.
  Q_INVOKABLE void chooseTeam(const QString &name);
  // The page goes: no tick may run after it.
  Q_INVOKABLE void stop();

  void setTicker(std::unique_ptr<TvnGuideTicker> ticker);

 signals:
  void changed();
  void closeRequested();

 private:
  void tick();
  void stopLoop();

  std::unique_ptr<TvnGuideTicker> m_ticker;
  QString m_demoTeamName = QStringLiteral("Blizzard");
  std::chrono::microseconds m_position{0};
  bool m_playing = false;
  bool m_cueActive = false;
  bool m_stopped = false;
  int m_step = 0;
};
