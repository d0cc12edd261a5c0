/*
 * Holds the state behind the dialogs that create, edit and delete a team and pick a count-master
 * track. The rules are free functions on plain values; the state objects call them with their
 * current fields and signal QML when an input or the language changes. Create and edit share a
 * base class that keeps the extra-track drafts and runs the file picker, whose answer is written
 * into a draft or a field. Their result() functions collect trimmed copies, so nothing returned
 * points back into the dialog. Work that ends late, such as a picker or a preview, checks that its
 * target still exists and that the dialog has not closed.
 */
#include "team_dialog_states.h"

#include "tvn_async.h"
#include "tvn_audio_player.h"
#include "tvn_clock.h"
#include "tvn_locale_controller.h"
#include "tvn_numbers.h"
#include "tvn_pickers.h"

#include <QFileInfo>
#include <QCoreApplication>
#include <QUrl>

namespace td = tvn::team_dialogs;

namespace {

const QString kAudioFilter = QStringLiteral("Audio (*.mp3 *.mpeg *.mpg *.wav *.m4a *.aac *.ogg *.flac *.opus)");

// A draft object of a list, or null when `object` is something else.
template <typename T>
T *draftOf(QObject *object) {
  return qobject_cast<T *>(object);
}

}  // namespace

// ---- rules ----

bool td::createCanSave(const QString &name, const QString &club, const QString &category, const QString &pickedFilePath) {
  // Derived from the list of missing entries, so the save button and the hints cannot disagree.
  return createMissingEntries(name, club, category, pickedFilePath).isEmpty();
}

QStringList td::createMissingEntries(const QString &name, const QString &club, const QString &category,
                                     const QString &pickedFilePath) {
  // The keys come in a fixed order, whatever the order of the parameters. Name "A", club " ",
  // category "B" and no file give "club", "track". The three texts count as missing when they hold
  // only spaces; the path is taken as it is.
  QStringList missing;
  if (club.trimmed().isEmpty()) missing << QStringLiteral("club");
  if (name.trimmed().isEmpty()) missing << QStringLiteral("name");
  if (category.trimmed().isEmpty()) missing << QStringLiteral("category");
  if (pickedFilePath.isEmpty()) missing << QStringLiteral("track");
  return missing;
}

QString td::musicSetupDescription(const QString &musicSetup) {
  // Every value other than kExtended gets the compact text.
  if (musicSetup == kExtended)
    return QCoreApplication::translate("team_dialog_states", "Mehrere Musikstücke für zusätzliche Abläufe, z.B. Einmarsch, Ausmarsch oder Zugabe.");
  return QCoreApplication::translate("team_dialog_states", "Ein Hauptlied mit optionalen Cuts.");
}

QString td::extraTrackFileStatus(const TvnExtraTrackDraft &draft) {
  // A newly picked file goes before the stored track, so the status shows what saving would use.
  if (draft.fileName) return *draft.fileName;
  if (!draft.track.isEmpty()) return QCoreApplication::translate("team_dialog_states", "Lied gesetzt");
  return QCoreApplication::translate("team_dialog_states", "Noch kein Lied gewählt");
}

QString td::programFileStatus(const TvnMainProgramDraft &draft) {
  if (draft.fileName) return *draft.fileName;
  // Shows only the last part of the path: "a/b/song.mp3" gives "song.mp3", and a track without a
  // slash is shown whole.
  if (!draft.track.isEmpty()) return draft.track.section(QLatin1Char('/'), -1);
  return QCoreApplication::translate("team_dialog_states", "Kein Lied ausgewählt");
}

QString td::archiveSubtitle(int archiveCount) {
  if (archiveCount == 0) return QCoreApplication::translate("team_dialog_states", "Noch keine Archive");
  if (archiveCount == 1) return QCoreApplication::translate("team_dialog_states", "1 Archiv");
  return QCoreApplication::translate("team_dialog_states", "%1 Archive").arg(archiveCount);
}

QString td::shareUrl(const QString &serverUrl, const QString &teamId) {
  QString base = serverUrl;
  // Removes one trailing slash, because the path appended below starts with its own.
  if (base.endsWith(QLatin1Char('/'))) base.chop(1);
  // Form encoding of a query component: unreserved characters stay, a space
  // becomes "+", everything else is percent-encoded.
  QByteArray encoded = QUrl::toPercentEncoding(teamId, QByteArrayLiteral(" "));
  // Spaces were left out of the encoding so that they can be replaced here. A plus sign in the id
  // is already "%2B" by now and cannot be mistaken for a space: "a b+c" becomes "a+b%2Bc".
  encoded.replace(' ', '+');
  return base + QStringLiteral("/coach/?teamId=") + QString::fromLatin1(encoded);
}

