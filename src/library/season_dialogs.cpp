/*
 * Awaits two QML dialogs as coroutines: one confirms the start of a new season, the other lists a
 * team's season archives, where one can be deleted or chosen. One replaceable instance serves the
 * whole process; the base class cancels at once, while the QML subclass builds a view model,
 * passes it to the dialog host and suspends until the dialog answers. The answer only says how the
 * dialog ended, and the returned values come from the view model. A delete runs detached beside
 * the open history, so it checks after its wait whether the view model still exists and is still
 * open.
 */
#include "tvn_async.h"
#include "season_dialogs.h"

#include "team_seasons.h"
#include "tvn_dialog_host.h"
#include "tvn_locale_controller.h"
#include "tvn_shown_names.h"

#include <QPointer>
#include <QCoreApplication>

namespace {


// Returns the pointer itself by reference, so that setInstance() can swap it. It is made on first
// use and does not become null, which instance() relies on when it dereferences it.
std::shared_ptr<TvnSeasonDialogs> &slot() {
  static std::shared_ptr<TvnSeasonDialogs> dialogs = std::make_shared<TvnSeasonDialogs>();
  return dialogs;
}

// The view model lives as long as the dialog that shows it: it goes after
// the dialog item, which the dialog host deletes first.
struct LaterDelete {
  void operator()(QObject *object) const {
    if (object) object->deleteLater();
  }
};
template <typename T>
using StatePtr = std::unique_ptr<T, LaterDelete>;

}  // namespace

// The seam's own answers cancel: a test double until the program installs the real dialogs.
QCoro::Task<std::optional<TvnSeasonChangeResult>> TvnSeasonDialogs::confirmSeasonChange(TvnTeamPtr, QString, QString) {
  co_return std::nullopt;
}

QCoro::Task<std::optional<TvnSeasonArchive>> TvnSeasonDialogs::showSeasonHistory(
    QString, std::vector<TvnSeasonArchive>, std::function<QCoro::Task<bool>(TvnSeasonArchive)>) {
  co_return std::nullopt;
}

// The reference does not keep the object alive: a later setInstance() destroys it if nobody else
// shares ownership.
TvnSeasonDialogs &TvnSeasonDialogs::instance() { return *slot(); }

void TvnSeasonDialogs::setInstance(std::shared_ptr<TvnSeasonDialogs> dialogs) {
  // Null puts the cancelling default back instead of leaving an empty slot.
  slot() = dialogs ? std::move(dialogs) : std::make_shared<TvnSeasonDialogs>();
}

// ---- the confirmation ----

TvnSeasonArchiveConfirmState::TvnSeasonArchiveConfirmState(QString teamName, QString archiveLabel, QString newSeasonLabel,
                                                           QObject *parent)
    : QObject(parent),
      m_teamName(std::move(teamName)),
      m_archiveLabel(std::move(archiveLabel)),
      m_newSeasonLabel(std::move(newSeasonLabel)) {
  // The confirmation word is translated, so a language switch can turn a matching entry into a
  // wrong one; `changed` makes QML read both the word and `confirmed` again.
  connect(&TvnLocaleController::instance(), &TvnLocaleController::languageChanged, this,
          &TvnSeasonArchiveConfirmState::changed);
}

void TvnSeasonArchiveConfirmState::setArchiveLabel(const QString &v) {
  // Text is kept as typed, spaces included; trimming happens only in confirmed() and result(), so
  // the field does not change under the cursor.
  if (v == m_archiveLabel) return;
  m_archiveLabel = v;
  emit changed();
}

void TvnSeasonArchiveConfirmState::setNewSeasonLabel(const QString &v) {
  if (v == m_newSeasonLabel) return;
  m_newSeasonLabel = v;
  emit changed();
}

void TvnSeasonArchiveConfirmState::setTyped(const QString &v) {
  if (v == m_typed) return;
  m_typed = v;
  emit changed();
}

QString TvnSeasonArchiveConfirmState::confirmWord() const {
  return QCoreApplication::translate("season_dialogs", "Archivieren");
}

bool TvnSeasonArchiveConfirmState::confirmed() const {
  // With the German word, " Archivieren " passes and "archivieren" does not; a label of spaces
  // alone blocks the confirmation.
  return !m_archiveLabel.trimmed().isEmpty() && !m_newSeasonLabel.trimmed().isEmpty() && m_typed.trimmed() == confirmWord();
}

// ---- the history ----

