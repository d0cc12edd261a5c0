#pragma once
// What the peer-sync section of the control center's settings shows: the
// status pills, which buttons work, and the partner-server field, whose text
// follows a new peer address only while the coach has not typed into it.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

class TvnTeamCardListModel;

class TvnStageLinkPeerEditorModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // --- what the control center passes ----------------------------------------
  Q_PROPERTY(QString peerAddress READ peerAddress WRITE setPeerAddress NOTIFY changed)
  Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY changed)
  Q_PROPERTY(QDateTime lastSyncAt READ lastSyncAt WRITE setLastSyncAt NOTIFY changed)
  Q_PROPERTY(TvnTeamCardListModel *teams READ teams WRITE setTeams NOTIFY changed)
  Q_PROPERTY(QStringList selectedTeamIds READ selectedTeamIds WRITE setSelectedTeamIds NOTIFY changed)
  Q_PROPERTY(int connectedPeerCount READ connectedPeerCount WRITE setConnectedPeerCount NOTIFY changed)
  Q_PROPERTY(int autoConnectCount READ autoConnectCount WRITE setAutoConnectCount NOTIFY changed)
  Q_PROPERTY(int pendingDecisionCount READ pendingDecisionCount WRITE setPendingDecisionCount NOTIFY changed)
  // --- what the section shows ------------------------------------------------
  Q_PROPERTY(QString fieldText READ fieldText WRITE setFieldText NOTIFY fieldTextChanged)
  Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
  Q_PROPERTY(bool statusLit READ statusLit NOTIFY changed)
  Q_PROPERTY(QString syncTimeText READ syncTimeText NOTIFY changed)
  Q_PROPERTY(QString teamsText READ teamsText NOTIFY changed)
  Q_PROPERTY(bool teamsLit READ teamsLit NOTIFY changed)
  Q_PROPERTY(QString devicesText READ devicesText NOTIFY changed)
  Q_PROPERTY(QString decisionsText READ decisionsText NOTIFY changed)
  Q_PROPERTY(bool syncEnabled READ syncEnabled NOTIFY changed)
  Q_PROPERTY(bool selectTeamsEnabled READ selectTeamsEnabled NOTIFY changed)
  Q_PROPERTY(bool disconnectEnabled READ disconnectEnabled NOTIFY changed)
  Q_PROPERTY(QString noticeLabel READ noticeLabel NOTIFY changed)

 public:
  explicit TvnStageLinkPeerEditorModel(QObject *parent = nullptr);

  QString peerAddress() const { return m_peerAddress; }
  void setPeerAddress(const QString &address);
  QString status() const { return m_status; }
  void setStatus(const QString &status);
  QDateTime lastSyncAt() const { return m_lastSyncAt; }
  void setLastSyncAt(const QDateTime &at);
  TvnTeamCardListModel *teams() const { return m_teams; }
  void setTeams(TvnTeamCardListModel *teams);
  QStringList selectedTeamIds() const { return m_selectedTeamIds; }
  void setSelectedTeamIds(const QStringList &ids);
  int connectedPeerCount() const { return m_connectedPeerCount; }
  void setConnectedPeerCount(int count);
  int autoConnectCount() const { return m_autoConnectCount; }
  void setAutoConnectCount(int count);
  int pendingDecisionCount() const { return m_pendingDecisionCount; }
  void setPendingDecisionCount(int count);

  QString fieldText() const { return m_fieldText; }
  void setFieldText(const QString &text);

  // The status as the active language reads it; tokens outside the
  // vocabulary are shown as they are.
  QString statusText() const;
  bool statusLit() const;
  QString syncTimeText() const;
  QString teamsText() const;
  bool teamsLit() const;
  QString devicesText() const;
  // Empty when nothing waits for a decision.
  QString decisionsText() const;
  bool syncEnabled() const { return !m_peerAddress.trimmed().isEmpty(); }
  bool selectTeamsEnabled() const;
  bool disconnectEnabled() const { return !m_peerAddress.trimmed().isEmpty() || m_autoConnectCount > 0; }
  QString noticeLabel() const;

  // "Alle trennen": the field empties, whatever was typed.
  Q_INVOKABLE void disconnectAll();
  // The team selection dialog over the section's teams; a confirmed choice
  // (an empty one included) is reported, leaving it changes nothing.
  Q_INVOKABLE void selectTeams();

 signals:
  void changed();
  void fieldTextChanged();
  void peerAddressSubmitted(const QString &address);
  void selectedTeamIdsChosen(const QStringList &ids);

 private:
  QString m_peerAddress;
  QString m_status;
  QDateTime m_lastSyncAt;
  QPointer<TvnTeamCardListModel> m_teams;
  QMetaObject::Connection m_teamsLink;
  QStringList m_selectedTeamIds;
  int m_connectedPeerCount = 0;
  int m_autoConnectCount = 0;
  int m_pendingDecisionCount = 0;
  QString m_fieldText;
  bool m_selecting = false;
};