QString td::deleteWord() { return QCoreApplication::translate("team_dialog_states", "Löschen"); }

bool td::deleteConfirmed(const QString &typed) {
  // Case does not count here, unlike the word that confirms a new season: "löschen" and " LÖSCHEN
  // " both match "Löschen".
  return typed.trimmed().toLower() == deleteWord().toLower();
}

bool td::countmasterMatches(const TvnCountmasterTrackEntry &entry, const QString &query) {
  const QString q = query.trimmed().toLower();
  // An empty or blank query keeps the whole list.
  if (q.isEmpty()) return true;
  return entry.label.toLower().contains(q) || entry.trackPath.toLower().contains(q);
}

QString td::newDraftId() { return tvn::toBase36(std::uint64_t(TvnClock::instance().epochMicroseconds())); }

// Returns the first reason not to save, or an empty string when saving may go on. Slots that are
// not configured are skipped, so an unused one does not block the dialog;
// TvnTeamEditDialogState::result() leaves out the same slots.
QString td::editRefusal(const QString &name, const std::vector<TvnMainProgramDraft> &programs) {
  if (name.trimmed().isEmpty()) return QCoreApplication::translate("team_dialog_states", "Bitte einen Namen eingeben.");
  for (const auto &program : programs) {
    if (!program.isConfigured()) continue;
    if (program.name.trimmed().isEmpty() || !program.hasTrack())
      return QCoreApplication::translate("team_dialog_states", "Bitte für jedes Programm Namen und Lied angeben.");
  }
  return {};
}

// ---- drafts ----

TvnExtraTrackDraftItem::TvnExtraTrackDraftItem(TvnExtraTrackDraft draft, QObject *parent)
    : QObject(parent), m_draft(std::move(draft)) {
  // fileStatus() can hold translated text, so a language change has to reach QML through
  // `changed`.
  connect(&TvnLocaleController::instance(), &TvnLocaleController::languageChanged, this, &TvnExtraTrackDraftItem::changed);
}

void TvnExtraTrackDraftItem::setName(const QString &name) {
  if (name == m_draft.name) return;
  m_draft.name = name;
  emit changed();
}

QString TvnExtraTrackDraftItem::fileStatus() const { return td::extraTrackFileStatus(m_draft); }

void TvnExtraTrackDraftItem::takePickedFile(const QString &path) {
  m_draft.filePath = path;
  m_draft.fileName = QFileInfo(path).fileName();
  // The picked file replaces the stored track, so the draft does not name two sources at once. The
  // name the user gave the draft stays.
  m_draft.track.clear();
  emit changed();
}

TvnMainProgramDraftItem::TvnMainProgramDraftItem(TvnMainProgramDraft draft, QObject *parent)
    : QObject(parent), m_draft(std::move(draft)) {}

void TvnMainProgramDraftItem::setName(const QString &name) {
  if (name == m_draft.name) return;
  m_draft.name = name;
  emit changed();
}

void TvnMainProgramDraftItem::takePickedFile(const QString &path) {
  m_draft.filePath = path;
  m_draft.fileName = QFileInfo(path).fileName();
  // As with extra tracks, the old stored track goes once a local file takes its place.
  m_draft.track.clear();
  emit changed();
}

QVariant TvnDraftListModel::data(const QModelIndex &index, int role) const {
  // The upper bound guards against an index kept from before a removal.
  if (!index.isValid() || index.row() >= m_items.size()) return {};
  if (role == DraftRole) return QVariant::fromValue(m_items.at(index.row()));
  // The number is worked out from the row and not stored, which is why remove() has to announce
  // new numbers.
  if (role == NumberRole) return index.row() + 1;
  return {};
}

QHash<int, QByteArray> TvnDraftListModel::roleNames() const {
  return {{DraftRole, "draft"}, {NumberRole, "number"}};
}

void TvnDraftListModel::append(QObject *item) {
  // The model becomes the parent, so drafts still listed are deleted together with it.
  item->setParent(this);
  beginInsertRows({}, int(m_items.size()), int(m_items.size()));
  m_items.append(item);
  endInsertRows();
  emit countChanged();
}