TvnSeasonHistoryState::TvnSeasonHistoryState(QString teamName, std::vector<TvnSeasonArchive> archives,
                                             std::function<QCoro::Task<bool>(TvnSeasonArchive)> deleteArchive,
                                             QObject *parent)
    : QObject(parent),
      m_teamName(std::move(teamName)),
      m_archives(std::move(archives)),
      m_deleteArchive(std::move(deleteArchive)) {
  // rows() builds its texts anew on each read, so this signal is enough to show them in the new
  // language.
  connect(&TvnLocaleController::instance(), &TvnLocaleController::languageChanged, this,
          &TvnSeasonHistoryState::rowsChanged);
}

QVariantList TvnSeasonHistoryState::rows() const {
  QVariantList out;
  for (const auto &a : m_archives)
    out.append(QVariantMap{{QStringLiteral("id"), a.id.value_or(QString())},
                           {QStringLiteral("label"), tvn::shownName(a.label)},
                           {QStringLiteral("details"), tvn::library::seasonArchiveDetails(a)}});
  return out;
}

std::optional<TvnSeasonArchive> TvnSeasonHistoryState::archive(const QString &archiveId) const {
  for (const auto &a : m_archives)
    if (a.id.value_or(QString()) == archiveId) return a;
  return std::nullopt;
}

void TvnSeasonHistoryState::requestDelete(const QString &archiveId) {
  const auto found = archive(archiveId);
  // One delete runs at a time. An unknown id is ignored, and so is an empty callback, whose call
  // would throw.
  if (!found || m_deleting || !m_deleteArchive) return;
  tvn::startDetached(runDelete(*found), QStringLiteral("season archive delete"));
}

// Takes the archive by value: the coroutine outlives requestDelete(), whose local copy is gone by
// the time the answer comes.
QCoro::Task<> TvnSeasonHistoryState::runDelete(TvnSeasonArchive archive) {
  QPointer<TvnSeasonHistoryState> self(this);
  m_deleting = true;
  emit deletingChanged();
  auto asking = m_deleteArchive(archive);
  const bool deleted = co_await asking;
  // No member may be touched before this check, since the view model can be destroyed during the
  // wait.
  if (!self) co_return;
  m_deleting = false;
  emit deletingChanged();
  // The busy flag is already cleared here, so a refused delete leaves the row in place and the
  // button usable again.
  if (!deleted || m_closed) co_return;
  const QString id = archive.id.value_or(QString());
  std::erase_if(m_archives, [&](const TvnSeasonArchive &a) { return a.id.value_or(QString()) == id; });
  emit rowsChanged();
}

// ---- the real dialogs ----

QCoro::Task<std::optional<TvnSeasonChangeResult>> TvnQmlSeasonDialogs::confirmSeasonChange(TvnTeamPtr team,
                                                                                           QString archiveLabel,
                                                                                           QString newSeasonLabel) {
  // The coroutine frame owns the view model, so the raw pointer given to the dialog stays valid
  // over the whole wait.
  StatePtr<TvnSeasonArchiveConfirmState> state(
      new TvnSeasonArchiveConfirmState(team ? team->name : QString(), archiveLabel, newSeasonLabel));
  auto opening = TvnDialogHost::instance().open(QStringLiteral("SeasonArchiveConfirmDialog"),
                                                {{QStringLiteral("viewModel"), QVariant::fromValue(state.get())}});
  const QVariant answer = co_await opening;
  // The dialog answers true only while the word matched; checked again here.
  if (answer.toBool() && state->confirmed()) co_return state->result();
  co_return std::nullopt;
}

QCoro::Task<std::optional<TvnSeasonArchive>> TvnQmlSeasonDialogs::showSeasonHistory(
    QString teamName, std::vector<TvnSeasonArchive> archives,
    std::function<QCoro::Task<bool>(TvnSeasonArchive)> deleteArchive) {
  StatePtr<TvnSeasonHistoryState> state(
      new TvnSeasonHistoryState(std::move(teamName), std::move(archives), std::move(deleteArchive)));
  auto opening = TvnDialogHost::instance().open(QStringLiteral("SeasonHistoryDialog"),
                                                {{QStringLiteral("viewModel"), QVariant::fromValue(state.get())}});
  const QVariant answer = co_await opening;
  state->close();
  // Only a string is a choice. Any other answer cancels; converted to text, an invalid one would
  // become an empty id and match an archive that has none.
  if (answer.metaType().id() != QMetaType::QString) co_return std::nullopt;
  // Gives nothing when the chosen archive was deleted while the dialog was open, because its row
  // has left the list.
  co_return state->archive(answer.toString());
}

void tvn::library::installSeasonDialogs() { TvnSeasonDialogs::setInstance(std::make_shared<TvnQmlSeasonDialogs>()); }
