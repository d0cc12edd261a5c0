/*
 * Walks the item tree of a window and returns a finding for each place where texts or controls are
 * cut, covered, or run into each other or out of their frame. auditLayout first looks for an open
 * modal layer, then collects the visible items and sorts the usable ones into texts, controls and
 * opaque covers. Texts are judged during that sorting and then in pairs; controls are judged one
 * by one, and those still reachable are compared in pairs at the end. Geometry is compared in
 * scene coordinates, so items from different branches of the tree can be set against each other.
 */
#include "layout_audit.h"

#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QQuickWindow>
#include <algorithm>
#include <functional>

namespace tvn::test {

namespace {

constexpr double kSlack = 1.5;  // sub-pixel layout and anti-aliasing

// Matching by class name reaches Qt Quick types that have no public header. A name that matches
// nothing simply gives false, so a misspelt one silently turns a rule off.
bool isA(const QQuickItem *item, const char *className) { return item->inherits(className); }

// A disabled item is no control here, so it is neither audited as one nor treated as the border of
// one. Text inputs count only while they can be edited.
bool isControl(const QQuickItem *item) {
  if (!item->isEnabled()) return false;
  if (isA(item, "QQuickAbstractButton") || isA(item, "QQuickComboBox") || isA(item, "QQuickSlider") ||
      isA(item, "QQuickRangeSlider") || isA(item, "QQuickSpinBox"))
    return true;
  if (isA(item, "QQuickTextInput") || isA(item, "QQuickTextEdit")) return !item->property("readOnly").toBool();
  return false;
}

// The search starts at the parent, so a control is not inside itself, while its background and
// label are.
bool inControl(const QQuickItem *item) {
  for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem())
    if (isControl(at)) return true;
  return false;
}

bool isText(const QQuickItem *item) { return isA(item, "QQuickText") && !item->property("text").toString().isEmpty(); }

// An item's own opacity leaves out its ancestors, so the factors are multiplied up to the root:
// 0.5 inside 0.5 shows at 0.25.
double effectiveOpacity(const QQuickItem *item) {
  double opacity = 1;
  for (const QQuickItem *at = item; at; at = at->parentItem()) opacity *= at->opacity();
  return opacity;
}

// For a rotated or scaled item this is the bounding rectangle of the result, not its exact
// outline.
QRectF sceneRect(const QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

bool isAncestor(const QQuickItem *ancestor, const QQuickItem *item) {
  for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem())
    if (at == ancestor) return true;
  return false;
}

bool inFlickable(const QQuickItem *item) {
  for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem())
    if (isA(at, "QQuickFlickable")) return true;
  return false;
}

// The rows, columns and layouts that placed an item, innermost first: one that
// got less room than its items need leaves the last ones hanging out of it.
QList<const QQuickItem *> arrangersOf(const QQuickItem *item) {
  QList<const QQuickItem *> arrangers;
  for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
    // Content of a flickable may reach beyond any row outside it, and what lies inside a control
    // is that control's own affair, so the climb ends at either.
    if (isA(at, "QQuickFlickable") || isControl(at)) break;
    if ((isA(at, "QQuickBasePositioner") || isA(at, "QQuickLayout")) && at->width() > 0) arrangers << at;
  }
  return arrangers;
}

QString describeRect(const QRectF &r) {
  return QStringLiteral("(%1,%2 %3x%4)").arg(qRound(r.x())).arg(qRound(r.y())).arg(qRound(r.width())).arg(qRound(r.height()));
}

// Builds the label used in findings: object name or class, up to 40 characters of text, then the
// scene rectangle. The class name is cut at its first underscore, so Button_QMLTYPE_12 reads as
// Button.
QString nameOf(const QQuickItem *item) {
  QString name;
  if (!item->objectName().isEmpty())
    name = item->objectName();
  else
    name = QString::fromLatin1(item->metaObject()->className()).section(QLatin1Char('_'), 0, 0);
  const QString text = item->property("text").toString();
  if (!text.isEmpty()) name += QStringLiteral(" \"%1\"").arg(text.left(40));
  // An item without an object name borrows the nearest named ancestor, so that the finding can
  // still be located.
  if (item->objectName().isEmpty())
    for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem())
      if (!at->objectName().isEmpty()) {
        name += QStringLiteral(" in ") + at->objectName();
        break;
      }
  return name + QLatin1Char(' ') + describeRect(sceneRect(item));
}

// Children in the order they are painted: by z, then as declared.
QList<QQuickItem *> paintOrder(const QQuickItem *parent) {
  QList<QQuickItem *> children = parent->childItems();
  // The sort must be stable: with z values 0, 1, 0 the order becomes first, third, second, and
  // equal siblings keep their places.
  std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
  return children;
}

