/*
 * Drives a Qt Quick window through its visual tree: items are looked up by objectName, scrolled
 * into view and sent mouse and key events. Typing into a field rests on a click, and a click on
 * scrolling first, since the mouse goes to a scene position. The checks inside return from the
 * helper alone, so a test runs on after a failed one.
 */
#include "dialog_test_support.h"

#include "tvn_dialog_host.h"

#include <QGuiApplication>
#include <QJSValue>
#include <QKeyEvent>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <functional>

namespace tvn::test {

QQuickItem *shownItem(QQuickWindow *window, const QString &name) {
  std::function<QQuickItem *(QQuickItem *)> walk = [&](QQuickItem *item) -> QQuickItem * {
    // A hidden item ends the search of its whole branch, as the children of a hidden item are not
    // shown either.
    if (!item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem *child : item->childItems())
      if (QQuickItem *found = walk(child)) return found;
    return nullptr;
  };
  return window ? walk(window->contentItem()) : nullptr;
}

void scrollIntoView(QQuickItem *item) {
  // Goes from the innermost flickable outward and maps the item anew each time, because the inner
  // scrolling has moved it.
  for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
    if (!QByteArray(up->metaObject()->className()).contains("Flickable") && !up->inherits("QQuickFlickable")) continue;
    const double contentY = up->property("contentY").toDouble();
    const double top = item->mapToItem(up, QPointF(0, 0)).y();
    const double bottom = top + item->height();
    double target = contentY;
    // With contentY 100 and top -30 the target is 62, which leaves 8 pixels above the item.
    if (top < 0) target = contentY + top - 8;
    else if (bottom > up->height()) target = contentY + (bottom - up->height()) + 8;
    up->setProperty("contentY", target);
  }
}

void clickItem(QQuickWindow *window, QQuickItem *item) {
  scrollIntoView(item);
  QVERIFY(QQuickTest::qWaitForPolish(window));  // the scrolled content is laid out for the click
  const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void typeInto(QQuickWindow *window, QQuickItem *field, const QString &text) {
  clickItem(window, field);
  QTRY_VERIFY(field->hasActiveFocus());
  typeText(window, text);
}

void typeText(QQuickWindow *window, const QString &text) {
  for (const QChar ch : text) {
    // 'a' gives 65, which is Qt::Key_A; 'ü' gives 0 and arrives through the event's text alone.
    const int key = ch.isLetterOrNumber() && ch.unicode() < 128 ? ch.toUpper().unicode() : ch == QLatin1Char(' ') ? Qt::Key_Space : 0;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
    QGuiApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
    QGuiApplication::sendEvent(window, &release);
  }
}

QQuickItem *itemIn(QQuickItem *root, const QString &name) {
  if (!root) return nullptr;
  for (QQuickItem *child : root->childItems()) {
    if (child->objectName() == name) return child;
    if (QQuickItem *found = itemIn(child, name)) return found;
  }
  return nullptr;
}

QObject *returnedObject(QObject *target, const char *function) {
  QVariant result;
  QMetaObject::invokeMethod(target, function, Q_RETURN_ARG(QVariant, result));
  // A JavaScript value may come wrapped in a QJSValue; one that holds no QObject ends as null.
  if (result.metaType() == QMetaType::fromType<QJSValue>()) return result.value<QJSValue>().toQObject();
  return qvariant_cast<QObject *>(result);
}

void closeDialogsAndLeaveWindow() {
  while (QObject *left = TvnDialogHost::instance().topDialog()) {
    QMetaObject::invokeMethod(left, "close");
    // Waits until another dialog, or none, is on top; otherwise the loop would ask the same one to
    // close again.
    QTRY_VERIFY(TvnDialogHost::instance().topDialog() != left);
  }
  TvnDialogHost::instance().setWindow(nullptr, nullptr);
}

}  // namespace tvn::test
