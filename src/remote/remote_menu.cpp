/*
 * Sizes the menu for the space it gets and derives its flags from the mirror's playback and
 * platform, with the defaults when there is no mirror.
 */
#include "remote_menu.h"

#include "remote_mirror.h"

#include <algorithm>

TvnRemoteMenuLayout TvnRemoteMenuLayout::compute(double width, double height) {
  TvnRemoteMenuLayout layout;
  // A width of 360 gives 360 - 36 = 324. Below 322 the minimum of 286 holds, so the margins
  // shrink.
  layout.cardWidth = std::clamp(width - 2 * kMargin, kMinCardWidth, kMaxCardWidth);
  layout.cardMaxHeight = std::max(height - 28, kMinCardHeight);
  // Three chips to a row with their gaps, never wider than a chip is drawn.
  layout.chipWidth = std::clamp((width - 2 * kMargin - kChipGaps) / 3, 0.0, kMaxChipWidth);
  layout.chipHeight = kChipHeight;
  return layout;
}

TvnRemoteMenuFlags TvnRemoteMenuFlags::of(const TvnRemoteMirror &mirror) {
  TvnRemoteMenuFlags flags;
  flags.specialModesEnabled = !mirror.anyPlaying();
  flags.powerShown = TvnRemoteMenu::remoteHostCanPowerOff(mirror.hostPlatform());
  return flags;
}

TvnRemoteMenuFlags TvnRemoteMenu::flags(TvnRemoteMirror *mirror) const {
  return mirror ? TvnRemoteMenuFlags::of(*mirror) : TvnRemoteMenuFlags{};
}

bool TvnRemoteMenu::remoteHostCanPowerOff(const QString &hostPlatform) {
  const QString platform = hostPlatform.trimmed().toLower();
  if (platform.isEmpty()) return true;
  // Matched as part of the text, so "android 14" also counts as mobile.
  for (const char *mobile : {"android", "ios", "iphone", "ipad"})
    if (platform.contains(QLatin1String(mobile))) return false;
  return true;
}
