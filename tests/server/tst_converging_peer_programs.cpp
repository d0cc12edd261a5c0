// Three real programs on the lossy switch, edited by coaches at the same
// time: in every round each host gets one random edit of the shared teams
// (a cut renamed, added, deleted or moved, a team's volume) while frames
// between the hosts are lost, doubled and delayed for a while; then the
// network heals and the time until all three hold the same teams is taken.
// At the end, after a quiet spell, the three must hold the same teams, every
// edit a host answered must be there unless a later edit of the same thing
// replaced it, no deleted cut may be back, and no event may have been applied
// twice. The run is seeded (TVN_CONVERGE_SEED repeats one); the seed is named
// in every failure.

#include "lossy_network.h"

#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <thread>

using namespace std::chrono_literals;
using tvn::Json;
using tvn::test::peerHostAddress;
using tvn::test::percentile;
using tvn::test::Program;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeliveryDelay = 900ms;
constexpr auto kHeartbeat = 5s;

// Team t1 with four cuts, two more teams to move and to change the volume of.
const QByteArray kLibrary =
    R"({"teams":[)"
    R"({"id":"t1","name":"Team","track":"teams/T/tone.wav","seasonEpoch":1700000000.0,"seasonLabel":"2024","segments":[)"
    R"({"name":"Intro","start":1,"end":8,"syncId":"s1","revision":"r1","modifiedAt":100.0},)"
    R"({"name":"Stunt","start":9,"end":16,"syncId":"s2","revision":"r2","modifiedAt":100.0},)"
    R"({"name":"Pyramide","start":17,"end":24,"syncId":"s3","revision":"r3","modifiedAt":100.0},)"
    R"({"name":"Tanz","start":25,"end":32,"syncId":"s4","revision":"r4","modifiedAt":100.0}]},)"
    R"({"id":"t2","name":"Zwei","track":"teams/T/tone.wav","seasonEpoch":1700000000.0,"seasonLabel":"2024"},)"
    R"({"id":"t3","name":"Drei","track":"teams/T/tone.wav","seasonEpoch":1700000000.0,"seasonLabel":"2024"}],"currentId":"t1"})";

const QStringList kTeamIds{"t1", "t2", "t3"};

QString hostIdOf(int host) { return "tvn-host" + tvn::test::kPeerHostNumbers[host]; }
QString addressOf(int host) { return peerHostAddress(tvn::test::kPeerHostNumbers[host]); }

Json stateOf(int host) { return tvn::test::getProgramJson(addressOf(host), "/api/state").value_or(Json::object()); }

// The teams as every host must hold them: without the marker each host sets
// for its own changes.
Json sharedTeams(const Json &state) {
  Json teams = state.value("teams", Json::array());
  for (Json &team : teams)
    for (const char *key : {"teamModified", "modified", "_modified", "_ts"}) team.erase(key);
  return teams;
}

Json teamIn(const Json &teams, const QString &id) {
  for (const Json &team : teams)
    if (tvn::jsonValueText(team.value("id", Json(""))) == id) return team;
  return Json::object();
}

// The active program of t1: its cuts, its deletes and the stamp of its order.
Json programOfT1(const Json &teams) {
  const Json team = teamIn(teams, "t1");
  const Json active = team.value("activeProgramId", Json(""));
  for (const Json &program : team.value("mainPrograms", Json::array()))
    if (program.value("id", Json("")) == active) return program;
  return Json::object();
}

QStringList syncIdsOf(const Json &program) {
  QStringList ids;
  for (const Json &cut : program.value("segments", Json::array())) ids << tvn::jsonValueText(cut.value("syncId", Json("")));
  return ids;
}

Json cutIn(const Json &program, const QString &syncId) {
  for (const Json &cut : program.value("segments", Json::array()))
    if (tvn::jsonValueText(cut.value("syncId", Json(""))) == syncId) return cut;
  return nullptr;
}

std::optional<double> tombstoneIn(const Json &program, const QString &syncId) {
  for (const Json &t : program.value("deletedCuts", Json::array()))
    if (tvn::jsonValueText(t.value("syncId", Json(""))) == syncId) return t.value("deletedAt", 0.0);
  return std::nullopt;
}

double number(const Json &value) { return value.is_number() ? value.get<double>() : 0.0; }

struct Stamp {
  double at = 0;
  QString by;
  bool operator<(const Stamp &o) const { return at != o.at ? at < o.at : by < o.by; }
  bool operator==(const Stamp &o) const { return at == o.at && by == o.by; }
};