// Whether `upper` is painted after (above) `lower`.
bool paintsAbove(const QQuickItem *upper, const QQuickItem *lower) {
  // Both chains are built root first, so the first place where they differ holds two siblings
  // whose paint order decides for everything beneath them. For root, page, button against root,
  // dimmer, that is page against dimmer.
  QList<const QQuickItem *> up, low;
  for (const QQuickItem *at = upper; at; at = at->parentItem()) up.prepend(at);
  for (const QQuickItem *at = lower; at; at = at->parentItem()) low.prepend(at);
  int i = 0;
  while (i < up.size() && i < low.size() && up[i] == low[i]) ++i;
  // No shared root, the same item twice, or one item holding the other: none of these has siblings
  // to compare, and the answer is false.
  if (i == 0 || i >= up.size() || i >= low.size()) return false;
  const QList<QQuickItem *> order = paintOrder(up[i - 1]);
  return order.indexOf(const_cast<QQuickItem *>(up[i])) > order.indexOf(const_cast<QQuickItem *>(low[i]));
}

bool isOpaqueLayer(const QQuickItem *item) {
  // Thin lines and small marks are too small to count as something that hides a control.
  if (item->width() < 8 || item->height() < 8) return false;
  // A painted item that fills all it covers (the page backdrop).
  if (const auto *painted = qobject_cast<const QQuickPaintedItem *>(item))
    return painted->opaquePainting() && effectiveOpacity(item) >= 0.9;
  if (!isA(item, "QQuickRectangle")) return false;
  return item->property("color").value<QColor>().alphaF() >= 0.9 && effectiveOpacity(item) >= 0.9;
}

// A frame a text must stay inside: a control, or a rectangle that shows.
const QQuickItem *boxOf(const QQuickItem *text) {
  // The nearest QQuickControl with a width is the frame, enabled or not. Popup items are passed
  // over, and reaching a flickable, the root or the overlay first means there is no frame to check
  // against.
  for (const QQuickItem *at = text->parentItem(); at; at = at->parentItem()) {
    if (isA(at, "QQuickFlickable") || isA(at, "QQuickRootItem") || isA(at, "QQuickOverlay")) return nullptr;
    if (isA(at, "QQuickControl") && !isA(at, "QQuickPopupItem") && at->width() > 0) return at;
  }
  return nullptr;
}

// Where a text's letters lie: its box narrowed to the content, placed as the
// text is aligned.
QRectF inkOf(const QQuickItem *text) {
  const QRectF box = sceneRect(text);
  const double cw = std::min(box.width(), text->property("contentWidth").toDouble());
  const double ch = std::min(box.height(), text->property("contentHeight").toDouble());
  const int h = text->property("horizontalAlignment").toInt();
  const int v = text->property("verticalAlignment").toInt();
  // Content 40 wide in a box of 100 starts at 60 when right-aligned, at 30 when centred and at 0
  // otherwise. The content was capped to the box above, so the offset cannot go negative.
  const double dx = (h & Qt::AlignRight) ? box.width() - cw : (h & Qt::AlignHCenter) ? (box.width() - cw) / 2 : 0;
  const double dy = (v & Qt::AlignBottom) ? box.height() - ch : (v & Qt::AlignVCenter) ? (box.height() - ch) / 2 : 0;
  return QRectF(box.x() + dx, box.y() + dy, cw, ch);
}

}  // namespace

