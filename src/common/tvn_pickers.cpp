/*
 * Holds one picker service and one dialog service for the whole process, each in a static slot
 * that starts with a service answering "cancelled" or "not confirmed". setInstance replaces what a
 * slot holds, without a lock.
 */
#include "tvn_pickers.h"

namespace {

class CancellingPickerService final : public TvnPickerService {
 public:
  QCoro::Task<std::optional<QString>> pickFile(TvnFilePickerRequest) override { co_return std::nullopt; }
  QCoro::Task<QStringList> pickFiles(TvnFilePickerRequest) override { co_return QStringList(); }
  QCoro::Task<std::optional<QString>> pickFolder(TvnFilePickerRequest) override { co_return std::nullopt; }
};

class DecliningDialogService final : public TvnDialogService {
 public:
  QCoro::Task<bool> confirm(TvnConfirmRequest) override { co_return false; }
};

std::shared_ptr<TvnPickerService> &pickerSlot() {
  static std::shared_ptr<TvnPickerService> service = std::make_shared<CancellingPickerService>();
  return service;
}

std::shared_ptr<TvnDialogService> &dialogSlot() {
  static std::shared_ptr<TvnDialogService> service = std::make_shared<DecliningDialogService>();
  return service;
}

}  // namespace

// The reference lasts only while something owns the service, so do not keep it across a
// setInstance call.
TvnPickerService &TvnPickerService::instance() { return *pickerSlot(); }

void TvnPickerService::setInstance(std::shared_ptr<TvnPickerService> service) {
  // A null service brings the cancelling one back, so the slot is never empty and instance() can
  // dereference it unchecked.
  pickerSlot() = service ? std::move(service) : std::make_shared<CancellingPickerService>();
}

TvnDialogService &TvnDialogService::instance() { return *dialogSlot(); }

void TvnDialogService::setInstance(std::shared_ptr<TvnDialogService> service) {
  dialogSlot() = service ? std::move(service) : std::make_shared<DecliningDialogService>();
}
