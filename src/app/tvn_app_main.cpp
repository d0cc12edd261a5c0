#include "tvn_app_main.h"

#include "account_service.h"
#include "login_link.h"
#include "tvn_locale_controller.h"
#include "tvn_palette.h"
#include "tvn_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickView>
#include <QQuickWindow>

namespace tvn {

void prepareEngine(QQmlEngine &engine) {
  engine.addImportPath(QStringLiteral("qrc:/"));
  static bool styled = false;
  if (!styled) {
    // Every control is drawn by the kit; the Basic style needs no shader effects,
    // so it renders the same on the software backend. What the kit does not
    // draw (Qt's own dialogs, combo boxes) takes the dark palette; tool tips
    // come from the program's style (Basic with its own tool tip).
    QQuickStyle::setStyle(QStringLiteral("TvnStyle"));
    styled = true;
  }
  widgets::applyThemePalette(qobject_cast<QQuickWindow *>(engine.parent()));
  tvn::l10n::watchEngine(&engine);
}

void initializeMediaEngine() {
  // Qt 6.4 aborts when the chosen backend plugin is missing, and its FFmpeg
  // backend plays nothing without an audio device: prefer GStreamer when present.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) {
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/multimedia");
    if (!QDir(plugins).entryList({QStringLiteral("*gstreamer*")}, QDir::Files).isEmpty())
      qputenv("QT_MEDIA_BACKEND", "gstreamer");
  }
  QMediaDevices::defaultAudioOutput();
}

QUrl qmlUrl(const QString &relativePath) { return QUrl(QStringLiteral("qrc:/Tenvaro/") + relativePath); }

QCoro::Task<> appMain(QQuickView &view) {
  QPointer<QQuickView> window(&view);
  prepareEngine(*view.engine());
  initializeMediaEngine();
  auto accounts = initializeTvnAccountService();
  co_await accounts;
  TvnLoginLinkReceiver::instance().start();
  TvnLocaleController::instance().initialize();
  if (!window) co_return;
  window->setResizeMode(QQuickView::SizeRootObjectToView);
  window->setSource(qmlUrl(QStringLiteral("app/TvnApp.qml")));
}

}  // namespace tvn
