#pragma once
// The view models of the team dialogs: they hold the drafts and the rules
// (what may be saved, what is confirmed, file states, the share address, the
// count-master filter and preview); the QML files only lay them out. Each is
// made by the team dialog service for one opening and ends with it.

#include "team_dialogs.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TvnAudioPlayer;

// The rules of the team dialogs as plain functions: the view models use them,
// tests read them as tables.
namespace tvn::team_dialogs {
inline const QString kCompact = QStringLiteral("compact");
inline const QString kExtended = QStringLiteral("extended");
bool createCanSave(const QString &name, const QString &club, const QString &category, const QString &pickedFilePath);
// What the create dialog still needs, in the order of its form: "club", "name",
// "category", "track"; empty when the team can be created.
QStringList createMissingEntries(const QString &name, const QString &club, const QString &category,
                                 const QString &pickedFilePath);
QString musicSetupDescription(const QString &musicSetup);
QString extraTrackFileStatus(const TvnExtraTrackDraft &draft);
QString programFileStatus(const TvnMainProgramDraft &draft);
QString archiveSubtitle(int archiveCount);
QString shareUrl(const QString &serverUrl, const QString &teamId);
// The word the delete dialog asks for, in the active language.
QString deleteWord();
bool deleteConfirmed(const QString &typed);
bool countmasterMatches(const TvnCountmasterTrackEntry &entry, const QString &query);
// A new draft's id: the time in microseconds since the epoch, base 36.
QString newDraftId();
// What the edit dialog refuses to save, in the active language; empty when it may.
QString editRefusal(const QString &name, const std::vector<TvnMainProgramDraft> &programs);
}  // namespace tvn::team_dialogs

// One extra-track row of an editor: shared by the dialog's list, the row that
// shows it and the result.
class TvnExtraTrackDraftItem : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the team dialogs")
  Q_PROPERTY(QString draftId READ draftId CONSTANT)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
  Q_PROPERTY(QString fileStatus READ fileStatus NOTIFY changed)
  Q_PROPERTY(bool hasFile READ hasFile NOTIFY changed)

 public:
  explicit TvnExtraTrackDraftItem(TvnExtraTrackDraft draft, QObject *parent = nullptr);
  QString draftId() const { return m_draft.id; }
  QString name() const { return m_draft.name; }
  void setName(const QString &name);
  QString fileStatus() const;
  bool hasFile() const { return m_draft.filePath.has_value(); }
  void takePickedFile(const QString &path);
  const TvnExtraTrackDraft &draft() const { return m_draft; }

 signals:
  void changed();

 private:
  TvnExtraTrackDraft m_draft;
};

// One main-program row of the edit dialog.
class TvnMainProgramDraftItem : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the team dialogs")
  Q_PROPERTY(QString draftId READ draftId CONSTANT)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
  Q_PROPERTY(QString fileStatus READ fileStatus NOTIFY changed)

 public:
  explicit TvnMainProgramDraftItem(TvnMainProgramDraft draft, QObject *parent = nullptr);
  QString draftId() const { return m_draft.id; }
  QString name() const { return m_draft.name; }
  void setName(const QString &name);
  QString fileStatus() const { return tvn::team_dialogs::programFileStatus(m_draft); }
  void takePickedFile(const QString &path);
  const TvnMainProgramDraft &draft() const { return m_draft; }

 signals:
  void changed();

 private:
  TvnMainProgramDraft m_draft;
};

// A list of draft objects for a Repeater: rows come and go one by one, so the
// rows that stay keep their fields (and what is being typed into them).
class TvnDraftListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the team dialogs")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Roles { DraftRole = Qt::UserRole + 1, NumberRole };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  int count() const { return int(m_items.size()); }
  void append(QObject *item);
  bool remove(QObject *item);
  const QList<QObject *> &items() const { return m_items; }
  Q_INVOKABLE QObject *at(int row) const { return row >= 0 && row < m_items.size() ? m_items.at(row) : nullptr; }

 signals:
  void countChanged();

 private:
  QList<QObject *> m_items;
};

