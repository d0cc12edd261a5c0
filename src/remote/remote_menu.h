#pragma once
// The remote's menu: the size of its card and quick chips for the space it
// has, and the flags it reads from the page when it opens (it is not rebuilt
// while open, so a host that starts playing meanwhile changes nothing there).

#include "remote_mirror.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

struct TvnRemoteMenuLayout {
  Q_GADGET
  Q_PROPERTY(double cardWidth MEMBER cardWidth CONSTANT)
  Q_PROPERTY(double cardMaxHeight MEMBER cardMaxHeight CONSTANT)
  Q_PROPERTY(double chipWidth MEMBER chipWidth CONSTANT)
  Q_PROPERTY(double chipHeight MEMBER chipHeight CONSTANT)
  QML_VALUE_TYPE(tvnRemoteMenuLayout)

 public:
  static constexpr double kMargin = 18;
  static constexpr double kMinCardWidth = 286;
  static constexpr double kMaxCardWidth = 390;
  static constexpr double kMinCardHeight = 280;
  static constexpr double kChipGaps = 48;
  static constexpr double kMaxChipWidth = 104;
  static constexpr double kChipHeight = 80;

  double cardWidth = kMaxCardWidth;
  double cardMaxHeight = kMinCardHeight;
  double chipWidth = kMaxChipWidth;
  double chipHeight = kChipHeight;

  // For the width and height of the safe area the menu opens in.
  static TvnRemoteMenuLayout compute(double width, double height);
  bool operator==(const TvnRemoteMenuLayout &) const = default;
};

// What the menu offers, as the page was when it opened.
struct TvnRemoteMenuFlags {
  Q_GADGET
  Q_PROPERTY(bool specialModesEnabled MEMBER specialModesEnabled CONSTANT)
  Q_PROPERTY(bool powerShown MEMBER powerShown CONSTANT)
  QML_VALUE_TYPE(tvnRemoteMenuFlags)

 public:
  // The training modes start only while nothing plays on the host.
  bool specialModesEnabled = true;
  bool powerShown = true;

  static TvnRemoteMenuFlags of(const TvnRemoteMirror &mirror);
};

// QML access: `TvnRemoteMenu.layout(width, height)`, `TvnRemoteMenu.flags(mirror)`.
class TvnRemoteMenu : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit TvnRemoteMenu(QObject *parent = nullptr) : QObject(parent) {}
  Q_INVOKABLE TvnRemoteMenuLayout layout(double width, double height) const {
    return TvnRemoteMenuLayout::compute(width, height);
  }
  Q_INVOKABLE TvnRemoteMenuFlags flags(TvnRemoteMirror *mirror) const;
  // Whether the host can be shut down from a remote: not a phone or tablet
  // (the platform it reports, blanks and case aside); a host that has not
  // said yet can.
  Q_INVOKABLE static bool remoteHostCanPowerOff(const QString &hostPlatform);
};
