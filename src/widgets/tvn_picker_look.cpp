/*
 * Restyles a file or folder picker that Qt builds itself, by walking the window's item tree and
 * recognising parts by class name. dress colours the breadcrumb bar, then climbs to the
 * surrounding popup and prepares its combo boxes. Each of those gets a TvnPickerFilterElider,
 * which shortens the shown text whenever the box's width, text or content item changes. Everything
 * goes through property names, so absent properties are passed over.
 */
#include "tvn_picker_look.h"

#include "tvn_theme_tokens.h"

#include <QFontMetricsF>
#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>

namespace {

constexpr int kWidestText = 1;  // ComboBox.WidestText

bool isClass(const QObject *object, const char *name) {
  // Matches a part of the name because QML types get a generated suffix, as in
  // "FolderBreadcrumbBar_QMLTYPE_12".
  return QByteArray(object->metaObject()->className()).contains(name);
}

// The picker's own frame around `item`: its nearest popup.
QQuickItem *pickerFrame(QQuickItem *item) {
  for (QQuickItem *at = item; at; at = at->parentItem())
    if (isClass(at, "QQuickPopupItem")) return at;
  return nullptr;
}

void dressFilterBoxes(QQuickItem *frame) {
  std::function<void(QQuickItem *)> walk = [&](QQuickItem *at) {
    if (QByteArray(at->metaObject()->className()).startsWith("ComboBox") && !at->property("tvnFilterDressed").toBool()) {
      // Marks the box so that a later dress() does not attach a second elider.
      at->setProperty("tvnFilterDressed", true);
      at->setProperty("implicitContentWidthPolicy", kWidestText);
      // The box becomes the elider's parent and deletes it.
      new TvnPickerFilterElider(at);
    }
    for (QQuickItem *child : at->childItems()) walk(child);
  };
  walk(frame);
}

}  // namespace

TvnPickerFilterElider::TvnPickerFilterElider(QQuickItem *comboBox) : QObject(comboBox), m_box(comboBox) {
  // Signals and slot are looked up by signature because the box's QML type has no C++ class to
  // name here. update() has to stay a slot for this lookup, and a signal the box lacks (index -1)
  // is skipped.
  const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("update()"));
  const QMetaObject *box = comboBox->metaObject();
  for (const char *signal : {"widthChanged()", "currentTextChanged()", "contentItemChanged()"}) {
    const int index = box->indexOfSignal(signal);
    if (index >= 0) connect(comboBox, box->method(index), this, slot);
  }
  if (auto *field = comboBox->property("contentItem").value<QQuickItem *>())
    connect(field, &QQuickItem::widthChanged, this, &TvnPickerFilterElider::update);
  // Handles the text already shown, for which no signal will come.
  update();
}

void TvnPickerFilterElider::update() {
  if (!m_box) return;
  auto *field = m_box->property("contentItem").value<QQuickItem *>();
  if (!field) return;
  // Starts from currentText, not from the shortened displayText, so a box that grows gets its
  // hidden letters back.
  const QString whole = m_box->property("currentText").toString();
  // A field 200 wide with paddings of 12 and 40 leaves 148 for the text. Before layout the room
  // can be 0 or less, and the whole text is kept.
  const qreal room = field->width() - field->property("leftPadding").toReal() - field->property("rightPadding").toReal();
  const QString shown = room > 0 ? QFontMetricsF(field->property("font").value<QFont>()).elidedText(whole, Qt::ElideRight, room)
                                 : whole;
  if (m_box->property("displayText").toString() != shown) m_box->setProperty("displayText", shown);
}

// True once a breadcrumb bar's background was coloured; false for a null item, one without a
// window, or a tree where no such bar exists yet. The item only serves to find the window.
bool TvnPickerLook::dress(QQuickItem *anyItem) const {
  QQuickWindow *window = anyItem ? anyItem->window() : nullptr;
  if (!window) return false;
  const QColor field = QColor::fromRgba(tvn::theme::raisedFill);
  bool dressed = false;
  std::function<void(QQuickItem *)> walk = [&](QQuickItem *at) {
    if (isClass(at, "FolderBreadcrumbBar")) {
      if (auto *background = at->property("background").value<QQuickItem *>()) {
        background->setProperty("color", field);
        background->setProperty("radius", tvn::theme::radiusInset);
        dressed = true;
      }
      if (QQuickItem *frame = pickerFrame(at)) dressFilterBoxes(frame);
    }
    for (QQuickItem *child : at->childItems()) walk(child);
  };
  walk(window->contentItem());
  return dressed;
}
