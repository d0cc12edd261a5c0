#pragma once
// Driving dialogs opened above a window as a user would: find a shown item by
// its name, scroll it into view, click it, type into it.

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tvn::test {

// The first visible item under the window's content (dialogs included) named `name`.
QQuickItem *shownItem(QQuickWindow *window, const QString &name);
// Scrolls the flickables around `item` so that it is inside their view.
void scrollIntoView(QQuickItem *item);
// Scrolls `item` into view and clicks its centre with the mouse.
void clickItem(QQuickWindow *window, QQuickItem *item);
// Types `text` into the focused item, one key at a time (umlauts included).
void typeText(QQuickWindow *window, const QString &text);
// Clicks the text field and types `text` with the keyboard.
void typeInto(QQuickWindow *window, QQuickItem *field, const QString &text);

// Runs `task` and keeps its answer in `out`; `done` is set when it ended.
template <typename T>
QCoro::Task<> collect(QCoro::Task<T> task, std::optional<T> &out, bool &done) {
  auto running = std::move(task);
  out = co_await running;
  done = true;
}

}  // namespace tvn::test
