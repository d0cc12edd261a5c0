#pragma once
// The real dialog and picker services: QML dialogs opened through the dialog
// host above the program's window.

#include "tvn_pickers.h"

class QQuickWindow;
class QQmlEngine;

class TvnQmlDialogService final : public TvnDialogService {
 public:
  QCoro::Task<bool> confirm(TvnConfirmRequest request) override;
};

class TvnQmlPickerService final : public TvnPickerService {
 public:
  QCoro::Task<std::optional<QString>> pickFile(TvnFilePickerRequest request) override;
  QCoro::Task<QStringList> pickFiles(TvnFilePickerRequest request) override;
  QCoro::Task<std::optional<QString>> pickFolder(TvnFilePickerRequest request) override;
};

namespace tvn::widgets {
// What the program does at start: dialogs open in `window`, and the pickers
// and confirmations are the real ones.
void installDialogServices(QQuickWindow *window, QQmlEngine *engine);
// Where a picker opens when its caller names no folder: the downloads folder
// for packages (zip), else the music folder; the home folder when neither exists.
QString pickerStartFolder(const QString &mode, const TvnFilePickerRequest &request);
}  // namespace tvn::widgets
