#pragma once
// Three real programs as peer hosts "Halle 2", "Halle 3" and "Halle 4" at
// 198.18.0.2, .3 and .4: each remembers the other two's server ids, so
// discovery pairs them without a question, and each holds one team "t1" with
// the cuts "Intro" and "Stunt". Called on the thread of inOwnNetwork.

#include "program_bridge.h"
#include "tone_wav.h"
#include "tvn_json.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTcpSocket>

namespace tvn::test {

inline const QStringList kPeerHostNumbers{"2", "3", "4"};

inline QString peerHostAddress(const QString &number) { return "198.18.0." + number; }

// Polls more slowly than spinUntil: the programs need the machine's time.
inline bool spinSlowly(const std::function<bool()> &condition, std::chrono::milliseconds within,
                       std::chrono::milliseconds pause = std::chrono::milliseconds(100)) {
  return spinUntil([&] {
    if (condition()) return true;
    std::this_thread::sleep_for(pause);
    return false;
  }, within);
}

// POST /api/cmd on `host`; true when it answered 200.
inline bool postCommand(const QString &host, const QByteArray &body) {
  QTcpSocket socket;
  socket.connectToHost(host, 8000);
  if (!socket.waitForConnected(2000)) return false;
  socket.write("POST /api/cmd HTTP/1.1\r\nHost: " + host.toLatin1() +
               ":8000\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body);
  QByteArray answer;
  while (socket.waitForReadyRead(5000)) answer += socket.readAll();
  return answer.startsWith("HTTP/1.1 200");
}

inline QStringList cutNames(const QString &host) {
  QStringList names;
  const auto state = getProgramJson(host, "/api/state");
  if (!state) return names;
  for (const auto &team : state->value("teams", Json::array()))
    for (const auto &cut : team.value("segments", Json::array())) names << qstr(cut.value("name", Json("")));
  return names;
}

// The program's saved local state document; an empty object until it saved one.
inline Json savedState(const Program &program) {
  QFile file(program.dataRoot() + "/data/studio_config.json");
  if (!file.open(QIODevice::ReadOnly)) return Json::object();
  const QByteArray bytes = file.readAll();
  const auto document = parseJson(QByteArrayView(bytes));
  return document && document->is_object() ? *document : Json::object();
}

inline const QByteArray kPeerHostLibrary =
    R"({"teams":[{"id":"t1","name":"Team","track":"teams/T/tone.wav","seasonEpoch":1700000000.0,"seasonLabel":"2024","segments":[)"
    R"({"name":"Intro","start":1,"end":35,"syncId":"s1","revision":"r1","modifiedAt":100.0},)"
    R"({"name":"Stunt","start":36,"end":38,"syncId":"s2","revision":"r2","modifiedAt":100.0}]}],"currentId":"t1"})";

// Makes the program of host `number` with its preferences and its library
// (the state document `library`, whose tracks lie at teams/T/tone.wav); it
// still has to be started.
inline std::unique_ptr<Program> makePeerHost(const QString &number, const QByteArray &library = kPeerHostLibrary) {
  auto program = std::make_unique<Program>("Halle " + number);
  {
    QSettings prefs(program->preferencesFile(), QSettings::IniFormat);
    prefs.setValue("tvn_vozad_idod_server_id", "tvn-host" + number);
    QStringList others;
    for (const QString &m : kPeerHostNumbers)
      if (m != number) others << "tvn-host" + m;
    prefs.setValue("tvn_vozad_idod_auto_connect_server_ids_v1", others);
  }
  writeToneWav(program->dataRoot() + "/library/teams/T/tone.wav", 40);
  QDir().mkpath(program->dataRoot() + "/data");
  QFile config(program->dataRoot() + "/data/studio_config.json");
  config.open(QIODevice::WriteOnly);
  config.write(library);
  return program;
}

// Every host logged its automatic connection to each of the other two.
inline bool pairedEverywhere(const std::vector<std::unique_ptr<Program>> &hosts) {
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    const QByteArray log = hosts[i]->log();
    for (const QString &m : kPeerHostNumbers)
      if (m != kPeerHostNumbers[int(i)] &&
          !log.contains(("Vozad Idod: Automatisch mit Halle " + m + " verbunden: http://" + peerHostAddress(m) + ":8000").toUtf8()))
        return false;
  }
  return true;
}

inline QString logTails(const std::vector<std::unique_ptr<Program>> &hosts, int characters = 1500) {
  QString logs;
  for (const auto &h : hosts) logs += QString::fromUtf8(h->log().right(characters)) + "\n----\n";
  return logs;
}

}  // namespace tvn::test
