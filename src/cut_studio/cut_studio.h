#pragma once
// The cut studio room: the commands with which the coach edits the cuts and
// the eight-count "1"s of the current team's active main program, captures a
// cut while listening and plays one cut; the reorder mode of the cut list; and
// the remote edits of any team's cuts and extra tracks by id
// (remote_cut_edits.cpp). It reaches the library, playback and the commit
// roads through narrow interfaces; no command raises an error to its caller.

#include "tvn_json.h"
#include "tvn_team.h"

#include <QObject>
#include <QQmlEngine>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

class TvnLogSink;
class TvnTeamSource;
class TvnCutTransport;
class TvnCutCommits;
class TvnEightCountMarkSource;
class TvnRemoteCommandRegistry;

class TvnCutStudio : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host page makes its cut studio.")
  Q_PROPERTY(bool segmentReorderMode READ segmentReorderMode NOTIFY segmentReorderModeChanged)
  Q_PROPERTY(bool canStartCutCapture READ canStartCutCapture NOTIFY cutCommandsChanged)

 public:
  TvnCutStudio(TvnLogSink &log, TvnTeamSource &teams, TvnCutTransport &transport, TvnCutCommits &commits,
               QObject *parent = nullptr);

  // --- cut list ------------------------------------------------------------
  Q_INVOKABLE void addCurrentSegment();
  Q_INVOKABLE void setCurrentSegmentName(int index, const QString &text);
  Q_INVOKABLE void setCurrentSegmentTime(int index, const QString &text, bool isEnd);
  QCoro::Task<> deleteCurrentSegment(int index);
  Q_INVOKABLE void requestDeleteCurrentSegment(int index);
  Q_INVOKABLE void reorderCurrentSegments(int oldIndex, int newIndex);
  Q_INVOKABLE void toggleSegmentReorderMode();
  Q_INVOKABLE void reorderCurrentExtraTracks(int oldIndex, int newIndex);
  void queueCutUpsert(const TvnTeamPtr &team, const TvnSegment &cut, int index,
                      std::optional<QString> programId = std::nullopt);
  // The payload of "team.cut.upsert".
  static tvn::Json cutUpsertPayload(const TvnSegment &cut, int index, const QString &programId);
  // A local reorder: the current program's cuts in their new order under the
  // order's stamp, and the payload of its "team.cuts.order".
  static TvnTeamPtr reorderedCuts(const TvnTeamPtr &team, const TvnSegments &cuts, const TvnEditStamp &stamp);
  static tvn::Json cutsOrderPayload(const TvnSegments &cuts, const QString &programId, const TvnEditStamp &stamp);

  // --- eight-count "1"s ------------------------------------------------------
  void setCurrentEightCountAnchors(const TvnAnchors &anchors);
  Q_INVOKABLE void markCurrentEightCountOne();
  Q_INVOKABLE void undoCurrentEightCountOne();
  Q_INVOKABLE void clearCurrentEightCounts();
  // A shown cut studio timeline registers itself here (nullptr when it goes):
  // while one is registered the "1" lands where it says.
  void setEightCountMarkSource(TvnEightCountMarkSource *source) { m_markSource = source; }
  TvnEightCountMarkSource *eightCountMarkSource() const { return m_markSource; }

  // --- capture ---------------------------------------------------------------
  bool canStartCutCapture() const;
  QCoro::Task<> startCutCapture();
  // endOverride: the end instead of the main position; pausePlayback: pause
  // every player (keeping the position) when the main track plays.
  QCoro::Task<> finishCutCapture(std::optional<std::chrono::microseconds> endOverride = std::nullopt,
                                 bool pausePlayback = true);
  Q_INVOKABLE void requestStartCutCapture();
  Q_INVOKABLE void requestFinishCutCapture();

  // --- one cut played ----------------------------------------------------------
  QCoro::Task<> playCut(int index);
  QCoro::Task<> finishActiveCut();
  Q_INVOKABLE void requestPlayCut(int index);

  // --- remote edits (remote_cut_edits.cpp) ------------------------------------
  // Capture, one cut played, and the edits, as commands of POST /api/cmd.
  void registerRemoteCommands(TvnRemoteCommandRegistry &commands);
  QCoro::Task<> applyRemoteSegmentUpdate(tvn::Json body);
  QCoro::Task<> applyRemoteSegmentAdd(tvn::Json body);
  QCoro::Task<> applyRemoteSegmentDelete(tvn::Json body);
  QCoro::Task<> applyRemoteSegmentReorder(tvn::Json body);
  QCoro::Task<> applyRemoteExtraTrackReorder(tvn::Json body);

  // --- reading -------------------------------------------------------------------
  bool segmentReorderMode() const { return m_segmentReorderMode; }
  void end() { m_ended = true; }

 signals:
  void segmentReorderModeChanged();
  // Playback or the current team changed what the commands would do.
  void cutCommandsChanged();

 private:
  friend struct TvnTestAccess;
  void setSegmentReorderMode(bool on);
  // The current team when there is one and the cut list may be edited.
  TvnTeamPtr editableCurrentTeam() const;
  bool editLocked() const;
  // The team whose id is the current id (no fallback to the first team).
  TvnTeamPtr currentTeamOnly() const;

  TvnLogSink &m_log;
  TvnTeamSource &m_teams;
  TvnCutTransport &m_transport;
  TvnCutCommits &m_commits;
  TvnEightCountMarkSource *m_markSource = nullptr;
  bool m_segmentReorderMode = false;
  bool m_ended = false;
};