bool TvnDraftListModel::remove(QObject *item) {
  // Null, a foreign object or a draft already removed gives -1, so a repeated call does nothing.
  // Removing the first of three rows leaves rows 0 and 1, whose numbers change from 2 and 3 to 1
  // and 2; removing the last row changes no number.
  const int row = int(m_items.indexOf(item));
  if (row < 0) return false;
  beginRemoveRows({}, row, row);
  m_items.removeAt(row);
  endRemoveRows();
  // Numbers of the rows below move up.
  if (row < m_items.size()) emit dataChanged(index(row), index(int(m_items.size()) - 1), {NumberRole});
  emit countChanged();
  // Deletion waits for the event loop, since the call may come from a QML handler that still uses
  // this draft.
  item->deleteLater();
  return true;
}

// ---- shared by both dialogs ----

TvnTeamDraftsState::TvnTeamDraftsState(QObject *parent) : QObject(parent) {
  connect(&TvnLocaleController::instance(), &TvnLocaleController::languageChanged, this,
          &TvnTeamDraftsState::musicSetupChanged);
}

void TvnTeamDraftsState::setMusicSetup(const QString &value) {
  // Unknown values are ignored and the earlier setup stays, so a team with an unexpected value
  // cannot bring it into the dialog.
  if (value == m_musicSetup || (value != td::kCompact && value != td::kExtended)) return;
  m_musicSetup = value;
  emit musicSetupChanged();
}

QString TvnTeamDraftsState::musicSetupDescription() const { return td::musicSetupDescription(m_musicSetup); }

// Returns copies in row order; later edits in the dialog do not reach them.
std::vector<TvnExtraTrackDraft> TvnTeamDraftsState::extraTrackDrafts() const {
  std::vector<TvnExtraTrackDraft> drafts;
  for (QObject *item : m_extraTracks.items())
    if (auto *draft = draftOf<TvnExtraTrackDraftItem>(item)) drafts.push_back(draft->draft());
  return drafts;
}

void TvnTeamDraftsState::addExtraTrackDraft(TvnExtraTrackDraft draft) {
  m_extraTracks.append(new TvnExtraTrackDraftItem(std::move(draft)));
}

void TvnTeamDraftsState::addExtraTrack() {
  // An extra track only fits the extended setup, so adding one switches to it. The edit dialog
  // loads existing tracks through addExtraTrackDraft() instead, which leaves the team's setup
  // alone.
  setMusicSetup(td::kExtended);
  addExtraTrackDraft({td::newDraftId(), QString(), QString(), std::nullopt, std::nullopt});
}

void TvnTeamDraftsState::removeExtraTrack(QObject *draft) { m_extraTracks.remove(draft); }

void TvnTeamDraftsState::pickExtraTrack(QObject *draft) {
  // The row can be removed while the file picker is open; the guarded pointer then turns null and
  // the picked path is dropped.
  QPointer<TvnExtraTrackDraftItem> target = draftOf<TvnExtraTrackDraftItem>(draft);
  if (!target) return;
  pickAudioFile([target](const QString &path) {
    if (target) target->takePickedFile(path);
  });
}

void TvnTeamDraftsState::pickAudioFile(std::function<void(const QString &)> apply) {
  if (m_closed) return;
  const QString title = QCoreApplication::translate("team_dialog_states", "Lied auswählen");
  // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
  // the coroutine frame, whereas captures would stay in this local lambda object, which is
  // destroyed when pickAudioFile() returns and the coroutine may still be waiting.
  auto picking = [](QPointer<TvnTeamDraftsState> self, QString title, std::function<void(const QString &)> apply) -> QCoro::Task<> {
    std::function<QCoro::Task<std::optional<QString>>()> picker = [title] {
      return TvnPickerService::instance().pickFile({title, {kAudioFilter}, QString()});
    };
    auto pending = runVisibleNativePicker(picker);
    const auto picked = co_await pending;
    // An answer that arrives after the dialog closed is dropped.
    if (!self || self->m_closed || !picked || picked->isEmpty()) co_return;
    // Reached only with a non-empty path and an open dialog, so the callbacks need not check for
    // either.
    apply(*picked);
  };
  tvn::startDetached(picking(this, title, std::move(apply)), QStringLiteral("team dialog file picker"));
}

