/*
 * Turns a viewport and the host's flags into one finished layout value, keeping no state between
 * calls. Touch and orientation are read first, then the content is chosen, then one of three
 * branches (touch portrait, desktop, touch landscape) fills in the measures. Fields a branch
 * leaves alone keep the struct's defaults. The overlay flags come last because two of them depend
 * on the content already chosen.
 */
#include "host_page_layout.h"

#include <algorithm>

namespace {

// The desktop row's fixed widths: leading column, gap, gap after the middle,
// player column.
struct DesktopColumns {
  double leading, gap, afterMiddle, player;
};

// The cut studio has no player column, so both that width and the gap before it are 0 and the
// middle column gains the space.
DesktopColumns desktopColumns(bool compact, bool cutStudio) {
  const double gap = compact ? 10 : 16;
  if (cutStudio) return {compact ? 190.0 : 228.0, gap, 0, 0};
  return {compact ? 240.0 : 304.0, gap, gap, compact ? 300.0 : 340.0};
}

}  // namespace

TvnHostPageLayout TvnHostPageLayout::compute(const TvnViewport &viewport, const TvnHostPageFlags &flags) {
  TvnHostPageLayout l;
  const bool touch = viewport.prefersTouchLayout();
  const bool portrait = !viewport.isLandscape();
  const bool studio = flags.hostDeckSplitMode;
  l.touch = touch;
  l.compactDesktop =
      !touch && TvnLayoutMetrics::classifyViewport(viewport) == TvnLayoutClass::DesktopCompact;
  l.cutStudioShown = studio;
  l.playbackActive = flags.mainPlaying || flags.cmPlaying || flags.specialPlaying || flags.cutCaptureActive;
  l.reorderActive = flags.teamReorderMode || flags.segmentReorderMode;

  // Content: the first match wins.
  if (flags.competitionMode)
    l.content = Content::StagePlayer;
  else if (studio && touch && portrait)
    l.content = Content::RotatePrompt;
  else if (!touch)
    l.content = Content::Desktop;
  else
    l.content = portrait ? Content::TouchPortrait : Content::TouchLandscape;

  // The arrangement the layout builder picks, worked out also while the Stage
  // Player or the prompt covers it, so that leaving them shows it at once.
  const double safeWidth = std::max(0.0, viewport.width() - viewport.padding.left() - viewport.padding.right());
  const double edge = (touch || l.compactDesktop) ? 10 : 16;
  l.paddingLeft = l.paddingTop = l.paddingRight = l.paddingBottom = edge;
  if (touch && portrait) {
    l.paddingBottom = l.reorderActive ? 140 : 86;
  } else if (!touch) {
    const auto c = desktopColumns(l.compactDesktop, studio);
    l.maxWidth = 2200;
    l.leadingWidth = c.leading;
    l.columnGap = c.gap;
    l.afterMiddleGap = c.afterMiddle;
    l.playerWidth = c.player;
    // The cap includes the padding, so it applies before the padding comes off. A non-compact
    // desktop 1440 wide without insets leaves 1440 - 32 = 1408, and the middle gets 1408 - 304 -
    // 16 - 16 - 340 = 732.
    const double rowWidth = std::min(safeWidth, l.maxWidth) - l.paddingLeft - l.paddingRight;
    l.middleWidth = std::max(0.0, rowWidth - c.leading - c.gap - c.afterMiddle - c.player);
    l.middleFootGap = l.compactDesktop ? 6 : 10;
    l.middleFootHeight = l.compactDesktop ? 30 : 34;
    l.statusRow = StatusRow::Wide;
    l.statusRowMaxWidth = 760;
  } else {
    l.flexColumns = true;
    l.leadingFlex = studio ? 58 : 90;
    l.middleFlex = studio ? 334 : 185;
    l.playerFlex = studio ? 1 : 125;
    l.columnGap = 12;
    l.afterMiddleGap = studio ? 0 : 12;
    const double free =
        std::max(0.0, safeWidth - l.paddingLeft - l.paddingRight - l.columnGap - l.afterMiddleGap);
    // With a safe width of 844 outside the cut studio, 844 - 20 - 24 = 800 is free and the weights
    // add up to 400, so the columns get 180, 370 and 250.
    const double perFlex = free / double(l.leadingFlex + l.middleFlex + l.playerFlex);
    l.leadingWidth = perFlex * l.leadingFlex;
    l.middleWidth = perFlex * l.middleFlex;
    l.playerWidth = perFlex * l.playerFlex;
    l.middleFootGap = studio ? 0 : 8;
    l.middleFootHeight = studio ? 0 : 34;
    l.statusRow = studio ? StatusRow::None : StatusRow::Compact;
  }

  l.portraitPanel = flags.hostPanel;
  l.navigationIndex = tvnNavigationIndexOf(flags.hostPanel);

  // The layers above the content.
  l.editModeNotice = l.touchPortrait() && l.reorderActive;
  // Follows the content, not the orientation, so the bar is gone while the Stage Player or the
  // rotate prompt covers a portrait window.
  l.bottomNavigation = l.touchPortrait();
  // Waits for the boot, as the no-output overlay does, so neither shows together with the boot
  // overlay.
  l.powerOverlay = flags.powerDialogOpen && flags.bootComplete;
  l.specialOverlay = flags.specialOverlayOpen;
  l.noOutputOverlay = flags.noOutputWarning && flags.bootComplete;
  l.notice = flags.noticeShown;
  l.bootOverlay = !flags.bootComplete;
  l.introOverlay = flags.startupIntroShown;
  return l;
}
