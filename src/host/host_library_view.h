#pragma once
// The library panel over the host's rooms: the operations behind its
// callbacks that run in the background or look a team up by its id.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class TenvaroDesktopPageState;

class TvnHostLibraryView : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TenvaroDesktopPageState *host READ host WRITE setHost NOTIFY hostChanged)

 public:
  explicit TvnHostLibraryView(QObject *parent = nullptr) : QObject(parent) {}

  TenvaroDesktopPageState *host() const { return m_host; }
  void setHost(TenvaroDesktopPageState *host);

  Q_INVOKABLE void createTeam();
  // The team is looked up again by its id when the dialog opens.
  Q_INVOKABLE void editTeam(const QString &teamId);
  Q_INVOKABLE void importTeamZip();
  // "tabata" or "sally".
  Q_INVOKABLE void openSpecialMode(const QString &kind);
  Q_INVOKABLE void enterStagePlayer();
  // The power overlay, without a source.
  Q_INVOKABLE void pressPower();

 signals:
  void hostChanged();

 private:
  QPointer<TenvaroDesktopPageState> m_host;
};