// ---- create ----

TvnTeamCreateDialogState::TvnTeamCreateDialogState(QObject *parent) : TvnTeamDraftsState(parent) {}

void TvnTeamCreateDialogState::setName(const QString &v) {
  if (v == m_name) return;
  m_name = v;
  emit entriesChanged();
}
void TvnTeamCreateDialogState::setClub(const QString &v) {
  if (v == m_club) return;
  m_club = v;
  emit entriesChanged();
}
void TvnTeamCreateDialogState::setCategory(const QString &v) {
  if (v == m_category) return;
  m_category = v;
  emit entriesChanged();
}

bool TvnTeamCreateDialogState::canSave() const {
  // No file picked yet counts as an empty path, which the rule reports as a missing track.
  return td::createCanSave(m_name, m_club, m_category, m_pickedFilePath.value_or(QString()));
}

QStringList TvnTeamCreateDialogState::missingEntries() const {
  return td::createMissingEntries(m_name, m_club, m_category, m_pickedFilePath.value_or(QString()));
}

void TvnTeamCreateDialogState::takePickedTrack(const QString &path) {
  // A second pick replaces the first; the signal makes QML ask canSave() and missingEntries()
  // again.
  m_pickedFilePath = path;
  m_pickedFileName = QFileInfo(path).fileName();
  emit entriesChanged();
}

void TvnTeamCreateDialogState::pickTrack() {
  QPointer<TvnTeamCreateDialogState> self(this);
  pickAudioFile([self](const QString &path) {
    if (self) self->takePickedTrack(path);
  });
}

std::optional<TvnTeamCreateResult> TvnTeamCreateDialogState::result() const {
  // This check also protects the dereference below: canSave() is true only when a non-empty path
  // is held.
  if (!canSave()) return std::nullopt;
  return TvnTeamCreateResult{m_name.trimmed(), m_club.trimmed(), m_category.trimmed(), musicSetup(), extraTrackDrafts(),
                             *m_pickedFilePath};
}

// ---- edit ----

TvnTeamEditDialogState::TvnTeamEditDialogState(const TvnTeamEditRequest &request, QObject *parent)
    : TvnTeamDraftsState(parent) {
  // The timer clears a shown message after four seconds.
  m_messageTimer.setSingleShot(true);
  m_messageTimer.setInterval(4000);
  connect(&m_messageTimer, &QTimer::timeout, this, [this] {
    m_message.clear();
    emit messageChanged();
  });
  connect(&TvnLocaleController::instance(), &TvnLocaleController::languageChanged, this,
          &TvnTeamEditDialogState::languageChanged);
  // Taken before the null check on the team, so the season buttons follow the request even when
  // there is no team.
  m_canStartNewSeason = bool(request.startNewSeason);
  m_canShowSeasonHistory = bool(request.showSeasonHistory);
  m_archiveCount = request.seasonArchiveCount;
  const TvnTeamPtr team = request.team;
  // Without a team the fields stay empty and no program rows are made.
  if (!team) return;
  m_name = team->name;
  m_category = team->category;
  m_club = team->club;
  // Goes through the setter, so the filter on known values applies to stored data too.
  setMusicSetup(team->musicSetup);
  m_seasonLabel = team->seasonLabel;
  m_shareUrl = td::shareUrl(request.serverUrl, team->id);
  for (const auto &extra : team->extraTracks)
    addExtraTrackDraft({extra.id, extra.name, extra.track, std::nullopt, std::nullopt});
  // There is at least one slot, even if the request says 0 or less. With 3 slots and 2 stored
  // programs, the loops below make two filled rows and one blank one.
  const int programSlots = qMax(1, request.mainProgramSlots);
  int made = 0;
  for (const auto &program : team->resolvedMainPrograms()) {
    if (made >= programSlots) break;
    m_programs.append(new TvnMainProgramDraftItem(
        {program.id, program.name, program.track, program.segments, std::nullopt, std::nullopt}));
    ++made;
  }
  // Continues counting where the first loop stopped, so it fills up only the slots that are left.
  for (; made < programSlots; ++made) {
    TvnSegment cut;
    cut.start = 0.0;
    m_programs.append(new TvnMainProgramDraftItem(
        {team->id + QStringLiteral(":program:") + td::newDraftId(), QString(), QString(), {cut}, std::nullopt, std::nullopt}));
  }
}