// What the hosts answered for the test's edits, read back from the editing
// host at once: the times and ids it gave them.
struct Ledger {
  struct Rename {
    QString name;
    double modifiedAt;
  };
  std::map<QString, std::vector<Rename>> renames;   // by cut
  std::map<QString, double> added;                  // cut → its first time
  std::map<QString, double> deleted;                // cut → latest delete time
  std::vector<std::pair<Stamp, QStringList>> orders;
  std::map<QString, std::vector<std::pair<Stamp, int>>> volumes;  // by team
  int raced = 0;  // edits that met a peer's change between choosing and answering
  QStringList counts;

  // A cut the hosts must hold: neither deleted nor deleted before its last change.
  bool alive(const QString &syncId) const {
    const auto del = deleted.find(syncId);
    if (del == deleted.end()) return true;
    double last = added.count(syncId) ? added.at(syncId) : 100.0;
    if (const auto it = renames.find(syncId); it != renames.end())
      for (const Rename &r : it->second) last = std::max(last, r.modifiedAt);
    return last > del->second;
  }
};

class Editor {
 public:
  Editor(quint64 seed, Ledger &ledger) : m_random(seed), m_ledger(ledger) {}

  // One random edit on `host`, read back; empty, or why the host refused.
  QString editOn(int host, int round) {
    const Json before = sharedTeams(stateOf(host));
    const Json program = programOfT1(before);
    QStringList cuts;
    for (const QString &id : syncIdsOf(program))
      if (m_ledger.alive(id)) cuts << id;
    const int count = int(syncIdsOf(program).size());
    const QString team = R"({"action":"%1","teamId":"t1","cid":"coach"%2})";
    const int kind = m_random.bounded(9);
    QByteArray body;
    QString what;
    QString target;
    int value = 0;
    if (kind < 3 && !cuts.isEmpty()) {
      target = cuts[m_random.bounded(int(cuts.size()))];
      what = QString("R%1h%2").arg(round).arg(host);
      body = team.arg("update_segment", QString(R"(,"index":%1,"name":"%2")").arg(syncIdsOf(program).indexOf(target)).arg(what)).toUtf8();
      what = "rename:" + what;
    } else if (kind == 3 && count < 8) {
      body = team.arg("add_segment", "").toUtf8();
      what = "add";
    } else if (kind == 4 && cuts.size() > 2) {
      target = cuts[m_random.bounded(int(cuts.size()))];
      body = team.arg("delete_segment", QString(R"(,"index":%1)").arg(syncIdsOf(program).indexOf(target))).toUtf8();
      what = "delete";
    } else if (kind <= 6 && count >= 2) {
      const int from = m_random.bounded(count);
      int to = m_random.bounded(count - 1);
      if (to >= from) ++to;
      body = team.arg("reorder_segment", QString(R"(,"oldIndex":%1,"newIndex":%2)").arg(from).arg(to)).toUtf8();
      what = "reorder";
    } else {
      target = kTeamIds[m_random.bounded(int(kTeamIds.size()))];
      value = m_random.bounded(101);
      body = QString(R"({"action":"vol_main","teamId":"%1","val":%2,"cid":"coach"})").arg(target).arg(value).toUtf8();
      what = "volume";
    }
    if (!tvn::test::postCommand(addressOf(host), body)) return "the host refused " + QString::fromUtf8(body);
    m_ledger.counts << what.section(':', 0, 0);
    const Json after = sharedTeams(stateOf(host));
    const Json now = programOfT1(after);
    auto raced = [&] {
      ++m_ledger.raced;
      return QString();
    };
    if (what.startsWith("rename:")) {
      const QString name = what.mid(7);
      for (const Json &cut : now.value("segments", Json::array()))
        if (tvn::jsonValueText(cut.value("name", Json(""))) == name) {
          m_ledger.renames[tvn::jsonValueText(cut["syncId"])].push_back({name, number(cut.value("modifiedAt", Json()))});
          return QString();
        }
      return raced();
    }
    if (what == "add") {
      for (const Json &cut : now.value("segments", Json::array())) {
        const QString id = tvn::jsonValueText(cut.value("syncId", Json("")));
        if (cut.value("modifiedBy", Json("")) == hostIdOf(host).toStdString() && !syncIdsOf(program).contains(id) &&
            !m_ledger.added.count(id)) {
          m_ledger.added[id] = number(cut.value("modifiedAt", Json()));
          return QString();
        }
      }
      return raced();
    }
    if (what == "delete") {
      // The cut at the chosen place may have moved meanwhile: what the host
      // deleted shows as its new delete.
      for (const Json &t : now.value("deletedCuts", Json::array())) {
        const QString id = tvn::jsonValueText(t.value("syncId", Json("")));
        const double at = number(t.value("deletedAt", Json()));
        if (tombstoneIn(program, id) != std::optional<double>(at)) m_ledger.deleted[id] = std::max(m_ledger.deleted[id], at);
      }
      if (!tombstoneIn(now, target) || cutIn(now, target).is_object()) return raced();
      return QString();
    }
    if (what == "reorder") {
      if (now.value("orderedBy", Json("")) != hostIdOf(host).toStdString()) return raced();
      m_ledger.orders.push_back({{number(now.value("orderedAt", Json())), hostIdOf(host)}, syncIdsOf(now)});
      return QString();
    }
    const Json edited = teamIn(after, target);
    if (edited.value("volumesChangedBy", Json("")) != hostIdOf(host).toStdString() ||
        edited.value("volMain", Json(-1)) != Json(value))
      return raced();
    m_ledger.volumes[target].push_back({{number(edited.value("volumesChangedAt", Json())), hostIdOf(host)}, value});
    return QString();
  }

