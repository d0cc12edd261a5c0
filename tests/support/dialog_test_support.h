#pragma once
// Driving dialogs opened above a window as a user would: find a shown item by
// its name, scroll it into view, click it, type into it.

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tvn::test {

// The first visible item under the window's content (dialogs included) named `name`.
QQuickItem *shownItem(QQuickWindow *window, const QString &name);
// The first item under `root` in the visual tree named `name`, shown or not:
// Repeater and popup items are not always QObject children of what shows them.
QQuickItem *itemIn(QQuickItem *root, const QString &name);
// The first object named `name` that is a child of `root` or of an item below it.
template <typename T>
T *objectIn(QQuickItem *root, const QString &name) {
  if (!root) return nullptr;
  if (T *own = root->findChild<T *>(name, Qt::FindDirectChildrenOnly)) return own;
  for (QQuickItem *child : root->childItems())
    if (T *found = objectIn<T>(child, name)) return found;
  return nullptr;
}
// What a QML function of `target` without arguments returned, as the object it is.
QObject *returnedObject(QObject *target, const char *function);
// Scrolls the flickables around `item` so that it is inside their view.
void scrollIntoView(QQuickItem *item);
// Scrolls `item` into view and clicks its centre with the mouse.
void clickItem(QQuickWindow *window, QQuickItem *item);
// Types `text` into the focused item, one key at a time (umlauts included).
void typeText(QQuickWindow *window, const QString &text);
// Clicks the text field and types `text` with the keyboard.
void typeInto(QQuickWindow *window, QQuickItem *field, const QString &text);

// Closes every dialog the dialog host still shows, newest first, and lets
// the host forget its window, so the next test starts without one.
void closeDialogsAndLeaveWindow();

// Holds a started dialog's answer slot for as long as the test keeps it.
class Collecting {
 public:
  explicit Collecting(std::shared_ptr<bool> wanted) : m_wanted(std::move(wanted)) {}
  Collecting(Collecting &&) = default;
  Collecting &operator=(Collecting &&) = default;
  Collecting(const Collecting &) = delete;
  Collecting &operator=(const Collecting &) = delete;
  ~Collecting() {
    if (m_wanted) *m_wanted = false;
  }

 private:
  std::shared_ptr<bool> m_wanted;
};

// Starts `task` and leaves it running; its answer goes to `out` and `done` is
// set when it has ended. A check that fails returns from the test while the
// dialog is still open; cleanup closes it later, and that late answer must not
// be written into the frame of the test that has already returned. So the
// answer is kept only while the returned handle lives.
template <typename T>
[[nodiscard]] Collecting collect(QCoro::Task<T> task, std::optional<T> &out, bool &done) {
  auto wanted = std::make_shared<bool>(true);
  auto answering = [](QCoro::Task<T> asked, std::optional<T> *slot, bool *ended,
                      std::shared_ptr<bool> stillWanted) -> QCoro::Task<> {
    auto running = std::move(asked);
    std::optional<T> answer = co_await running;
    if (!*stillWanted) co_return;
    *slot = std::move(answer);
    *ended = true;
  };
  // The task runs on by itself once its handle is gone.
  answering(std::move(task), &out, &done, wanted);
  return Collecting(std::move(wanted));
}

}  // namespace tvn::test
