#pragma once
// File, folder and dialog seams. The host program installs the real services;
// tests install their own so a picker or a dialog is answered without a window.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

struct TvnFilePickerRequest {
  QString title;
  QStringList nameFilters;  // e.g. "Audio (*.mp3 *.wav)"
  QString initialFolder;
};

class TvnPickerService {
 public:
  virtual ~TvnPickerService() = default;
  // std::nullopt / an empty list when the user cancels.
  virtual QCoro::Task<std::optional<QString>> pickFile(TvnFilePickerRequest request) = 0;
  virtual QCoro::Task<QStringList> pickFiles(TvnFilePickerRequest request) = 0;
  virtual QCoro::Task<std::optional<QString>> pickFolder(TvnFilePickerRequest request) = 0;

  // Until a service is installed every picker answers "cancelled".
  static TvnPickerService &instance();
  static void setInstance(std::shared_ptr<TvnPickerService> service);
};

struct TvnConfirmRequest {
  QString title;
  QString message;
  QString confirmLabel;
  QString cancelLabel;
  bool destructive = false;
  // The card's colour ("#RRGGBB"); empty: the kit's card.
  QString background;
  // The confirm button in the accent green (a yes that keeps something).
  bool confirmAccentGreen = false;
};

class TvnDialogService {
 public:
  virtual ~TvnDialogService() = default;
  // True only when the user confirmed; closing the dialog any other way is false.
  virtual QCoro::Task<bool> confirm(TvnConfirmRequest request) = 0;

  // Until a service is installed every dialog answers "not confirmed".
  static TvnDialogService &instance();
  static void setInstance(std::shared_ptr<TvnDialogService> service);
};

// Every picker of the host runs through here: it adds no behaviour of its own and
// hands back the picker's result unchanged, "cancelled" included.
template <typename T>
QCoro::Task<T> runVisibleNativePicker(std::function<QCoro::Task<T>()> picker) {
  auto picking = picker();
  co_return co_await picking;
}
