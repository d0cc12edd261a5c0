#pragma once
// The entry of the application library. The host program makes the window and
// its engine, then hands them here.

#include <QUrl>
#include <qcoro/qcorotask.h>

class QQmlEngine;
class QQuickView;

namespace tvn {

// Prepares an engine for Tenvaro's QML module (import path, controls style).
// The host program, the render tool and the tests all use it.
void prepareEngine(QQmlEngine &engine);

// Chooses and starts the media backend; GStreamer plays without a sound server.
void initializeMediaEngine();

QUrl qmlUrl(const QString &relativePath);  // e.g. "app/TvnApp.qml"

// The application start, each step awaited in order: UI binding, media engine,
// account service (at most 5 s, never fails), UI language, then the root view
// is set as the view's content.
QCoro::Task<> appMain(QQuickView &view);

}  // namespace tvn
