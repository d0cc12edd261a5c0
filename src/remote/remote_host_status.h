#pragma once
// The text and the tone of the connection pill that the remote shows under its
// cut list and the host shows in its status row.

#include <QObject>
#include <QQmlEngine>
#include <QString>

class TvnRemoteHostStatus : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  // The colours carry the state: online green, standalone amber, else red.
  enum Tone { Online, Standalone, Offline };
  Q_ENUM(Tone)

  explicit TvnRemoteHostStatus(QObject *parent = nullptr) : QObject(parent) {}

  // Not compact: the label. Compact: "Server bereit" or the count of remotes
  // while online, else "Standalone" or "Offline".
  Q_INVOKABLE static QString statusBarText(int count, const QString &label, bool online, bool standalone,
                                           bool compact);
  Q_INVOKABLE static Tone tone(bool online, bool standalone);
};
