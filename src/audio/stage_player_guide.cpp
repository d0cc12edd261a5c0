/*
 * Simulates playback for the guided tour, keeping a play position that moves only by timer ticks
 * and a step number that says which hint is shown. User actions start or stop the loop and move
 * the step on, mostly only from the step that asked for that action. While the loop runs, each
 * tick adds to the position until the demo length is reached. State changes end in the changed
 * signal, from which QML reads the properties again.
 */
#include "stage_player_guide.h"

#include "tvn_locale_controller.h"

#include <QCoreApplication>
#include <QTimer>
#include <QVariantList>
#include <algorithm>

namespace {
class QtGuideTicker final : public TvnGuideTicker {
 public:
  void start(int periodMs, std::function<void()> tick) override {
    // Drops the earlier tick first; otherwise a second start would leave both callbacks connected
    // and each timeout would run the two of them.
    m_timer.disconnect();
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(tick));
    m_timer.start(periodMs);
  }
  void stop() override {
    m_timer.stop();
    m_timer.disconnect();
  }
  bool running() const override { return m_timer.isActive(); }

 private:
  QTimer m_timer;
};

// Indexed by the step number, so the order and the count must match the steps. The macro only
// marks the texts for translation; stepText looks them up under the same context name.
const char *const kStepTexts[] = {
    QT_TRANSLATE_NOOP("stage_player_guide", "Tippe auf den Teamnamen und wähle ein Team."),
    QT_TRANSLATE_NOOP("stage_player_guide", "Halte den Play-Button gedrückt: Soundcheck läuft nur solange du hältst."),
    QT_TRANSLATE_NOOP("stage_player_guide", "Lass los: Der Soundcheck springt automatisch zurück auf 0."),
    QT_TRANSLATE_NOOP("stage_player_guide", "Tippe kurz auf Play: Der Auftritt läuft durch."),
    QT_TRANSLATE_NOOP("stage_player_guide", "Pause hält die Wiedergabe an."),
    QT_TRANSLATE_NOOP("stage_player_guide", "Reset setzt wieder auf 0."),
};
}  // namespace

TvnStagePlayerGuide::TvnStagePlayerGuide(QObject *parent)
    : QObject(parent), m_ticker(std::make_unique<QtGuideTicker>()) {
  // A new language changes the step text although the step stays the same, so QML has to be told
  // to read it again.
  connect(&TvnLocaleController::instance(), &TvnLocaleController::languageChanged, this,
          &TvnStagePlayerGuide::changed);
}

TvnStagePlayerGuide::~TvnStagePlayerGuide() { m_ticker->stop(); }

void TvnStagePlayerGuide::setTicker(std::unique_ptr<TvnGuideTicker> ticker) {
  // The loop is not carried over to the new ticker. The pointer must not be null, because it is
  // used without a check.
  m_ticker->stop();
  m_ticker = std::move(ticker);
}

QString TvnStagePlayerGuide::stepText() const {
  const int i = std::clamp(m_step, 0, kSteps - 1);
  return QCoreApplication::translate("stage_player_guide", kStepTexts[i]);
}

QVariantMap TvnStagePlayerGuide::team() const {
  return {{QStringLiteral("id"), QStringLiteral("demo")},
          {QStringLiteral("name"), m_demoTeamName},
          {QStringLiteral("track"), QStringLiteral("demo.mp3")},
          {QStringLiteral("activeProgramId"), QString()},
          {QStringLiteral("extraTracks"), QVariantList()}};
}

QStringList TvnStagePlayerGuide::demoTeamNames() const {
  return {QStringLiteral("Blizzard"), QStringLiteral("Storm"), QStringLiteral("Fireflies")};
}

bool TvnStagePlayerGuide::ticking() const { return m_ticker->running(); }

void TvnStagePlayerGuide::stopLoop() { m_ticker->stop(); }

void TvnStagePlayerGuide::startLoop(bool cue) {
  stopLoop();
  if (m_stopped) return;
  m_cueActive = cue;
  m_playing = true;
  // A held cue moves on only from step 1, while a full play takes any step from 0 to 3 straight to
  // 4. The position is kept, so playing after a pause goes on from there.
  if (cue && m_step == 1) m_step = 2;
  else if (!cue && m_step <= 3) m_step = 4;
  m_ticker->start(kTickMs, [this] { tick(); });
  emit changed();
}

void TvnStagePlayerGuide::tick() {
  if (!m_playing || m_stopped) {
    stopLoop();
    emit changed();
    return;
  }
  m_position += std::chrono::milliseconds(kTickMs);
  // True from 20,000,000 µs on. From 0, ticks of 80 ms reach that on the 250th, and the position
  // is then held at the exact length.
  if (m_position > kDuration - std::chrono::microseconds(1)) {
    m_position = kDuration;
    m_playing = false;
    m_cueActive = false;
    stopLoop();
  }
  emit changed();
}

void TvnStagePlayerGuide::endCue() {
  if (!m_cueActive) return;
  stopLoop();
  m_cueActive = false;
  m_playing = false;
  m_position = std::chrono::microseconds(0);
  if (m_step == 2) m_step = 3;
  emit changed();
}

void TvnStagePlayerGuide::pause() {
  stopLoop();
  m_playing = false;
  m_cueActive = false;
  // Only a pause asked for by step 4 moves the tour on. The position stays, unlike in endCue and
  // resetDemoPlayback.
  if (m_step == 4) m_step = 5;
  emit changed();
}

void TvnStagePlayerGuide::resetDemoPlayback() {
  stopLoop();
  m_playing = false;
  m_cueActive = false;
  m_position = std::chrono::microseconds(0);
  emit changed();
}

void TvnStagePlayerGuide::restartGuide() {
  stopLoop();
  m_playing = false;
  m_cueActive = false;
  m_position = std::chrono::microseconds(0);
  m_step = 0;
  emit changed();
}

void TvnStagePlayerGuide::advance(int target) {
  // On step 5 a call without a target asks for closing and leaves the step as it is; a given
  // target only jumps, so advance(9) lands on 5.
  if (target < 0 && m_step == kSteps - 1) {
    // The tour ends like a close: nothing keeps playing behind it.
    stopLoop();
    m_playing = false;
    m_cueActive = false;
    emit changed();
    emit closeRequested();
    return;
  }
  m_step = std::clamp(target < 0 ? m_step + 1 : target, 0, kSteps - 1);
  emit changed();
}

void TvnStagePlayerGuide::chooseTeam(const QString &name) {
  if (!demoTeamNames().contains(name)) return;
  m_demoTeamName = name;
  if (m_step == 0) m_step = 1;
  emit changed();
}

void TvnStagePlayerGuide::stop() {
  // Nothing in this class clears the flag again, not even restartGuide, so startLoop refuses from
  // here on.
  m_stopped = true;
  stopLoop();
  emit changed();
}