QString TvnTeamEditDialogState::archiveSubtitle() const { return td::archiveSubtitle(m_archiveCount); }

void TvnTeamEditDialogState::setName(const QString &v) {
  if (v == m_name) return;
  m_name = v;
  emit entriesChanged();
}
void TvnTeamEditDialogState::setClub(const QString &v) {
  if (v == m_club) return;
  m_club = v;
  emit entriesChanged();
}
void TvnTeamEditDialogState::setCategory(const QString &v) {
  if (v == m_category) return;
  m_category = v;
  emit entriesChanged();
}

std::vector<TvnMainProgramDraft> TvnTeamEditDialogState::programDrafts() const {
  std::vector<TvnMainProgramDraft> drafts;
  for (QObject *item : m_programs.items())
    if (auto *draft = draftOf<TvnMainProgramDraftItem>(item)) drafts.push_back(draft->draft());
  return drafts;
}

// Saves nothing itself: it tells QML whether the dialog may close with a result, and shows the
// reason when it may not.
bool TvnTeamEditDialogState::trySave() {
  const QString refusal = td::editRefusal(m_name, programDrafts());
  if (refusal.isEmpty()) return true;
  showMessage(refusal);
  return false;
}

void TvnTeamEditDialogState::showMessage(const QString &text) {
  m_message = text;
  emit messageChanged();
  // Starting a running timer begins its interval again. A message at 0 s followed by another at 3
  // s is cleared at 7 s, so the second gets its full time.
  m_messageTimer.start();
}

void TvnTeamEditDialogState::pickMainProgramTrack(QObject *draft) {
  QPointer<TvnMainProgramDraftItem> target = draftOf<TvnMainProgramDraftItem>(draft);
  if (!target) return;
  pickAudioFile([target](const QString &path) {
    if (target) target->takePickedFile(path);
  });
}

void TvnTeamEditDialogState::chooseSeasonAction(const QString &action) {
  // Only stores the choice, and only if the request brought a matching callback. editTeam() reads
  // it after the dialog has closed without saving, and runs the callback then.
  if (action == QLatin1String("new-season") && m_canStartNewSeason) m_seasonAction = action;
  if (action == QLatin1String("history") && m_canShowSeasonHistory) m_seasonAction = action;
}

TvnTeamEditResult TvnTeamEditDialogState::result() const {
  TvnTeamEditResult result{m_name.trimmed(), m_category.trimmed(), m_club.trimmed(), musicSetup(), extraTrackDrafts(), {}};
  // The loop works on fresh copies, so moving from them leaves the rows in the dialog intact.
  for (auto &program : programDrafts())
    if (program.isConfigured()) result.mainPrograms.push_back(std::move(program));
  return result;
}

// ---- delete ----

TvnTeamDeleteConfirmState::TvnTeamDeleteConfirmState(QString teamName, QObject *parent)
    : QObject(parent), m_teamName(std::move(teamName)) {
  // The word to type is translated, so a language change can alter whether the typed text still
  // confirms.
  connect(&TvnLocaleController::instance(), &TvnLocaleController::languageChanged, this,
          &TvnTeamDeleteConfirmState::typedChanged);
}

void TvnTeamDeleteConfirmState::setTyped(const QString &v) {
  if (v == m_typed) return;
  m_typed = v;
  emit typedChanged();
}

bool TvnTeamDeleteConfirmState::confirmed() const { return td::deleteConfirmed(m_typed); }

// ---- count-master picker ----

TvnCountmasterPickerState::TvnCountmasterPickerState(std::vector<TvnCountmasterTrackEntry> entries, QObject *parent)
    : QObject(parent), m_entries(std::move(entries)), m_player(tvn::audio::makeQtAudioPlayer()) {
  m_player->setObjectName(QStringLiteral("cm-preview"));
  m_player->setStopAtEnd();
  // Limits how long a preview may take to start: if no movement is seen within kPreviewStartMs,
  // stopPending() gives up on the file.
  m_pendingTimer.setSingleShot(true);
  m_pendingTimer.setInterval(kPreviewStartMs);
  // A player reports "playing" before it has read a byte; only a moving
  // position shows that the file really plays.
  connect(m_player.get(), &TvnAudioPlayer::positionChanged, this, [this](std::chrono::microseconds position) {
    // A report of 0 µs leaves the preview pending and the first one above 0 turns it into a
    // playing one. Later reports find no pending path and do nothing.
    if (!m_pendingPath || position.count() <= 0) return;
    // Copied before the reset, which destroys the stored string.
    const QString path = *m_pendingPath;
    m_pendingPath.reset();
    m_pendingTimer.stop();
    setPreview(path, true);
  });
  connect(&m_pendingTimer, &QTimer::timeout, this, [this] { stopPending(); });
}

