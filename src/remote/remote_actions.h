#pragma once
// Every control of the remote that acts on the host goes through here: a
// master-only command is refused at once when the host said this remote may
// not send it; otherwise its expected effect shows at once, the command goes
// to the host, and a poll follows so the host's real state corrects the
// screen.

#include "remote_command_effects.h"
#include "tvn_json.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>
#include <chrono>
#include <qcoro/qcorotask.h>

class TvnRemoteConnection;

class TvnRemoteActions : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The remote page makes its actions.")

 public:
  using Ms = std::chrono::milliseconds;
  static constexpr Ms kConnectTimeout{5000};
  static constexpr Ms kAnswerTimeout{8000};
  static constexpr const char *kMasterOnlyNotice = "Nur das Master-Remote darf diese Aktion ausführen.";
  static constexpr const char *kNotMasterNotice = "Dieses Remote ist nicht als Master freigegeben.";
  static constexpr const char *kSendFailedNotice = "Remote-Befehl konnte nicht gesendet werden.";

  TvnRemoteActions(TvnRemoteConnection &connection, TvnRemoteCommandEffects &effects, QObject *parent = nullptr);

  // Refuses, applies, posts, polls; completes when the host answered or the
  // request failed, and never fails.
  QCoro::Task<> dispatchRemoteAction(QString action, tvn::Json arguments = tvn::Json::object());
  // The same, started from a screen without waiting.
  Q_INVOKABLE void dispatch(const QString &action, const QVariantMap &arguments = {});

  void end() { m_ended = true; }

 signals:
  void remoteNotice(const QString &text);
  // A command went out (or failed): the host's state is to be asked for.
  void pollWanted();

 private:
  friend struct TvnRemoteTestAccess;
  bool shown() const { return !m_ended; }

  TvnRemoteConnection &m_connection;
  TvnRemoteCommandEffects &m_effects;
  bool m_ended = false;
  Ms m_answerTimeout = kAnswerTimeout;
};
