#pragma once
#include <QObject>
#include <QQmlEngine>

// Finds hosts for the remote page. The root view hands the remote page a factory
// for it; searching the network arrives with the remote client, so for now a
// discovery knows no hosts.
class TvnServerDiscovery : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QStringList hosts READ hosts NOTIFY hostsChanged)
 public:
  explicit TvnServerDiscovery(QObject *parent = nullptr) : QObject(parent) {}
  QStringList hosts() const { return {}; }
 signals:
  void hostsChanged();
};
