// The program in remote mode against the program as host, both real
// processes in one network namespace of their own: the remote connects to
// its stored host by itself, under its stored name and a made id.

#include "program_process.h"
#include "tvn_json.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

using namespace std::chrono_literals;
using tvn::test::inOwnNetwork;
using tvn::test::Program;

namespace {

// Asks port-less loopback, which inside the test's own network reaches the host started there;
// empty as long as no usable answer comes.
std::optional<tvn::Json> getJson(const QByteArray &path) { return tvn::test::getProgramJson("127.0.0.1", path); }

// Tries the condition about every 100 ms and once more after the deadline, so a success during the
// last sleep still counts and a zero wait still checks once. A slow condition can overrun
// `within`.
bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds within) {
  const auto end = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return condition();
}

}  // namespace

class RemoteProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void remoteProgramListedAtTheHost() {
    QString unavailable;
    // The body reports through its text: empty means passed, anything else is the failure shown by
    // the QVERIFY2 below.
    const auto outcome = inOwnNetwork<QString>(unavailable, []() -> QString {
      Program host(QStringLiteral("Halle"));
      if (!host.start() || !waitFor([] { return bool(getJson("/api/state")); }, 60s))
        return "the host does not answer: " + QString::fromUtf8(host.log().right(2000));
      // Started only once the host answers; the stored mode, address and name stand in for any
      // input by a user.
      Program remote(QStringLiteral("Tablet"), std::nullopt,
                     {{"tvn_app_mode", "remote"},
                      {"tvn_remote_last_server_url", "http://127.0.0.1:8000"},
                      {"tvn_remote_name", "Anna"}});
      if (!remote.start()) return QStringLiteral("the remote did not start");
      tvn::Json listed;
      const bool online = waitFor(
          [&] {
            const auto remotes = getJson("/api/remotes");
            // No answer counts as not listed yet, so the wait goes on.
            if (!remotes) return false;
            for (const auto &row : remotes->value("remotes", tvn::Json::array())) {
              // Compared as Json values, so a missing key or one of another type just fails to
              // match instead of throwing.
              if (row.value("name", tvn::Json("")) == tvn::Json("Anna") && row.value("online", tvn::Json(false)) == tvn::Json(true)) {
                listed = row;
                return true;
              }
            }
            return false;
          },
          60s);
      if (!online)
        return "the host does not list the remote: " + QString::fromUtf8(tvn::jsonToBytes(getJson("/api/remotes").value_or(tvn::Json()))) +
               "\nremote log: " + QString::fromUtf8(remote.log().right(2000));
      const QString id = QString::fromStdString(listed.value("id", std::string()));
      // Exactly eight digits or lower-case letters must follow: "linux-0a9z3k7q" passes,
      // "linux-test" fails, as does the empty text of a missing id.
      if (!QRegularExpression("^linux-[0-9a-z]{8}$").match(id).hasMatch()) return "id " + id;
      return QString();
    });
    // Without an outcome the network could not be set up; skipping here also keeps the next line
    // from dereferencing nothing.
    if (!outcome) QSKIP(qPrintable(unavailable));
    QVERIFY2(outcome->isEmpty(), qPrintable(*outcome));
  }
};

QObject *makeRemoteProgramTest() { return new RemoteProgramTest; }

#include "tst_remote_program.moc"
