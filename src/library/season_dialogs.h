#pragma once
// The season dialogs the host's season flows await: the confirmation of a new
// season and the archive history of a team. Until the real ones are installed
// every dialog is cancelled; tests install their own answers.

#include "tvn_season_archive.h"
#include "tvn_team.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <qcoro/qcorotask.h>

// What the season confirmation closes with: both labels trimmed and not empty.
struct TvnSeasonChangeResult {
  QString archiveLabel;
  QString newSeasonLabel;
};

class TvnSeasonDialogs {
 public:
  virtual ~TvnSeasonDialogs() = default;
  virtual QCoro::Task<std::optional<TvnSeasonChangeResult>> confirmSeasonChange(TvnTeamPtr team, QString archiveLabel,
                                                                                QString newSeasonLabel);
  // The team's archives, newest first; `deleteArchive` answers the delete
  // button (true: deleted). Closes with the archive to restore, or none.
  virtual QCoro::Task<std::optional<TvnSeasonArchive>> showSeasonHistory(
      QString teamName, std::vector<TvnSeasonArchive> archives,
      std::function<QCoro::Task<bool>(TvnSeasonArchive)> deleteArchive);

  static TvnSeasonDialogs &instance();
  static void setInstance(std::shared_ptr<TvnSeasonDialogs> dialogs);
};

// The new-season confirmation: two labels and the typed confirmation word.
class TvnSeasonArchiveConfirmState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the season dialogs")
  Q_PROPERTY(QString teamName READ teamName CONSTANT)
  Q_PROPERTY(QString archiveLabel READ archiveLabel WRITE setArchiveLabel NOTIFY changed)
  Q_PROPERTY(QString newSeasonLabel READ newSeasonLabel WRITE setNewSeasonLabel NOTIFY changed)
  Q_PROPERTY(QString typed READ typed WRITE setTyped NOTIFY changed)
  Q_PROPERTY(QString confirmWord READ confirmWord NOTIFY changed)
  Q_PROPERTY(bool confirmed READ confirmed NOTIFY changed)

 public:
  TvnSeasonArchiveConfirmState(QString teamName, QString archiveLabel, QString newSeasonLabel, QObject *parent = nullptr);
  QString teamName() const { return m_teamName; }
  QString archiveLabel() const { return m_archiveLabel; }
  QString newSeasonLabel() const { return m_newSeasonLabel; }
  QString typed() const { return m_typed; }
  void setArchiveLabel(const QString &v);
  void setNewSeasonLabel(const QString &v);
  void setTyped(const QString &v);
  // "Archivieren" or "Archive", as the language is.
  QString confirmWord() const;
  // Both labels filled, and the trimmed word typed exactly (case counts).
  bool confirmed() const;
  TvnSeasonChangeResult result() const { return {m_archiveLabel.trimmed(), m_newSeasonLabel.trimmed()}; }

 signals:
  void changed();

 private:
  QString m_teamName;
  QString m_archiveLabel;
  QString m_newSeasonLabel;
  QString m_typed;
};

// The archive history of one team: its rows, and the delete button, which
// asks the host and drops the row when the archive went.
class TvnSeasonHistoryState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the season dialogs")
  Q_PROPERTY(QString teamName READ teamName CONSTANT)
  // [{id, label, details}], newest first
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
  Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)

 public:
  TvnSeasonHistoryState(QString teamName, std::vector<TvnSeasonArchive> archives,
                        std::function<QCoro::Task<bool>(TvnSeasonArchive)> deleteArchive, QObject *parent = nullptr);
  QString teamName() const { return m_teamName; }
  QVariantList rows() const;
  bool deleting() const { return m_deleting; }
  Q_INVOKABLE void requestDelete(const QString &archiveId);
  std::optional<TvnSeasonArchive> archive(const QString &archiveId) const;
  // The dialog closed: a delete still asking no longer changes the list.
  void close() { m_closed = true; }

 signals:
  void rowsChanged();
  void deletingChanged();

 private:
  QCoro::Task<> runDelete(TvnSeasonArchive archive);
  QString m_teamName;
  std::vector<TvnSeasonArchive> m_archives;
  std::function<QCoro::Task<bool>(TvnSeasonArchive)> m_deleteArchive;
  bool m_deleting = false;
  bool m_closed = false;
};

class TvnQmlSeasonDialogs final : public TvnSeasonDialogs {
 public:
  QCoro::Task<std::optional<TvnSeasonChangeResult>> confirmSeasonChange(TvnTeamPtr team, QString archiveLabel,
                                                                        QString newSeasonLabel) override;
  QCoro::Task<std::optional<TvnSeasonArchive>> showSeasonHistory(
      QString teamName, std::vector<TvnSeasonArchive> archives,
      std::function<QCoro::Task<bool>(TvnSeasonArchive)> deleteArchive) override;
};

namespace tvn::library {
// What the program does at start: the season dialogs are the real ones.
void installSeasonDialogs();
}  // namespace tvn::library
