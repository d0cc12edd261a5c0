#pragma once
// The declared limits of the playback settings, for screens drawn without a
// playback room (the guided tour, the remote) as much as with one.

#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

class TvnPlaybackSettingLimits : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  // {fallback, min, max, step} of a whole-number setting, {fallback} of
  // another; empty for a name no setting has.
  Q_INVOKABLE QVariantMap of(const QString &name) const;
};