 private:
  QRandomGenerator m_random;
  Ledger &m_ledger;
};

// Why the agreed teams do not hold every answered edit, or empty.
QString missingEdits(const Json &teams, const Ledger &ledger) {
  QStringList wrong;
  const Json program = programOfT1(teams);
  const QStringList present = syncIdsOf(program);
  std::set<QString> known;
  for (const auto &[id, _] : ledger.renames) known.insert(id);
  for (const auto &[id, _] : ledger.added) known.insert(id);
  for (const auto &[id, _] : ledger.deleted) known.insert(id);
  for (const QString &id : known) {
    const bool alive = ledger.alive(id);
    if (alive != present.contains(id))
      wrong << QString("cut %1 is %2").arg(id, alive ? "missing" : "back after its delete");
    if (!alive && !tombstoneIn(program, id)) wrong << "the delete of " + id + " was lost";
    const auto it = ledger.renames.find(id);
    if (!alive || it == ledger.renames.end()) continue;
    // The freshest rename holds; two within one millisecond may resolve either way.
    std::vector<Ledger::Rename> renames = it->second;
    std::sort(renames.begin(), renames.end(), [](const auto &a, const auto &b) { return a.modifiedAt > b.modifiedAt; });
    const QString name = tvn::jsonValueText(cutIn(program, id).value("name", Json("")));
    bool fits = false;
    for (const auto &r : renames)
      if (r.modifiedAt >= renames.front().modifiedAt - 0.001) fits = fits || r.name == name;
    if (!fits) wrong << QString("cut %1 is named %2, not %3").arg(id, name, renames.front().name);
  }
  if (!ledger.orders.empty()) {
    const auto latest = std::max_element(ledger.orders.begin(), ledger.orders.end(),
                                         [](const auto &a, const auto &b) { return a.first < b.first; });
    const Stamp held{number(program.value("orderedAt", Json())), tvn::jsonValueText(program.value("orderedBy", Json("")))};
    QStringList expected, shown;
    for (const QString &id : latest->second)
      if (present.contains(id)) expected << id;
    for (const QString &id : present)
      if (latest->second.contains(id)) shown << id;
    if (!(held == latest->first) || expected != shown)
      wrong << QString("the order is %1 by %2, not %3 by %4 (%5)")
                   .arg(shown.join(','), held.by, expected.join(','), latest->first.by)
                   .arg(latest->first.at, 0, 'f', 3);
  }
  for (const auto &[team, changes] : ledger.volumes) {
    const auto latest = std::max_element(changes.begin(), changes.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const int held = teamIn(teams, team).value("volMain", Json(-1)).get<int>();
    if (held != latest->second) wrong << QString("%1's volume is %2, not %3").arg(team).arg(held).arg(latest->second);
  }
  return wrong.join("; ");
}

// POST of `body` to `path` on `host` from the test's own address; the status
// and the body of the answer.
std::pair<int, Json> postJson(const QString &host, const QByteArray &path, const QByteArray &body) {
  QTcpSocket socket;
  socket.connectToHost(host, 8000);
  if (!socket.waitForConnected(2000)) return {0, nullptr};
  socket.write("POST " + path + " HTTP/1.1\r\nHost: " + host.toLatin1() +
               ":8000\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body);
  QByteArray answer;
  while (socket.waitForReadyRead(5000)) answer += socket.readAll();
  const qsizetype at = answer.indexOf("\r\n\r\n");
  return {answer.split(' ').value(1).toInt(),
          at < 0 ? Json(nullptr) : tvn::parseJson(QByteArrayView(answer).sliced(at + 4)).value_or(Json(nullptr))};
}

// The journal lines of `program` with this status.
int journalLines(const Program &program, const QByteArray &status) {
  int lines = 0;
  const QDir folder(program.dataRoot() + "/data/vozad_idod_logs");
  for (const QString &name : folder.entryList({"*.jsonl"}, QDir::Files)) {
    QFile file(folder.filePath(name));
    if (file.open(QIODevice::ReadOnly)) lines += int(file.readAll().count("\"status\":\"" + status + "\""));
  }
  return lines;
}

}  // namespace

class ConvergingPeerProgramsTest : public QObject {
  Q_OBJECT

 private slots:
  void simultaneousEditsConverge() {
    constexpr int kRounds = 60;
    const quint64 seed = qEnvironmentVariableIsSet("TVN_CONVERGE_SEED") ? qEnvironmentVariable("TVN_CONVERGE_SEED").toULongLong()
                                                                       : QRandomGenerator::global()->generate64() % 1000000;
    qInfo().noquote() << "TVN_CONVERGE_SEED=" + QString::number(seed);
    std::vector<double> settling;  // seconds after healing beyond the delivery delay, one per round
    Ledger ledger;
    QString counters;
    QString unavailable;
    const auto outcome = tvn::test::inOwnNetwork<QString>(unavailable, [&]() -> QString {
      tvn::test::LossyPeerNetwork lossy;
      if (QString failure = lossy.start(seed, "tvc", kLibrary); !failure.isEmpty()) return failure;
      auto &hosts = lossy.hosts;
      Editor editor(seed, ledger);
      QRandomGenerator random(seed ^ 0x5eed);
      auto agreed = [&](Json *teams = nullptr) {
        const Json first = sharedTeams(stateOf(0));
        if (first.empty()) return false;
        for (int h = 1; h < 3; ++h)
          if (sharedTeams(stateOf(h)) != first) return false;
        if (teams) *teams = first;
        return true;
      };
      auto differences = [&] {
        QString text;
        for (int h = 0; h < 3; ++h) {
          const Json teams = sharedTeams(stateOf(h));
          text += addressOf(h) + ": " + QString::fromUtf8(tvn::jsonToBytes(programOfT1(teams))) + " volumes";
          for (const QString &id : kTeamIds) text += " " + QString::number(teamIn(teams, id).value("volMain", Json(-1)).get<int>());
          text += " teams";
          for (const Json &t : teams) text += " " + tvn::jsonValueText(t.value("id", Json("")));
          text += "\n";
        }
        return text;
      };

      for (int round = 0; round < kRounds; ++round) {
        lossy.network.tell("on");
        // The three edits at once, in a random order of hosts.
        std::vector<int> order{0, 1, 2};
        std::shuffle(order.begin(), order.end(), std::mt19937(random.generate()));
        for (int host : order)
          if (QString failure = editor.editOn(host, round); !failure.isEmpty()) return failure;
        // Deliveries and passes meet the bad network for a while.
        std::this_thread::sleep_for(std::chrono::milliseconds(random.bounded(3000)));
        lossy.network.tell("off");
        const auto healed = Clock::now();
        if (!tvn::test::spinSlowly([&] { return agreed(); }, 60s, 20ms)) {
          // The whole picture, which a failure message would cut short.
          for (const QString &line : differences().split('\n')) qInfo().noquote() << line;
          return QString("round %1: the hosts disagree 60 s after healing (their cuts are printed above)").arg(round);
        }
        settling.push_back(std::chrono::duration<double>(Clock::now() - healed - kDeliveryDelay).count());
      }

      // Quiet: the delivery delay and two heartbeats, then one set of teams
      // holding every edit.
      std::this_thread::sleep_for(kDeliveryDelay + 2 * kHeartbeat);
      Json teams;
      if (!agreed(&teams)) return "the hosts disagree after the quiet spell:\n" + differences();
      if (QString wrong = missingEdits(teams, ledger); !wrong.isEmpty()) return wrong + "\n" + differences();
      for (const auto &h : hosts) {
        const auto outbox = tvn::test::savedState(*h).value("stageLinkOutbox", Json(nullptr));
        if (!outbox.is_array() || !outbox.empty())
          return "events left in an outbox: " + QString::fromUtf8(tvn::jsonToBytes(outbox)).left(2000);
        const tvn::test::Applied applied = tvn::test::appliedEvents(*h);
        if (!applied.twice.isEmpty()) return "events applied twice: " + applied.twice.join(", ");
      }
      counters = lossy.network.tell("stats");
      return QString();
    });
    if (!outcome) QSKIP(qPrintable(unavailable));
    if (outcome->startsWith("SKIP ")) QSKIP(qPrintable(outcome->mid(5)));
    QVERIFY2(outcome->isEmpty(), qPrintable("TVN_CONVERGE_SEED=" + QString::number(seed) + ": " + *outcome));

    std::map<QString, int> kinds;
    for (const QString &k : ledger.counts) ++kinds[k];
    QStringList made;
    for (const auto &[k, n] : kinds) made << QString("%1 %2").arg(k).arg(n);
    qInfo().noquote() << QString("seed %1: %2 rounds (%3; %4 raced a peer's change), agreed after healing beyond the "
                                 "%5 ms delivery delay: median %6 s, p90 %7 s, max %8 s; switch %9")
                             .arg(seed)
                             .arg(settling.size())
                             .arg(made.join(", "))
                             .arg(ledger.raced)
                             .arg(std::chrono::milliseconds(kDeliveryDelay).count())
                             .arg(percentile(settling, 0.5), 0, 'f', 3)
                             .arg(percentile(settling, 0.9), 0, 'f', 3)
                             .arg(*std::max_element(settling.begin(), settling.end()), 0, 'f', 3)
                             .arg(counters);
  }

  // A device on the LAN that is no peer reads a paired host's id from its
  // state document and posts a season reset under that id: refused with
  // "peer_not_paired", journalled, and no team changes on any host, also
  // after the hosts have compared their teams again.
  void aForgedSenderChangesNothing() {
    QString unavailable;
    const auto outcome = tvn::test::inOwnNetwork<QString>(unavailable, [&]() -> QString {
      tvn::test::LossyPeerNetwork lossy;
      if (QString failure = lossy.start(1, "tvf", kLibrary); !failure.isEmpty()) return failure;
      std::vector<Json> before;
      for (int h = 0; h < 3; ++h) before.push_back(sharedTeams(stateOf(h)));
      const QString claimed = tvn::jsonValueText(stateOf(1).value("stageLinkServerId", Json("")));
      const Json forged{{"sourceServerId", claimed.toStdString()},
                        {"sourceName", "Halle 3"},
                        {"events", Json::array({Json{{"id", "forged-1"},
                                                     {"sourceServerId", claimed.toStdString()},
                                                     {"createdAt", "2026-01-01T10:00:00.000"},
                                                     {"type", "team.season.reset"},
                                                     {"teamId", "t1"},
                                                     {"payload", {{"seasonEpoch", 1760000000.0}, {"seasonLabel", "Falsch"}}}}})}};
      const auto [status, answer] = postJson(addressOf(0), "/api/vozad_idod/events", tvn::jsonToBytes(forged));
      if (status != 403 || answer.value("error", Json("")) != "peer_not_paired")
        return QString("the forged batch was answered %1 %2").arg(status).arg(QString::fromUtf8(tvn::jsonToBytes(answer)));
      if (!tvn::test::spinSlowly([&] { return journalLines(*lossy.hosts[0], "peer_not_paired") == 1; }, 5s))
        return "no journal line for the refused batch";
      // Two heartbeats: every host compared its teams with the others.
      std::this_thread::sleep_for(kDeliveryDelay + 2 * kHeartbeat);
      for (int h = 0; h < 3; ++h)
        if (sharedTeams(stateOf(h)) != before[std::size_t(h)]) return addressOf(h) + " changed its teams";
      return QString();
    });
    if (!outcome) QSKIP(qPrintable(unavailable));
    if (outcome->startsWith("SKIP ")) QSKIP(qPrintable(outcome->mid(5)));
    QVERIFY2(outcome->isEmpty(), qPrintable(*outcome));
  }
};

QObject *makeConvergingPeerProgramsTest() { return new ConvergingPeerProgramsTest; }

#include "tst_converging_peer_programs.moc"
