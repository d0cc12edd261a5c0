#pragma once
// Every control of the remote that acts on the host goes through here: a
// master-only command is refused at once when the host said this remote may
// not send it; otherwise its expected effect shows at once, the command goes
// to the host, and a poll follows so the host's real state corrects the
// screen. The edits of cuts, teams and programs, the Stage Player, the
// special modes and the power question are built on that road.

#include "remote_command_effects.h"
#include "tvn_json.h"
#include "tvn_remote_command_table.h"
#include "tvn_segment.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

class TvnRemoteConnection;
class TvnRemoteMirror;
class TvnRemoteScreens;

// A cut as the card that edits it saw it. Hosts and other remotes change the
// list while a card is open or a dialog asks, so the cut is found again when
// the edit lands: by its sync id, or without one by name, start and end.
struct TvnRemoteCutRef {
  int index = -1;
  QString syncId;
  QString name;
  std::optional<double> start;
  std::optional<double> end;

  static TvnRemoteCutRef of(const TvnSegment &cut, int index);
  // A card's {index, syncId, name, start, end}; a missing start or end is none.
  static TvnRemoteCutRef fromVariant(const QVariantMap &card);
  // Where the cut is in `cuts` now; none when it is gone.
  std::optional<int> findIn(const TvnSegments &cuts) const;
};

class TvnRemoteActions : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The remote page makes its actions.")
  // The language of the screens, for the notices said here.
  Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY englishChanged)

 public:
  using Ms = std::chrono::milliseconds;
  static constexpr Ms kConnectTimeout{5000};
  static constexpr Ms kAnswerTimeout{8000};
  static constexpr const char *kMasterOnlyNotice =
      QT_TRANSLATE_NOOP("remote_actions", "Nur das Master-Remote darf diese Aktion ausführen.");
  // The master-only refusal in the language the screens speak.
  QString masterOnlyNotice() const;
  bool english() const { return m_english; }
  void setEnglish(bool english);
  static constexpr const char *kNotMasterNotice = "Dieses Remote ist nicht als Master freigegeben.";
  static constexpr const char *kSendFailedNotice = "Remote-Befehl konnte nicht gesendet werden.";

  static constexpr const char *kPowerDialogPath = "/api/power_dialog";

  TvnRemoteActions(TvnRemoteConnection &connection, TvnRemoteMirror &mirror, TvnRemoteScreens &screens,
                   QObject *parent = nullptr);

  // Refuses, applies, posts, polls; completes when the host answered or the
  // request failed, and never fails.
  QCoro::Task<> dispatchRemoteAction(QString action, tvn::Json arguments = tvn::Json::object());
  // The same, started from a screen without waiting.
  Q_INVOKABLE void dispatch(const QString &action, const QVariantMap &arguments = {});

  // --- edits of cuts, teams and programs -------------------------------------
  // A typed start (`isEnd` false) or end of a cut; bad input is a notice.
  void setRemoteSegmentTime(const TvnRemoteCutRef &card, const QString &text, bool isEnd);
  void setRemoteSegmentName(const TvnRemoteCutRef &card, const QString &text);
  // The range picker's choice as two time edits, both planned at once from
  // the picked values, sent in an order the host can take one after the
  // other: the end first when the start moves to or past the current end.
  QCoro::Task<> setRemoteSegmentRange(TvnRemoteCutRef card, QString startText, QString endText);
  // The cut replaced here, then `update_segment`; completes with the answer.
  QCoro::Task<> updateSegment(int index, TvnSegment cut);
  // Asks first; completes after the dialog and the command.
  QCoro::Task<> deleteRemoteSegment(TvnRemoteCutRef card);
  void addRemoteSegment();
  void reorderRemoteSegments(int oldIndex, int newIndex);
  void reorderRemoteExtraTracks(int oldIndex, int newIndex);
  QCoro::Task<> selectTeam(QString id);
  QCoro::Task<> selectRemoteMainProgram(QString teamId, QString programId);

  // --- Stage Player, special modes, power ------------------------------------
  QCoro::Task<> openRemoteStagePlayer();
  QCoro::Task<> exitRemoteStagePlayer();
  // "tabata" or "sally".
  QCoro::Task<> openSpecialMode(QString mode);
  QCoro::Task<> closeSpecialMode();
  // The host shows its power question too; completes after the answer went out.
  QCoro::Task<> confirmPoweroff();

  // The same for the screens, started without waiting. A card is the map of
  // its cut: {index, syncId, name, start, end}.
  Q_INVOKABLE void setSegmentTime(const QVariantMap &card, const QString &text, bool isEnd);
  Q_INVOKABLE void setSegmentName(const QVariantMap &card, const QString &text);
  Q_INVOKABLE void setSegmentRange(const QVariantMap &card, const QString &startText, const QString &endText);
  Q_INVOKABLE void deleteSegment(const QVariantMap &card);
  Q_INVOKABLE void addSegment() { addRemoteSegment(); }
  Q_INVOKABLE void reorderSegments(int oldIndex, int newIndex) { reorderRemoteSegments(oldIndex, newIndex); }
  Q_INVOKABLE void reorderExtraTracks(int oldIndex, int newIndex) { reorderRemoteExtraTracks(oldIndex, newIndex); }
  Q_INVOKABLE void pickTeam(const QString &id);
  Q_INVOKABLE void pickMainProgram(const QString &teamId, const QString &programId);
  Q_INVOKABLE void enterStagePlayer();
  Q_INVOKABLE void exitStagePlayer();
  Q_INVOKABLE void openSpecial(const QString &mode);
  Q_INVOKABLE void closeSpecial();
  Q_INVOKABLE void askPoweroff();

  void end() { m_ended = true; }

 signals:
  void englishChanged();
  void remoteNotice(const QString &text);
  // A command went out (or failed): the host's state is to be asked for.
  void pollWanted();

 private:
  friend struct TvnRemoteTestAccess;
  bool shown() const { return !m_ended; }
  // Main, count-master or special player; an extra track does not count.
  bool somethingPlays() const;
  struct CutEdit {
    int index;
    TvnSegment cut;
  };
  // What a typed time does to the cut the card shows: the checks, the notice
  // of bad input, none when refused or unchanged.
  std::optional<CutEdit> plannedTimeEdit(const TvnRemoteCutRef &card, const QString &text, bool isEnd);
  // The same for a given cut at `index`.
  std::optional<CutEdit> checkedTimeEdit(const TvnSegment &cut, int index, const QString &text, bool isEnd);
  void send(const TvnRemoteCommandRow &command, tvn::Json arguments);

  TvnRemoteConnection &m_connection;
  TvnRemoteMirror &m_mirror;
  TvnRemoteCommandEffects &m_effects;
  TvnRemoteScreens &m_screens;
  bool m_ended = false;
  bool m_english = false;
  Ms m_answerTimeout = kAnswerTimeout;
};
