#include "tvn_dialog_host.h"

#include <QDebug>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <qcoro/qcorosignal.h>

TvnDialogHost &TvnDialogHost::instance() {
  static TvnDialogHost host;
  return host;
}

void TvnDialogHost::setWindow(QQuickWindow *window, QQmlEngine *engine) {
  m_window = window;
  m_engine = engine;
}

void TvnDialogAnswer::take(const QVariant &value) {
  if (answered) return;
  answered = true;
  result = value.canConvert<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
  emit answeredChanged();
}

QCoro::Task<QVariant> TvnDialogHost::open(QString qmlType, QVariantMap properties) {
  if (!m_window || !m_engine) {
    qWarning().noquote() << "dialog" << qmlType << "has no window to open in";
    co_return QVariant();
  }
  QQmlComponent component(m_engine);
  component.setData(QByteArrayLiteral("import Tenvaro\n") + qmlType.toUtf8() + QByteArrayLiteral(" {}\n"),
                    QUrl(QStringLiteral("qrc:/tvn-dialogs/") + qmlType + QStringLiteral(".qml")));
  // Qt 6.4 crashes when asked to create from a component that did not load:
  // a dialog whose QML is broken answers "cancelled" instead.
  if (!component.isReady()) {
    qWarning().noquote() << "dialog" << qmlType << "could not be loaded:" << component.errorString();
    co_return QVariant();
  }
  properties.insert(QStringLiteral("parent"), QVariant::fromValue<QObject *>(m_window->contentItem()));
  QObject *dialog = component.createWithInitialProperties(properties);
  if (!dialog) {
    qWarning().noquote() << "dialog" << qmlType << "could not be made:" << component.errorString();
    co_return QVariant();
  }
  QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
  auto answer = std::make_unique<TvnDialogAnswer>();
  const bool linked =
      QObject::connect(dialog, SIGNAL(done(QVariant)), answer.get(), SLOT(take(QVariant)), Qt::QueuedConnection);
  if (!linked) {
    qWarning().noquote() << "dialog" << qmlType << "has no done(var) signal";
    delete dialog;
    co_return QVariant();
  }
  // The window going away ends the dialog unanswered.
  QObject::connect(m_window, &QObject::destroyed, answer.get(), [raw = answer.get()] { raw->take(QVariant()); });
  // A tool tip shown for what lay under the pointer would stand over the
  // dialog: the controls share one tip per engine, closed here.
  if (auto *tip = m_engine ? m_engine->property("_q_QQuickToolTip").value<QObject *>() : nullptr)
    QMetaObject::invokeMethod(tip, "close", Qt::DirectConnection);
  QPointer<QObject> guard(dialog);
  m_stack.push_back(guard);
  ++m_open;
  emit openChanged();
  QMetaObject::invokeMethod(dialog, "open", Qt::DirectConnection);
  if (!answer->answered) {
    auto answered = qCoro(answer.get(), &TvnDialogAnswer::answeredChanged);
    co_await answered;
  }
  const QVariant result = answer->result;
  m_stack.removeAll(guard);
  --m_open;
  emit openChanged();
  if (guard) guard->deleteLater();
  co_return result;
}
