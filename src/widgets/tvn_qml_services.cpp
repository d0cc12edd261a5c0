/*
 * Each call turns its request into a property map, has the dialog host open a QML component by
 * name and suspends until the host delivers a QVariant answer. The confirmation reads that answer
 * as a bool. The three pickers share one component and differ in the mode string and in how they
 * read the answer. The services keep no state of their own, so `installDialogServices` has to give
 * the host its window before a request can be shown.
 */
#include "tvn_qml_services.h"

#include "tvn_dialog_host.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QVariantMap pickerProperties(const QString &mode, const TvnFilePickerRequest &request) {
  return {{QStringLiteral("mode"), mode},
          {QStringLiteral("title"), request.title},
          {QStringLiteral("nameFilters"), request.nameFilters},
          {QStringLiteral("initialFolder"), tvn::widgets::pickerStartFolder(mode, request)}};
}

// An invalid, null or empty answer becomes nullopt, so a caller that gets a value never holds an
// empty path.
std::optional<QString> pathOf(const QVariant &answer) {
  const QString path = answer.toString();
  if (!answer.isValid() || answer.isNull() || path.isEmpty()) return std::nullopt;
  return path;
}

}  // namespace

namespace tvn::widgets {

QString pickerStartFolder(const QString &mode, const TvnFilePickerRequest &request) {
  // A folder named by the caller is returned as given, without the existence test the fallbacks
  // below go through.
  if (!request.initialFolder.isEmpty()) return request.initialFolder;
  // Packages and archives arrive as downloads; songs and music folders live
  // in the music folder. A folder that does not exist yet is passed over.
  const bool packages = mode != QStringLiteral("folder") &&
                        request.nameFilters.join(QLatin1Char(' ')).contains(QStringLiteral("*.zip"), Qt::CaseInsensitive);
  // A "file" request with the filter "Packages (*.ZIP)" tries downloads, music, home; a "folder"
  // request tries music, downloads, home whatever its filters say.
  const auto first = packages ? QStandardPaths::DownloadLocation : QStandardPaths::MusicLocation;
  const auto second = packages ? QStandardPaths::MusicLocation : QStandardPaths::DownloadLocation;
  for (auto location : {first, second, QStandardPaths::HomeLocation}) {
    const QString folder = QStandardPaths::writableLocation(location);
    if (!folder.isEmpty() && QDir(folder).exists()) return folder;
  }
  return {};
}

}  // namespace tvn::widgets

QCoro::Task<bool> TvnQmlDialogService::confirm(TvnConfirmRequest request) {
  auto asking = TvnDialogHost::instance().open(QStringLiteral("TvnConfirmDialog"),
                                                {{QStringLiteral("title"), request.title},
                                                 {QStringLiteral("message"), request.message},
                                                 {QStringLiteral("confirmLabel"), request.confirmLabel},
                                                 {QStringLiteral("cancelLabel"), request.cancelLabel},
                                                 {QStringLiteral("destructive"), request.destructive},
                                                 {QStringLiteral("cardColor"), request.background},
                                                 {QStringLiteral("confirmAccentGreen"), request.confirmAccentGreen}});
  const QVariant answer = co_await asking;
  // An invalid answer converts to false, so it counts as not confirmed.
  co_return answer.toBool();
}

QCoro::Task<std::optional<QString>> TvnQmlPickerService::pickFile(TvnFilePickerRequest request) {
  auto picking = TvnDialogHost::instance().open(QStringLiteral("TvnFilePickerDialog"), pickerProperties("file", request));
  const QVariant answer = co_await picking;
  co_return pathOf(answer);
}

QCoro::Task<QStringList> TvnQmlPickerService::pickFiles(TvnFilePickerRequest request) {
  auto picking = TvnDialogHost::instance().open(QStringLiteral("TvnFilePickerDialog"), pickerProperties("files", request));
  const QVariant answer = co_await picking;
  QStringList paths;
  // An invalid answer converts to an empty list, so the result is then empty too; otherwise the
  // order is kept and blank entries are dropped.
  for (const QVariant &entry : answer.toList())
    if (!entry.toString().isEmpty()) paths << entry.toString();
  co_return paths;
}

QCoro::Task<std::optional<QString>> TvnQmlPickerService::pickFolder(TvnFilePickerRequest request) {
  auto picking = TvnDialogHost::instance().open(QStringLiteral("TvnFilePickerDialog"), pickerProperties("folder", request));
  const QVariant answer = co_await picking;
  co_return pathOf(answer);
}

void tvn::widgets::installDialogServices(QQuickWindow *window, QQmlEngine *engine) {
  // The host gets its window before the services are registered, so no request made through them
  // finds it without one.
  TvnDialogHost::instance().setWindow(window, engine);
  TvnDialogService::setInstance(std::make_shared<TvnQmlDialogService>());
  TvnPickerService::setInstance(std::make_shared<TvnQmlPickerService>());
}
