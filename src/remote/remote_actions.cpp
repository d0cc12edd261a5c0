/*
 * Carries one tap on the remote to the host as a POST and tells the screen how it went. dispatch
 * starts dispatchRemoteAction detached, so both entry points share one path: refusal, guess on the
 * mirror, request, notice. The early exits, for a missing host, an ended page or a refusal, emit
 * no pollWanted, since by then nothing was guessed or sent.
 */
#include "remote_actions.h"

#include "remote_connection.h"
#include "remote_mirror.h"
#include "tvn_async.h"
#include "tvn_remote_command.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QStringDecoder>

using tvn::Json;

// The mirror is bound twice, as itself and as the narrower effects interface. All of these are
// references, so the objects behind them must outlive this one.
TvnRemoteActions::TvnRemoteActions(TvnRemoteConnection &connection, TvnRemoteMirror &mirror, TvnRemoteScreens &screens,
                                   QObject *parent)
    : QObject(parent), m_connection(connection), m_mirror(mirror), m_effects(mirror), m_screens(screens) {}

QString TvnRemoteActions::masterOnlyNotice() const {
  return QCoreApplication::translate("remote_actions", kMasterOnlyNotice);
}

void TvnRemoteActions::setEnglish(bool english) {
  if (m_english == english) return;
  m_english = english;
  emit englishChanged();
}

void TvnRemoteActions::dispatch(const QString &action, const QVariantMap &arguments) {
  tvn::startDetached(dispatchRemoteAction(action, tvn::jsonFromVariant(arguments)), QStringLiteral("Remote-Befehl"));
}

QCoro::Task<> TvnRemoteActions::dispatchRemoteAction(QString action, Json arguments) {
  // Marked before the checks, so even a refused tap brings nextPollDelay down to 50 ms.
  m_connection.markRemoteInteraction();
  if (!m_connection.hostSet() || !shown()) co_return;
  if (!m_effects.remoteControlAllowed() && tvn::isMasterOnlyRemoteCommand(action)) {
    emit remoteNotice(m_effects.masterRemoteId().isEmpty() ? QString::fromUtf8(kNotMasterNotice) : masterOnlyNotice());
    co_return;
  }
  if (m_effects.applyOptimisticCommand(action, arguments)) m_connection.markPlaybackActivity();

  Json body = Json::object();
  body["action"] = action.toStdString();
  body["cid"] = m_connection.remoteId().toStdString();
  body["cname"] = m_connection.remoteName().toStdString();
  body["sentAt"] = m_connection.epochMilliseconds();
  // Copied last: an argument named like a field above, such as "cid", replaces it. Anything but an
  // object adds nothing.
  if (arguments.is_object())
    for (auto it = arguments.begin(); it != arguments.end(); ++it) body[it.key()] = it.value();

  tvn::remote::Request request;
  request.method = "POST";
  request.url = m_connection.api(QStringLiteral("/api/cmd"));
  request.body = tvn::jsonToBytes(body);
  request.connectTimeout = kConnectTimeout;
  request.answerTimeout = m_answerTimeout;

  QPointer<TvnRemoteActions> self(this);
  std::optional<QString> error;
  try {
    auto sending = m_connection.send(std::move(request));
    const tvn::remote::Answer answer = co_await sending;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(answer.body);
    // The throw lands in the catch below, so an unreadable answer counts as a failed send whatever
    // its status.
    if (utf8.hasError()) throw std::runtime_error("Antwort ist kein UTF-8");
    if (answer.status == 423) {
      if (self && shown()) emit remoteNotice(masterOnlyNotice());
    } else if (answer.status < 200 || answer.status > 299) {
      // A host still starting (503 "booting") or failing is no news for the user.
      qDebug().noquote().nospace() << "Remote command failed: HTTP " << answer.status << ": " << text;
    }
  } catch (const std::exception &e) {
    error = QString::fromUtf8(e.what());
  } catch (...) {
    error = QStringLiteral("unbekannter Fehler");
  }
  // The page may have gone during the wait; members are touched only past this check.
  if (!self) co_return;
  if (error) {
    qDebug().noquote().nospace() << "Remote command failed: " << *error;
    if (shown()) emit remoteNotice(QString::fromUtf8(kSendFailedNotice));
  }
  // Reached after a 423, another bad status or a failed send too, because the guess is already on
  // the mirror.
  emit pollWanted();
}