QList<LayoutFinding> auditLayout(QQuickWindow *window) {
  QList<LayoutFinding> findings;
  // Scene coordinates start at the window's top left corner, so this compares directly with
  // sceneRect.
  const QRectF windowRect(0, 0, window->width(), window->height());

  // While a modal layer is open only what lies above its dimmer can be used.
  const QQuickItem *blockedBelow = nullptr;
  std::function<void(QQuickItem *)> findOverlay = [&](QQuickItem *at) {
    if (isA(at, "QQuickOverlay")) {
      // Later children overwrite earlier ones, so with several modal layers open the topmost
      // dimmer wins and the popups beneath it are blocked too.
      for (QQuickItem *child : paintOrder(at))
        if (child->isVisible() && !isA(child, "QQuickPopupItem") && child->width() > 0) blockedBelow = child;
      return;
    }
    for (QQuickItem *child : at->childItems()) findOverlay(child);
  };
  findOverlay(window->contentItem());

  QList<QQuickItem *> shown;
  std::function<void(QQuickItem *)> walk = [&](QQuickItem *at) {
    // Returning here drops the whole subtree, since children inherit both invisibility and
    // transparency.
    if (!at->isVisible() || at->opacity() <= 0.01) return;
    shown << at;
    for (QQuickItem *child : at->childItems()) walk(child);
  };
  walk(window->contentItem());

  // The dimmer is not above itself, so it is unusable too and never becomes a cover.
  auto usable = [&](const QQuickItem *item) { return !blockedBelow || paintsAbove(item, blockedBelow); };
  // The part of an item that clipping frames leave visible, and the first
  // frame that cuts it without scrolling.
  auto visiblePart = [](const QQuickItem *item, const QQuickItem **cutBy) {
    QRectF r = sceneRect(item);
    *cutBy = nullptr;
    for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
      if (!at->clip()) continue;
      const QRectF frame = sceneRect(at);
      // A scrolling frame cuts only along the way it scrolls.
      const QQuickItem *flick = isA(at, "QQuickFlickable") ? at
                                : at->parentItem() && isA(at->parentItem(), "QQuickFlickable") ? at->parentItem() : nullptr;
      // Content 900 high in a flickable 400 high may be cut at top and bottom without a finding,
      // but if its width fits, a cut at the side is still reported.
      const bool acrossScrolls = flick && flick->property("contentWidth").toDouble() > flick->width() + kSlack;
      const bool downScrolls = flick && flick->property("contentHeight").toDouble() > flick->height() + kSlack;
      const QRectF cut = r.intersected(frame);
      // Each frame is measured against what the inner ones left over, so the innermost one that
      // cuts gets the blame.
      if (!*cutBy && ((!acrossScrolls && r.width() - cut.width() > kSlack) || (!downScrolls && r.height() - cut.height() > kSlack)))
        *cutBy = at;
      // Scrolling frames narrow the rectangle as well, which is how an item scrolled out of view
      // ends up empty.
      r = cut;
    }
    return r;
  };

  QList<QQuickItem *> controls, covers, texts;
  for (QQuickItem *item : shown) {
    // The walk tested each opacity alone; two nested layers of 0.2 pass there but multiply to 0.04
    // and are dropped here.
    if (effectiveOpacity(item) < 0.05 || !usable(item)) continue;
    if (isText(item) && item->width() > 0) {
      texts << item;
      const double cw = item->property("contentWidth").toDouble();
      const double ch = item->property("contentHeight").toDouble();
      // Width is tested first and height only if the width fits, so a text gets at most one
      // overflow finding.
      if (cw > item->width() + kSlack)
        findings << LayoutFinding{QStringLiteral("text-overflow"), nameOf(item),
                                  QStringLiteral("needs %1 px, has %2").arg(qRound(cw)).arg(qRound(item->width()))};
      else if (ch > item->height() + 4)
        findings << LayoutFinding{QStringLiteral("text-overflow"), nameOf(item),
                                  QStringLiteral("needs %1 px high, has %2").arg(qRound(ch)).arg(qRound(item->height()))};
      const QQuickItem *cutBy = nullptr;
      const QRectF seen = visiblePart(item, &cutBy);
      // A text with nothing left to see is not reported; only a partly visible one looks cut.
      if (cutBy && !seen.isEmpty())
        findings << LayoutFinding{QStringLiteral("clipped"), nameOf(item), QStringLiteral("cut by ") + nameOf(cutBy)};
      if (const QQuickItem *box = boxOf(item)) {
        QRectF inked = sceneRect(item);
        // Only the letters have to fit, so an item 200 wide holding 50 of text is measured as 50.
        inked.setWidth(std::min(inked.width(), cw));
        const QRectF frame = sceneRect(box).adjusted(-kSlack, -kSlack, kSlack, kSlack);
        if (!frame.contains(inked) && !inked.isEmpty())
          findings << LayoutFinding{QStringLiteral("text-outside-box"), nameOf(item), QStringLiteral("spills out of ") + nameOf(box)};
      }
    }
    // One item can land in several lists, and controls of a pixel or less in either direction are
    // left out.
    if (isControl(item) && item->width() > 1 && item->height() > 1) controls << item;
    // A control's own background is the control: laid over another control it
    // is an overlap, found below.
    if (isOpaqueLayer(item) && !inControl(item)) covers << item;
  }

  // Two neighbouring texts of one piece (a caption and its value) whose
  // letters run into each other cannot be read. Far relatives are left out:
  // they are layers the opaque-cover rule judges. A text drawn twice in one
  // place (a glow under the letters) is one text.
  auto near = [](const QQuickItem *a, const QQuickItem *b) {
    // Parents and grandparents are compared, so siblings and cousins count as near, while texts
    // that first meet three levels up do not.
    const QQuickItem *up = a->parentItem();
    for (int i = 0; i < 2 && up; ++i, up = up->parentItem())
      if (up == b->parentItem() || (b->parentItem() && up == b->parentItem()->parentItem())) return true;
    return false;
  };
  for (int i = 0; i < texts.size(); ++i)
    for (int j = i + 1; j < texts.size(); ++j) {
      if (texts[i]->property("text") == texts[j]->property("text")) continue;
      if (!near(texts[i], texts[j]) && !near(texts[j], texts[i])) continue;
      const QQuickItem *cut = nullptr;
      // Cutting the shared area to the visible part keeps texts that are scrolled away from being
      // reported.
      const QRectF shared = inkOf(texts[i]).intersected(inkOf(texts[j])).intersected(visiblePart(texts[i], &cut));
      if (shared.width() > 2 && shared.height() > 2 && !isAncestor(texts[i], texts[j]) && !isAncestor(texts[j], texts[i]))
        findings << LayoutFinding{QStringLiteral("text-overlap"), nameOf(texts[i]), QStringLiteral("runs into ") + nameOf(texts[j])};
    }

  QList<QQuickItem *> reachable;
  for (QQuickItem *control : controls) {
    const QQuickItem *cutBy = nullptr;
    const QRectF seen = visiblePart(control, &cutBy);
    if (seen.width() < 1 || seen.height() < 1) continue;  // scrolled away
    if (cutBy) findings << LayoutFinding{QStringLiteral("clipped"), nameOf(control), QStringLiteral("cut by ") + nameOf(cutBy)};
    const QRectF r = sceneRect(control);
    // The full rectangle is used, not the visible part, so a control hanging over the edge shows
    // up. Inside a flickable, scrolling may bring it into view, so it is exempt.
    if (!inFlickable(control) && !windowRect.adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(r))
      findings << LayoutFinding{QStringLiteral("outside-window"), nameOf(control),
                                QStringLiteral("window %1x%2").arg(window->width()).arg(window->height())};
    // Innermost comes first and the loop stops at the first hit, so nested rows give one finding
    // per control.
    for (const QQuickItem *arranger : arrangersOf(control))
      if (!sceneRect(arranger).adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(r)) {
        findings << LayoutFinding{QStringLiteral("outside-row"), nameOf(control), QStringLiteral("hangs out of ") + nameOf(arranger)};
        break;
      }
    // The probe point is the middle of the visible part: a button 100 wide of which only the left
    // 40 shows is tested 20 from its left edge. A cover that touches only an edge does not count
    // as hiding it.
    const QPointF centre = seen.center();
    bool hidden = false;
    for (QQuickItem *cover : covers) {
      if (cover == control || isAncestor(cover, control) || isAncestor(control, cover)) continue;
      if (!sceneRect(cover).contains(centre) || !paintsAbove(cover, control)) continue;
      // Set before the whole-window test, so a control under a full page yields no finding yet
      // still stays out of the overlap check.
      hidden = true;
      // A page over the whole window hides what lies under it from sight.
      if (sceneRect(cover).contains(windowRect)) break;
      findings << LayoutFinding{QStringLiteral("covered"), nameOf(control), QStringLiteral("under ") + nameOf(cover)};
      break;
    }
    if (!hidden) reachable << control;
  }
  for (int i = 0; i < reachable.size(); ++i)
    for (int j = i + 1; j < reachable.size(); ++j) {
      QQuickItem *a = reachable[i];
      QQuickItem *b = reachable[j];
      if (isAncestor(a, b) || isAncestor(b, a)) continue;
      const QQuickItem *cut = nullptr;
      // Only visible parts can collide, so a control scrolled beneath a neighbouring bar is no
      // overlap. Both calls write to cut, which is not read here.
      const QRectF shared = visiblePart(a, &cut).intersected(visiblePart(b, &cut));
      if (shared.width() > kSlack && shared.height() > kSlack)
        findings << LayoutFinding{QStringLiteral("overlap"), nameOf(a), QStringLiteral("overlaps ") + nameOf(b)};
    }
  return findings;
}

bool paintedAbove(const QQuickItem *upper, const QQuickItem *lower) { return paintsAbove(upper, lower); }

// A line reads like "1280x800 de: clipped: save (10,20 80x24) cut by ...", and no findings give an
// empty list.
QStringList describeFindings(const QList<LayoutFinding> &findings, const QString &where) {
  QStringList lines;
  for (const LayoutFinding &finding : findings) lines << where + QStringLiteral(": ") + finding.toString();
  return lines;
}

}  // namespace tvn::test