// close() may already have run; a second call finds no player and changes nothing more.
TvnCountmasterPickerState::~TvnCountmasterPickerState() { close(); }

void TvnCountmasterPickerState::setQuery(const QString &v) {
  if (v == m_query) return;
  m_query = v;
  emit queryChanged();
}

std::vector<TvnCountmasterTrackEntry> TvnCountmasterPickerState::matchingEntries() const {
  std::vector<TvnCountmasterTrackEntry> out;
  for (const auto &entry : m_entries)
    if (td::countmasterMatches(entry, m_query)) out.push_back(entry);
  return out;
}

QVariantList TvnCountmasterPickerState::matches() const {
  QVariantList list;
  for (const auto &entry : matchingEntries())
    list << QVariantMap{{QStringLiteral("trackPath"), entry.trackPath},
                        {QStringLiteral("label"), entry.label},
                        {QStringLiteral("filePath"), entry.filePath}};
  return list;
}

void TvnCountmasterPickerState::setPreview(std::optional<QString> path, bool playing) {
  // Position reports and clicks can ask for the state already shown; QML hears only of real
  // changes.
  if (path == m_previewPath && playing == m_previewPlaying) return;
  // The path is a by-value parameter, so callers can pass m_previewPath itself without it being
  // emptied by this move.
  m_previewPath = std::move(path);
  m_previewPlaying = playing;
  emit previewChanged();
}

void TvnCountmasterPickerState::stopPending() {
  // Once playback has been confirmed there is no pending path, so a late call does not stop a
  // running preview.
  if (!m_pendingPath) return;
  m_pendingPath.reset();
  if (m_player) m_player->stop();
}

void TvnCountmasterPickerState::togglePreview(const QString &filePath) {
  if (m_closed || !m_player) return;
  // Only a file that really plays is stopped by a second click; one still starting falls through
  // and is started again. The path stays set, so the row remains the current one.
  if (m_previewPlaying && m_previewPath == filePath) {
    m_player->stop();
    setPreview(m_previewPath, false);
    return;
  }
  m_player->stop();
  m_pendingTimer.stop();
  setPreview(filePath, false);
  // Set before play(), so that the first position report already finds the file it belongs to.
  m_pendingPath = filePath;
  m_player->setSource(filePath);
  m_player->play();
  m_pendingTimer.start();
}

void TvnCountmasterPickerState::selectTrack(const QString &trackPath) {
  if (m_closed) return;
  auto selecting = [](QPointer<TvnCountmasterPickerState> self, QString trackPath) -> QCoro::Task<> {
    self->m_pendingPath.reset();
    self->m_pendingTimer.stop();
    self->m_player->stop();
    // Wait until the player reports it has stopped (it usually has at once);
    // a dialog closed meanwhile ends the wait.
    for (int tries = 0; tries < 100; ++tries) {
      // Checked in this order because the wait can outlive both the state and its player; close()
      // resets the player. At most 100 pauses of 20 ms are made, about 2 seconds, after which the
      // selection goes on even if no stop was reported.
      if (!self || !self->m_player || self->m_player->state() == TvnAudioPlayer::State::Stopped) break;
      auto pause = tvn::sleepFor(std::chrono::milliseconds(20));
      co_await pause;
    }
    if (!self) co_return;
    self->setPreview(self->m_previewPath, false);
    // A dialog closed during the wait must not still announce a track.
    if (self->m_closed) co_return;
    emit self->selected(trackPath);
  };
  tvn::startDetached(selecting(this, trackPath), QStringLiteral("count-master selection"));
}

void TvnCountmasterPickerState::close() {
  // Set first, so that togglePreview() and selectTrack() refuse from here on.
  m_closed = true;
  m_pendingTimer.stop();
  // Cleared before the player is disposed of, so that a last position report cannot mark the
  // preview as playing.
  m_pendingPath.reset();
  if (m_player) {
    m_player->dispose();
    m_player.reset();
  }
}
