#pragma once
// Where the host page puts things at a window size: which content shows (the
// Stage Player, the rotate prompt or one of three arrangements of library,
// cuts and Main Deck), the arrangement's paddings, column widths or flex
// weights, the form of the status row and which overlays lie above. A pure
// value of the viewport and the host's flags; the page binds to it and
// animates between its values.

#include "host_screens.h"
#include "tvn_viewport.h"

#include <QObject>
#include <QQmlEngine>

// What of the host decides the page's layout, read from the rooms.
struct TvnHostPageFlags {
  bool competitionMode = false;
  bool hostDeckSplitMode = false;
  TvnHostPanel hostPanel = TvnHostPanel::player;
  bool teamReorderMode = false;
  bool segmentReorderMode = false;
  bool mainPlaying = false;
  bool cmPlaying = false;
  bool specialPlaying = false;
  bool cutCaptureActive = false;
  bool powerDialogOpen = false;
  bool bootComplete = false;
  bool specialOverlayOpen = false;  // a special mode ("tabata" or "sally") is open
  bool noOutputWarning = false;     // the playback room's no-output rule
  bool noticeShown = false;
  bool startupIntroShown = false;  // the intro is active with a file
};

struct TvnHostPageLayout {
  Q_GADGET
  // The content: exactly one of these five is true.
  Q_PROPERTY(bool stagePlayer READ stagePlayer CONSTANT)
  Q_PROPERTY(bool rotatePrompt READ rotatePrompt CONSTANT)
  Q_PROPERTY(bool desktop READ desktop CONSTANT)
  Q_PROPERTY(bool touchLandscape READ touchLandscape CONSTANT)
  Q_PROPERTY(bool touchPortrait READ touchPortrait CONSTANT)
  // Desktop or touch landscape: a row of leading, middle and player column.
  Q_PROPERTY(bool columns READ columns CONSTANT)
  Q_PROPERTY(bool touch MEMBER touch CONSTANT)
  Q_PROPERTY(bool compactDesktop MEMBER compactDesktop CONSTANT)
  Q_PROPERTY(bool cutStudioShown MEMBER cutStudioShown CONSTANT)
  Q_PROPERTY(bool playbackActive MEMBER playbackActive CONSTANT)
  Q_PROPERTY(bool reorderActive MEMBER reorderActive CONSTANT)
  Q_PROPERTY(double paddingLeft MEMBER paddingLeft CONSTANT)
  Q_PROPERTY(double paddingTop MEMBER paddingTop CONSTANT)
  Q_PROPERTY(double paddingRight MEMBER paddingRight CONSTANT)
  Q_PROPERTY(double paddingBottom MEMBER paddingBottom CONSTANT)
  Q_PROPERTY(double maxWidth MEMBER maxWidth CONSTANT)
  Q_PROPERTY(double leadingWidth MEMBER leadingWidth CONSTANT)
  Q_PROPERTY(double columnGap MEMBER columnGap CONSTANT)
  Q_PROPERTY(double middleWidth MEMBER middleWidth CONSTANT)
  Q_PROPERTY(double afterMiddleGap MEMBER afterMiddleGap CONSTANT)
  Q_PROPERTY(double playerWidth MEMBER playerWidth CONSTANT)
  Q_PROPERTY(bool flexColumns MEMBER flexColumns CONSTANT)
  Q_PROPERTY(int leadingFlex MEMBER leadingFlex CONSTANT)
  Q_PROPERTY(int middleFlex MEMBER middleFlex CONSTANT)
  Q_PROPERTY(int playerFlex MEMBER playerFlex CONSTANT)
  Q_PROPERTY(double middleFootGap MEMBER middleFootGap CONSTANT)
  Q_PROPERTY(double middleFootHeight MEMBER middleFootHeight CONSTANT)
  Q_PROPERTY(bool statusRowShown READ statusRowShown CONSTANT)
  Q_PROPERTY(bool statusRowCompact READ statusRowCompact CONSTANT)
  Q_PROPERTY(double statusRowMaxWidth MEMBER statusRowMaxWidth CONSTANT)
  Q_PROPERTY(int portraitPanel READ portraitPanelIndex CONSTANT)
  Q_PROPERTY(int navigationIndex MEMBER navigationIndex CONSTANT)
  Q_PROPERTY(bool editModeNotice MEMBER editModeNotice CONSTANT)
  Q_PROPERTY(bool bottomNavigation MEMBER bottomNavigation CONSTANT)
  Q_PROPERTY(bool powerOverlay MEMBER powerOverlay CONSTANT)
  Q_PROPERTY(bool specialOverlay MEMBER specialOverlay CONSTANT)
  Q_PROPERTY(bool noOutputOverlay MEMBER noOutputOverlay CONSTANT)
  Q_PROPERTY(bool notice MEMBER notice CONSTANT)
  Q_PROPERTY(bool bootOverlay MEMBER bootOverlay CONSTANT)
  Q_PROPERTY(bool introOverlay MEMBER introOverlay CONSTANT)
  QML_VALUE_TYPE(tvnHostPageLayout)

