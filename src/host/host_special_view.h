#pragma once
// The special-mode overlay over the host's rooms: the open folder's mode,
// playing flag, volume and track labels, and its commands.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

class TenvaroDesktopPageState;

class TvnHostSpecialView : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TenvaroDesktopPageState *host READ host WRITE setHost NOTIFY hostChanged)
  Q_PROPERTY(QString mode READ mode NOTIFY specialChanged)
  Q_PROPERTY(bool playing READ playing NOTIFY specialChanged)
  Q_PROPERTY(int volume READ volume NOTIFY specialChanged)
  // The folder's files in play order, each without its last extension.
  Q_PROPERTY(QStringList tracks READ tracks NOTIFY specialChanged)
  Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY specialChanged)

 public:
  explicit TvnHostSpecialView(QObject *parent = nullptr) : QObject(parent) {}

  TenvaroDesktopPageState *host() const { return m_host; }
  void setHost(TenvaroDesktopPageState *host);
  QString mode() const { return m_mode; }
  bool playing() const { return m_playing; }
  int volume() const { return m_volume; }
  QStringList tracks() const { return m_tracks; }
  int selectedIndex() const { return m_selectedIndex; }

  // A file's label: its base name without the last "." and what follows.
  static QString trackLabel(const QString &path);

  Q_INVOKABLE void close();
  Q_INVOKABLE void togglePlayback();
  Q_INVOKABLE void reset();
  Q_INVOKABLE void next();
  Q_INVOKABLE void setVolume(int value);
  Q_INVOKABLE void select(int index);

 signals:
  void hostChanged();
  void specialChanged();

 private:
  void refresh();

  QPointer<TenvaroDesktopPageState> m_host;
  QList<QMetaObject::Connection> m_links;
  QString m_mode;
  bool m_playing = false;
  int m_volume = 0;
  QStringList m_tracks;
  int m_selectedIndex = 0;
};
