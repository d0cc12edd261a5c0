// Renders one page of Tenvaro offscreen at a given size to a PNG file:
//   tvn-render <QmlType> <width> <height> <out.png> [--lang de|en] [--wait ms]
// e.g. tvn-render TvnRoleSelectionPage 1280 800 role.png
// Preferences, data and cache go to a fresh temporary folder, so a render never
// reads or changes the user's own settings.

#include "account_service.h"
#include "host_server.h"
#include "tvn_app_main.h"
#include "tvn_paths.h"
#include "tvn_preferences.h"
#include "tvn_locale_controller.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <qcoro/qcorotask.h>

int main(int argc, char *argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QTemporaryDir home;
  tvn::paths::redirectXdgDirs(home.path());
  // A rendered host page boots like the real one, but its server stays on loopback.
  TvnHostServer::setDefaultEndpoint(QHostAddress::LocalHost, 0);

  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Render a Tenvaro page to PNG"));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("page"), QStringLiteral("QML type of the page, e.g. TvnRoleSelectionPage"));
  parser.addPositionalArgument(QStringLiteral("width"), QStringLiteral("width in logical pixels"));
  parser.addPositionalArgument(QStringLiteral("height"), QStringLiteral("height in logical pixels"));
  parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("PNG file to write"));
  QCommandLineOption langOption(QStringLiteral("lang"), QStringLiteral("de or en (default de)"), QStringLiteral("lang"),
                                QStringLiteral("de"));
  QCommandLineOption waitOption(QStringLiteral("wait"), QStringLiteral("ms to let animations settle (default 300)"),
                                QStringLiteral("ms"), QStringLiteral("300"));
  QCommandLineOption prefOption(QStringLiteral("pref"),
                                QStringLiteral("preference key=value to store first (repeatable), e.g. tvn_startup_intro_enabled=false"),
                                QStringLiteral("key=value"));
  QCommandLineOption setOption(QStringLiteral("set"),
                               QStringLiteral("property name=value of the page (repeatable), e.g. success=true"),
                               QStringLiteral("name=value"));
  parser.addOption(langOption);
  parser.addOption(waitOption);
  parser.addOption(prefOption);
  parser.addOption(setOption);
  parser.process(app);
  const QStringList args = parser.positionalArguments();
  if (args.size() != 4) parser.showHelp(2);

  const QString page = args.at(0);
  const int width = args.at(1).toInt();
  const int height = args.at(2).toInt();
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "width and height must be positive\n");
    return 2;
  }

  QCoro::waitFor(initializeTvnAccountService());
  TvnLocaleController::instance().setLanguage(parser.value(langOption) == QLatin1String("en") ? TvnLanguage::English
                                                                                             : TvnLanguage::German);
  for (const QString &pref : parser.values(prefOption))
    TvnPreferenceStore::instance().setString(pref.section(QLatin1Char('='), 0, 0), pref.section(QLatin1Char('='), 1));
  QVariantMap properties;
  for (const QString &set : parser.values(setOption))
    properties.insert(set.section(QLatin1Char('='), 0, 0), set.section(QLatin1Char('='), 1));

  QQuickView view;
  tvn::prepareEngine(*view.engine());
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.resize(width, height);
  QQmlComponent component(view.engine());
  component.setData(QStringLiteral("import QtQuick\nimport Tenvaro\n%1 {}\n").arg(page).toUtf8(), QUrl());
  QObject *object = component.createWithInitialProperties(properties);
  auto *item = qobject_cast<QQuickItem *>(object);
  if (!item) {
    std::fprintf(stderr, "cannot create page %s: %s\n", qPrintable(page), qPrintable(component.errorString()));
    return 1;
  }
  view.setContent(QUrl(), &component, item);
  view.show();

  QEventLoop settle;
  QTimer::singleShot(parser.value(waitOption).toInt(), &settle, &QEventLoop::quit);
  settle.exec();

  const QImage image = view.grabWindow();
  if (image.isNull() || !image.save(args.at(3), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(args.at(3)));
    return 1;
  }
  std::printf("%s: %s at %dx%d\n", qPrintable(args.at(3)), qPrintable(page), width, height);
  return 0;
}