 public:
  enum class Content { StagePlayer, RotatePrompt, Desktop, TouchLandscape, TouchPortrait };
  enum class StatusRow { None, Wide, Compact };

  Content content = Content::Desktop;
  bool touch = false;
  bool compactDesktop = false;
  bool cutStudioShown = false;
  // Something plays or a cut capture runs: the library and the cuts lock edits.
  bool playbackActive = false;
  bool reorderActive = false;

  // Outer padding of the arrangement, inside the safe area.
  double paddingLeft = 16, paddingTop = 16, paddingRight = 16, paddingBottom = 16;
  // The arrangement with its padding is at most this wide and centred; 0: no cap.
  double maxWidth = 0;

  // The row of the desktop and touch-landscape arrangements. Desktop columns
  // have fixed widths and the middle takes the rest; touch landscape shares the
  // width by the flex weights (the widths here are the targets' shares).
  double leadingWidth = 0, columnGap = 0, middleWidth = 0, afterMiddleGap = 0, playerWidth = 0;
  bool flexColumns = false;
  int leadingFlex = 0, middleFlex = 0, playerFlex = 0;
  // Below the middle column's panel: a gap and a strip (empty on the desktop,
  // the compact status row in touch landscape).
  double middleFootGap = 0, middleFootHeight = 0;

  StatusRow statusRow = StatusRow::None;
  double statusRowMaxWidth = 0;

  // Touch portrait: the panel shown, and its item in the bottom navigation
  // (library, player, cuts).
  TvnHostPanel portraitPanel = TvnHostPanel::player;
  int navigationIndex = 1;

  // The layers above the content, from the bottom up.
  bool editModeNotice = false;
  bool bottomNavigation = false;
  bool powerOverlay = false;
  bool specialOverlay = false;
  bool noOutputOverlay = false;
  bool notice = false;
  bool bootOverlay = false;
  bool introOverlay = false;

  static TvnHostPageLayout compute(const TvnViewport &viewport, const TvnHostPageFlags &flags);

  bool stagePlayer() const { return content == Content::StagePlayer; }
  bool rotatePrompt() const { return content == Content::RotatePrompt; }
  bool desktop() const { return content == Content::Desktop; }
  bool touchLandscape() const { return content == Content::TouchLandscape; }
  bool touchPortrait() const { return content == Content::TouchPortrait; }
  bool columns() const { return desktop() || touchLandscape(); }
  bool statusRowShown() const { return statusRow != StatusRow::None; }
  bool statusRowCompact() const { return statusRow == StatusRow::Compact; }
  int portraitPanelIndex() const { return int(portraitPanel); }

  bool operator==(const TvnHostPageLayout &) const = default;
};