// Shared by both team dialogs: the music setup and the extra-track drafts.
class TvnTeamDraftsState : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QString musicSetup READ musicSetup WRITE setMusicSetup NOTIFY musicSetupChanged)
  Q_PROPERTY(QString musicSetupDescription READ musicSetupDescription NOTIFY musicSetupChanged)
  Q_PROPERTY(TvnDraftListModel *extraTracks READ extraTracks CONSTANT)

 public:
  explicit TvnTeamDraftsState(QObject *parent = nullptr);
  QString musicSetup() const { return m_musicSetup; }
  void setMusicSetup(const QString &value);
  QString musicSetupDescription() const;
  TvnDraftListModel *extraTracks() { return &m_extraTracks; }
  std::vector<TvnExtraTrackDraft> extraTrackDrafts() const;
  void addExtraTrackDraft(TvnExtraTrackDraft draft);

  Q_INVOKABLE void addExtraTrack();
  Q_INVOKABLE void removeExtraTrack(QObject *draft);
  // Asks the file picker; the answer goes to the draft it was asked for, and
  // is dropped when the dialog has closed meanwhile.
  Q_INVOKABLE void pickExtraTrack(QObject *draft);

  // Called once the dialog has closed: later picker answers change nothing.
  void close() { m_closed = true; }
  bool closed() const { return m_closed; }

 signals:
  void musicSetupChanged();

 protected:
  // Runs the audio file picker and hands a chosen path to `apply` while the
  // dialog is open.
  void pickAudioFile(std::function<void(const QString &)> apply);

 private:
  QString m_musicSetup = tvn::team_dialogs::kCompact;
  TvnDraftListModel m_extraTracks;
  bool m_closed = false;
};

class TvnTeamCreateDialogState : public TvnTeamDraftsState {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the team dialog service")
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY entriesChanged)
  Q_PROPERTY(QString club READ club WRITE setClub NOTIFY entriesChanged)
  Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY entriesChanged)
  Q_PROPERTY(QString pickedFileName READ pickedFileName NOTIFY entriesChanged)
  Q_PROPERTY(bool canSave READ canSave NOTIFY entriesChanged)
  // The entries still missing before the team can be created (keys of `createMissingEntries`).
  Q_PROPERTY(QStringList missingEntries READ missingEntries NOTIFY entriesChanged)

 public:
  explicit TvnTeamCreateDialogState(QObject *parent = nullptr);
  QString name() const { return m_name; }
  QString club() const { return m_club; }
  QString category() const { return m_category; }
  void setName(const QString &v);
  void setClub(const QString &v);
  void setCategory(const QString &v);
  QString pickedFileName() const { return m_pickedFileName.value_or(QString()); }
  bool canSave() const;
  QStringList missingEntries() const;
  void takePickedTrack(const QString &path);
  Q_INVOKABLE void pickTrack();
  // None while the entries are incomplete.
  std::optional<TvnTeamCreateResult> result() const;

 signals:
  void entriesChanged();

 private:
  QString m_name, m_club, m_category;
  std::optional<QString> m_pickedFilePath, m_pickedFileName;
};

