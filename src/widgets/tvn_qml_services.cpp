#include "tvn_qml_services.h"

#include "tvn_dialog_host.h"

namespace {

QVariantMap pickerProperties(const QString &mode, const TvnFilePickerRequest &request) {
  return {{QStringLiteral("mode"), mode},
          {QStringLiteral("title"), request.title},
          {QStringLiteral("nameFilters"), request.nameFilters},
          {QStringLiteral("initialFolder"), request.initialFolder}};
}

std::optional<QString> pathOf(const QVariant &answer) {
  const QString path = answer.toString();
  if (!answer.isValid() || answer.isNull() || path.isEmpty()) return std::nullopt;
  return path;
}

}  // namespace

QCoro::Task<bool> TvnQmlDialogService::confirm(TvnConfirmRequest request) {
  auto asking = TvnDialogHost::instance().open(QStringLiteral("TvnConfirmDialog"),
                                                {{QStringLiteral("title"), request.title},
                                                 {QStringLiteral("message"), request.message},
                                                 {QStringLiteral("confirmLabel"), request.confirmLabel},
                                                 {QStringLiteral("cancelLabel"), request.cancelLabel},
                                                 {QStringLiteral("destructive"), request.destructive},
                                                 {QStringLiteral("cardColor"), request.background}});
  const QVariant answer = co_await asking;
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
  TvnDialogHost::instance().setWindow(window, engine);
  TvnDialogService::setInstance(std::make_shared<TvnQmlDialogService>());
  TvnPickerService::setInstance(std::make_shared<TvnQmlPickerService>());
}
