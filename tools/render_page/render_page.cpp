// Renders one page of Tenvaro offscreen at a given size to a PNG file:
//   tvn-render <QmlType|scene.qml> <width> <height> <out.png> [--lang de|en] [--wait ms]
//              [--pref key=value] [--set name=value] [--invoke expression] [--outline-slots]
//              [--demo [--variant name]] [--state teams.json] [--click objectName] [--key F6] [--account account.json]
// e.g. tvn-render TvnRoleSelectionPage 1280 800 role.png
//      tvn-render tools/render_page/scenes/CutStudioTimelineScene.qml 1280 800 timeline.png
// A scene file (a path ending in .qml) is loaded as it is; it sees the made-up
// song `tvnDemoTrack` (3 minutes, `tvnDemoDuration` seconds), already analysed.
//      tvn-render TenvaroDesktopPage 430 900 studio.png --invoke "hostState.screens.toggleHostDeckSplitMode()"
// With --demo the first argument is a team dialog (e.g. TeamCategoryDialog),
// opened with made-up data above the role selection page as the program opens it,
// or a view with made-up data (AutoRevealTeamList).
// --state starts the host page with that local state document (its teams) and
// the made-up song as "demo.wav" in the library; --click taps a shown item by
// its name, after the invocations (repeatable, in order), e.g. the library
// menu of a page with teams, locked while a cut plays:
//      tvn-render TenvaroDesktopPage 1440 900 menu.png --state tools/render_page/scenes/library-teams.json --invoke "hostState.cuts.requestPlayCut(0)" --click library-panel-menu
// --account puts a canned account service in place (see canned_account.h), so
// the account page, pill and card render in every state without a backend:
//      tvn-render TvnAccountSettingsPage 1280 800 account.png --account tools/render_page/scenes/account-clubs.json
// Preferences, data and cache go to a fresh temporary folder, so a render never
// reads or changes the user's own settings. The host page's intro clip stays
// off unless --intro asks for it.

#include "tvn_async.h"
#include "account_service.h"
#include "canned_account.h"
#include "demo_track.h"
#include "dialog_demo.h"
#include "tvn_dialog_host.h"
#include "native_audio_channel.h"
#include "tvn_async.h"
#include "tvn_waveform_cache.h"
#include "host_server.h"
#include "local_state_store.h"
#include "playback_fields.h"
#include "power_control.h"
#include "tvn_dialog_host.h"
#include "tvn_json.h"
#include "tvn_app_main.h"
#include "tvn_paths.h"
#include "tenvaro_desktop_page_state.h"
#include "host_log.h"
#include "host_screens.h"
#include "tvn_preferences.h"
#include "tvn_locale_controller.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <qcoro/qcorotask.h>