class TvnTeamEditDialogState : public TvnTeamDraftsState {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the team dialog service")
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY entriesChanged)
  Q_PROPERTY(QString club READ club WRITE setClub NOTIFY entriesChanged)
  Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY entriesChanged)
  Q_PROPERTY(TvnDraftListModel *mainPrograms READ mainPrograms CONSTANT)
  Q_PROPERTY(QString seasonLabel READ seasonLabel CONSTANT)
  Q_PROPERTY(int archiveCount READ archiveCount CONSTANT)
  Q_PROPERTY(QString archiveSubtitle READ archiveSubtitle NOTIFY languageChanged)
  Q_PROPERTY(QString shareUrl READ shareUrl CONSTANT)
  Q_PROPERTY(bool canStartNewSeason READ canStartNewSeason CONSTANT)
  Q_PROPERTY(bool canShowSeasonHistory READ canShowSeasonHistory CONSTANT)
  Q_PROPERTY(QString message READ message NOTIFY messageChanged)

 public:
  explicit TvnTeamEditDialogState(const TvnTeamEditRequest &request, QObject *parent = nullptr);
  QString name() const { return m_name; }
  QString club() const { return m_club; }
  QString category() const { return m_category; }
  void setName(const QString &v);
  void setClub(const QString &v);
  void setCategory(const QString &v);
  TvnDraftListModel *mainPrograms() { return &m_programs; }
  QString seasonLabel() const { return m_seasonLabel; }
  int archiveCount() const { return m_archiveCount; }
  QString archiveSubtitle() const;
  QString shareUrl() const { return m_shareUrl; }
  bool canStartNewSeason() const { return m_canStartNewSeason; }
  bool canShowSeasonHistory() const { return m_canShowSeasonHistory; }
  QString message() const { return m_message; }
  std::vector<TvnMainProgramDraft> programDrafts() const;

  // True when the result may go; otherwise shows the refusal for 4 s.
  Q_INVOKABLE bool trySave();
  Q_INVOKABLE void pickMainProgramTrack(QObject *draft);
  // "new-season" or "history": the dialog closes without a result and the
  // service runs that action after the next frame.
  Q_INVOKABLE void chooseSeasonAction(const QString &action);
  QString seasonAction() const { return m_seasonAction; }
  TvnTeamEditResult result() const;

 signals:
  void entriesChanged();
  void messageChanged();
  void languageChanged();

 private:
  void showMessage(const QString &text);

  QString m_name, m_club, m_category;
  TvnDraftListModel m_programs;
  QString m_seasonLabel;
  int m_archiveCount = 0;
  QString m_shareUrl;
  bool m_canStartNewSeason = false;
  bool m_canShowSeasonHistory = false;
  QString m_message;
  QTimer m_messageTimer;
  QString m_seasonAction;
};

class TvnTeamDeleteConfirmState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the team dialog service")
  Q_PROPERTY(QString teamName READ teamName CONSTANT)
  Q_PROPERTY(QString typed READ typed WRITE setTyped NOTIFY typedChanged)
  Q_PROPERTY(bool confirmed READ confirmed NOTIFY typedChanged)

 public:
  explicit TvnTeamDeleteConfirmState(QString teamName, QObject *parent = nullptr);
  QString teamName() const { return m_teamName; }
  QString typed() const { return m_typed; }
  void setTyped(const QString &v);
  bool confirmed() const;

 signals:
  void typedChanged();

 private:
  QString m_teamName;
  QString m_typed;
};

// The count-master picker: the folder's entries, the search, and a preview in
// a player of its own ("cm-preview").
class TvnCountmasterPickerState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the team dialog service")
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(QVariantList matches READ matches NOTIFY queryChanged)
  Q_PROPERTY(QString previewPath READ previewPath NOTIFY previewChanged)
  Q_PROPERTY(bool previewPlaying READ previewPlaying NOTIFY previewChanged)

 public:
  using PlayerFactory = std::function<std::unique_ptr<TvnAudioPlayer>()>;
  explicit TvnCountmasterPickerState(std::vector<TvnCountmasterTrackEntry> entries, QObject *parent = nullptr);
  ~TvnCountmasterPickerState() override;
  QString query() const { return m_query; }
  void setQuery(const QString &v);
  QVariantList matches() const;
  std::vector<TvnCountmasterTrackEntry> matchingEntries() const;
  QString previewPath() const { return m_previewPath.value_or(QString()); }
  bool previewPlaying() const { return m_previewPlaying; }
  TvnAudioPlayer *player() const { return m_player.get(); }

  Q_INVOKABLE void togglePreview(const QString &filePath);
  // Stops the preview, waits until it has stopped, then reports `selected`
  // unless the dialog closed meanwhile.
  Q_INVOKABLE void selectTrack(const QString &trackPath);
  // The dialog closed: the player is released, which ends a preview.
  void close();

  // How long a started preview may take to move its position before it counts
  // as failed.
  static constexpr int kPreviewStartMs = 5000;

 signals:
  void queryChanged();
  void previewChanged();
  void selected(const QString &trackPath);

 private:
  void setPreview(std::optional<QString> path, bool playing);
  void stopPending();

  std::vector<TvnCountmasterTrackEntry> m_entries;
  QString m_query;
  std::unique_ptr<TvnAudioPlayer> m_player;
  std::optional<QString> m_previewPath;
  bool m_previewPlaying = false;
  std::optional<QString> m_pendingPath;  // started, position not moved yet
  QTimer m_pendingTimer;
  bool m_closed = false;
};
