#pragma once
// A look at a shown window as a user would take it in: every visible text
// fits its box (or elides), stays inside the frame that holds it and runs
// into no other text; no two controls overlap unless one holds the other; no
// control lies outside the window or hangs out of the row that placed it, is cut by a clipping frame that does not
// scroll, or lies under an opaque layer that is not its own. Each finding
// names the item.

#include <QString>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

namespace tvn::test {

struct LayoutFinding {
  QString rule;  // "text-overflow", "text-outside-box", "text-overlap", "overlap", "outside-window", "outside-row",
                 // "clipped", "covered"
  QString item;  // a readable name of the item at fault
  QString detail;
  QString toString() const { return rule + QStringLiteral(": ") + item + QStringLiteral(" ") + detail; }
};

QList<LayoutFinding> auditLayout(QQuickWindow *window);
// Whether `upper` is painted after (above) `lower` in their window.
bool paintedAbove(const QQuickItem *upper, const QQuickItem *lower);
// The findings as lines, each prefixed with `where` (e.g. "1280x800 de").
QStringList describeFindings(const QList<LayoutFinding> &findings, const QString &where);

}  // namespace tvn::test