int main(int argc, char *argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QTemporaryDir home;
  tvn::paths::redirectXdgDirs(home.path());
  // A rendered host page boots like the real one, but its server stays on loopback.
  TvnHostServer::setDefaultEndpoint(QHostAddress::LocalHost, 0);

  // A rendered page never restarts or shuts down the machine: power commands are printed.
  TvnPowerControl::setCommandRunner([](const QString &program, const QStringList &arguments, QString *) {
    std::printf("power command (not run): %s\n", qPrintable((QStringList{program} + arguments).join(QLatin1Char(' '))));
    return true;
  });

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
  QCommandLineOption invokeOption(
      QStringLiteral("invoke"),
      QStringLiteral("JavaScript run on the page after the wait (repeatable), e.g. hostState.screens.toggleHostDeckSplitMode(); "
                     "the page is grabbed after a second wait"),
      QStringLiteral("expression"));
  QCommandLineOption clickOption(
      QStringLiteral("click"),
      QStringLiteral("click the centre of the shown item of that name after the invocations (repeatable, in order), "
                     "e.g. stage-guide-next"),
      QStringLiteral("objectName"));
  QCommandLineOption outlineOption(QStringLiteral("outline-slots"),
                                   QStringLiteral("outline and name every visible item named host-slot-…"));
  QCommandLineOption demoOption(QStringLiteral("demo"), QStringLiteral("open the team dialog named as page with demo data"));
  QCommandLineOption variantOption(QStringLiteral("variant"), QStringLiteral("which demo of the dialog, e.g. extended or empty"),
                                   QStringLiteral("name"));
  parser.addOption(demoOption);
  parser.addOption(variantOption);
  QCommandLineOption dialogOption(QStringLiteral("dialog"),
                                  QStringLiteral("QML type of a dialog opened over the page before the grab"),
                                  QStringLiteral("type"));
  QCommandLineOption dialogPropOption(
      QStringLiteral("dialog-prop"),
      QStringLiteral("property name=json of the dialog (repeatable), e.g. initialRemotes=[{\"id\":\"a\"}]"),
      QStringLiteral("name=json"));
  QCommandLineOption stateOption(QStringLiteral("state"),
                                 QStringLiteral("local state document (JSON) the host page starts with; the library gets demo.wav"),
                                 QStringLiteral("file"));
  parser.addOption(stateOption);
  QCommandLineOption accountOption(QStringLiteral("account"),
                                   QStringLiteral("canned account (JSON) the account screens show, see canned_account.h"),
                                   QStringLiteral("file"));
  parser.addOption(accountOption);
  parser.addOption(dialogOption);
  parser.addOption(dialogPropOption);
  parser.addOption(invokeOption);
  parser.addOption(clickOption);
  QCommandLineOption keyOption(QStringLiteral("key"),
                               QStringLiteral("press and release a key after the clicks (repeatable), e.g. Space"),
                               QStringLiteral("key"));
  parser.addOption(keyOption);
  QCommandLineOption noticeOption(QStringLiteral("notice"),
                                  QStringLiteral("show this notice on the host page before the grab, over whatever is open"),
                                  QStringLiteral("text"));
  parser.addOption(noticeOption);
  QCommandLineOption exportProgressOption(QStringLiteral("export-progress"),
                                          QStringLiteral("show this export progress (at 40 %) on the host page before the grab"),
                                          QStringLiteral("text"));
  parser.addOption(exportProgressOption);
  QCommandLineOption introOption(QStringLiteral("intro"), QStringLiteral("let the host page play its intro clip over itself"));
  parser.addOption(introOption);
  parser.addOption(outlineOption);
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

  if (parser.isSet(accountOption)) {
    auto canned = tvn::render::makeCannedAccountService(parser.value(accountOption));
    if (!canned) return 2;
    TvnAccountService::setCurrent(std::move(canned));
  } else {
    QCoro::waitFor(initializeTvnAccountService());
  }
  TvnLocaleController::instance().setLanguage(parser.value(langOption) == QLatin1String("en") ? TvnLanguage::English
                                                                                             : TvnLanguage::German);
  // The intro clip plays over the whole host page at start and would be all
  // a render shows; it is left out unless asked for.
  if (!parser.isSet(introOption)) tvn::playback::settings::startupIntroEnabled.save(TvnPreferenceStore::instance(), false);
  for (const QString &pref : parser.values(prefOption))
    TvnPreferenceStore::instance().setString(pref.section(QLatin1Char('='), 0, 0), pref.section(QLatin1Char('='), 1));
  if (parser.isSet(stateOption)) {
    const QString target = tvn::paths::localConfigFile();
    QDir().mkpath(QFileInfo(target).absolutePath());
    QDir().mkpath(tvn::paths::localLibraryRoot());
    if (!QFile::copy(parser.value(stateOption), target) ||
        !tvn::demo::writeDemoTrack(tvn::paths::localLibraryRoot() + QStringLiteral("/demo.wav"), 180.0)) {
      std::fprintf(stderr, "cannot place the state %s\n", qPrintable(parser.value(stateOption)));
      return 2;
    }
  }
  QVariantMap properties;
  for (const QString &set : parser.values(setOption)) {
    const QString value = set.section(QLatin1Char('='), 1);
    // A JSON list ("[\"a\", \"b\"]") sets a list property.
    const QJsonDocument list = value.startsWith(QLatin1Char('[')) ? QJsonDocument::fromJson(value.toUtf8()) : QJsonDocument();
    properties.insert(set.section(QLatin1Char('='), 0, 0), list.isArray() ? QVariant(list.array().toVariantList()) : QVariant(value));
  }

  bool demo = parser.isSet(demoOption);
  QObject *demoState = nullptr;
  // A view with demo data (the team list) is shown on the page's background.
  const QVariantMap viewDemo = demo ? tvn::render::makeViewDemo(page, parser.value(variantOption), &app) : QVariantMap();
  if (!viewDemo.isEmpty()) demo = false;
  if (demo) {
    demoState = tvn::render::makeDialogDemo(page, parser.value(variantOption));
    if (!demoState) {
      std::fprintf(stderr, "no demo for %s\n", qPrintable(page));
      return 2;
    }
  }

  QQuickView view;
  tvn::prepareEngine(*view.engine());
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.resize(width, height);
  QQmlComponent component(view.engine());
  if (page.endsWith(QLatin1String(".qml"))) {
    constexpr double kDemoSeconds = 180.0;
    const QString track = home.filePath(QStringLiteral("demo-track.wav"));
    if (!tvn::demo::writeDemoTrack(track, kDemoSeconds)) {
      std::fprintf(stderr, "cannot write the demo track\n");
      return 1;
    }
    tvn::host::installNativeAudioChannel();
    (void)tvn::runToEnd(TvnWaveformCache::instance().loadAnalysis(track));
    view.engine()->rootContext()->setContextProperty(QStringLiteral("tvnDemoTrack"), track);
    view.engine()->rootContext()->setContextProperty(QStringLiteral("tvnDemoDuration"), kDemoSeconds);
    component.loadUrl(QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath()));
  } else if (!viewDemo.isEmpty()) {
    component.setData(QStringLiteral("import QtQuick\nimport Tenvaro\nRectangle { color: TvnTheme.pageBase\n"
                                     "  %1 { objectName: \"demo-view\"; anchors.fill: parent; anchors.margins: 16 }\n}\n")
                          .arg(page)
                          .toUtf8(),
                      QUrl());
  } else {
    const QString pageType = demo ? QStringLiteral("TvnRoleSelectionPage") : page;
    component.setData(QStringLiteral("import QtQuick\nimport Tenvaro\n%1 {}\n").arg(pageType).toUtf8(), QUrl());
  }
  if (!component.isReady()) {
    std::fprintf(stderr, "cannot load %s: %s\n", qPrintable(page), qPrintable(component.errorString()));
    return 1;
  }
  QObject *object = component.createWithInitialProperties(properties);
  auto *item = qobject_cast<QQuickItem *>(object);
  // A dialog (a Popup, no item of its own) is shown open above an empty page.
  QQmlComponent backdrop(view.engine());
  if (object && !item && object->metaObject()->indexOfMethod("open()") >= 0) {
    backdrop.setData("import QtQuick\nimport Tenvaro\nRectangle { color: TvnTheme.pageBase }\n", QUrl());
    item = qobject_cast<QQuickItem *>(backdrop.create());
    if (item) {
      object->setProperty("parent", QVariant::fromValue<QObject *>(item));
      view.setContent(QUrl(), &backdrop, item);
      QMetaObject::invokeMethod(object, "open");
    }
  } else if (item) {
    view.setContent(QUrl(), &component, item);
  }
  if (!item) {
    std::fprintf(stderr, "cannot create page %s: %s\n", qPrintable(page), qPrintable(component.errorString()));
    return 1;
  }
  if (QObject *shown = viewDemo.isEmpty() ? nullptr : item->findChild<QObject *>(QStringLiteral("demo-view")))
    for (auto it = viewDemo.begin(); it != viewDemo.end(); ++it) shown->setProperty(it.key().toUtf8().constData(), it.value());
  view.show();
  // Dialogs the page opens (and --dialog, --demo) open over this view.
  TvnDialogHost::instance().setWindow(&view, view.engine());
  if (demo) {
    auto opening = [](QString type, QObject *state) -> QCoro::Task<> {
      auto shown = TvnDialogHost::instance().open(type, {{QStringLiteral("viewModel"), QVariant::fromValue(state)}});
      co_await shown;
    };
    tvn::startDetached(opening(page, demoState), QStringLiteral("demo dialog"));
  }

  const int waitMs = parser.value(waitOption).toInt();
  auto settle = [waitMs] {
    QEventLoop loop;
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    loop.exec();
  };
  settle();

  // The page's own operations bring it into a state, e.g. the cut studio on.
  const QStringList invocations = parser.values(invokeOption);
  for (const QString &source : invocations) {
    QQmlExpression expression(view.engine()->contextForObject(item), item, source);
    expression.evaluate();
    if (expression.hasError()) {
      std::fprintf(stderr, "--invoke %s: %s\n", qPrintable(source), qPrintable(expression.error().toString()));
      return 1;
    }
  }
  if (!invocations.isEmpty()) settle();

  // Clicks as a user would, each on the first shown item of its name (dialogs
  // and sheets above the page included), with a wait after each.
  for (const QString &name : parser.values(clickOption)) {
    std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *at) -> QQuickItem * {
      if (!at->isVisible() || at->opacity() <= 0) return nullptr;
      if (at->objectName() == name) return at;
      for (QQuickItem *child : at->childItems())
        if (QQuickItem *found = find(child)) return found;
      return nullptr;
    };
    QQuickItem *target = find(view.contentItem());
    if (!target) {
      std::fprintf(stderr, "--click %s: no shown item of that name\n", qPrintable(name));
      return 1;
    }
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    const QPointF global = view.mapToGlobal(centre.toPoint());
    QMouseEvent press(QEvent::MouseButtonPress, centre, centre, global, Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, centre, global, Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(&view, &release);
    settle();
  }

  for (const QString &name : parser.values(keyOption)) {
    const QKeySequence sequence = QKeySequence::fromString(name);
    if (sequence.isEmpty()) {
      std::fprintf(stderr, "--key %s: not a key\n", qPrintable(name));
      return 2;
    }
    const QKeyCombination key = sequence[0];
    QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
    QCoreApplication::sendEvent(&view, &press);
    QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers());
    QCoreApplication::sendEvent(&view, &release);
    settle();
  }

  if (parser.isSet(noticeOption) || parser.isSet(exportProgressOption)) {
    auto *host = qobject_cast<TenvaroDesktopPageState *>(item->property("hostState").value<QObject *>());
    if (!host) {
      std::fprintf(stderr, "--notice, --export-progress: only on the host page\n");
      return 2;
    }
    if (parser.isSet(noticeOption)) host->log()->showShortcutNotice(parser.value(noticeOption));
    if (parser.isSet(exportProgressOption)) host->screens()->showExportProgress(parser.value(exportProgressOption), 0.4);
    settle();
  }

  if (parser.isSet(dialogOption)) {
    QVariantMap dialogProperties;
    for (const QString &prop : parser.values(dialogPropOption)) {
      const auto value = tvn::parseJson(prop.section(QLatin1Char('='), 1));
      if (!value) {
        std::fprintf(stderr, "--dialog-prop %s: not JSON\n", qPrintable(prop));
        return 2;
      }
      dialogProperties.insert(prop.section(QLatin1Char('='), 0, 0), tvn::jsonToVariant(*value));
    }
    // Left open: the grab shows it.
    tvn::startDetached(
        [](QString type, QVariantMap properties) -> QCoro::Task<> {
          auto dialog = TvnDialogHost::instance().open(type, properties);
          co_await dialog;
        }(parser.value(dialogOption), dialogProperties),
        QStringLiteral("rendered dialog"));
    settle();
  }

  if (parser.isSet(outlineOption)) {
    QQmlComponent outline(view.engine());
    outline.setData("import QtQuick\n"
                    "Rectangle { property string name; property int depth; color: \"transparent\"; border.color: \"#FF3CC8\"; border.width: 2\n"
                    "  Text { x: 6; y: 4 + 16 * parent.depth; text: parent.name; color: \"#FF3CC8\"; font.pixelSize: 12; font.bold: true } }",
                    QUrl());
    for (QQuickItem *slot : item->findChildren<QQuickItem *>()) {
      if (!slot->objectName().startsWith(QLatin1String("host-slot-")) || !slot->isVisible()) continue;
      const QRectF r = slot->mapRectToScene(QRectF(0, 0, slot->width(), slot->height()));
      int depth = 0;  // slots inside slots put their names below
      for (QQuickItem *up = slot->parentItem(); up; up = up->parentItem())
        depth += up->objectName().startsWith(QLatin1String("host-slot-")) ? 1 : 0;
      auto *box = qobject_cast<QQuickItem *>(outline.createWithInitialProperties(
          {{"name", slot->objectName()}, {"depth", depth}, {"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}}));
      if (box) box->setParentItem(view.contentItem());
    }
    QEventLoop frame;
    QTimer::singleShot(50, &frame, &QEventLoop::quit);
    frame.exec();
  }

  const QImage image = view.grabWindow();
  if (image.isNull() || !image.save(args.at(3), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(args.at(3)));
    return 1;
  }
  std::printf("%s: %s at %dx%d\n", qPrintable(args.at(3)), qPrintable(page), width, height);
  return 0;
}
