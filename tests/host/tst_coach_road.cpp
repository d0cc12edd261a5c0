// The coach's road through the real host page, driven only with the mouse and
// the keyboard and checked only on screen texts and files: from an empty
// library to a created team whose song lies in the library, a cut of it
// played by the real player, and P pausing it.

#include "host_page_fixture.h"
#include "local_state_store.h"
#include "tvn_dialog_host.h"
#include "tvn_paths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using tvn::test::host::HostPageFixture;

namespace {

QQuickItem *findShown(QQuickItem *root, const QString &name) {
  if (!root) return nullptr;
  if (root->objectName() == name && root->isVisible()) return root;
  for (QQuickItem *child : root->childItems())
    if (QQuickItem *found = findShown(child, name)) return found;
  return nullptr;
}

QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class CoachRoadTest : public QObject {
  Q_OBJECT

  HostPageFixture *m_f = nullptr;
  QQuickItem *shown(const QString &name) { return findShown(m_f->window().view().contentItem(), name); }
  void click(const QString &name) {
    QQuickItem *item = nullptr;
    QTRY_VERIFY2((item = shown(name)) != nullptr && item->isEnabled(), qPrintable(name + " is not ready"));
    m_f->window().click(item);
  }
  void type(const QString &field, const QString &text) {
    click(field);
    QTRY_VERIFY(shown(field)->hasActiveFocus());
    for (const QChar c : text) QTest::keyClick(&m_f->window().view(), c.toLatin1());
  }

  // The create dialog, filled by typing; the fixture's picker gives the song.
  void createTeam() {
    QTRY_VERIFY(TvnDialogHost::instance().dialogOpen() && shown("team-create-name"));
    // The dim create button is explained by a line naming what is missing.
    QCOMPARE(shown("team-create-missing")->property("text").toString(),
             QStringLiteral("Zum Anlegen fehlt noch: Verein, Teamname, Kategorie, Lied"));
    type("team-create-club", "TSV Nord");
    type("team-create-name", "Sparkles");
    click("team-create-pick-track");
    QTRY_COMPARE(shown("team-create-missing")->property("text").toString(),
                 QStringLiteral("Zum Anlegen fehlt noch: Kategorie"));
    QVERIFY(!shown("team-create-save")->isEnabled());
    type("team-create-category", "Junior (J2)");
    QTRY_VERIFY(!shown("team-create-missing"));
    click("team-create-save");
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());
  }

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  void fromAnEmptyLibraryToAPausedCut() {
    HostPageFixture f({1440, 900});
    m_f = &f;
    const QString song = HostPageFixture::writeTone(QDir::tempPath() + "/tvn-road-" +
                                                        QString::number(QCoreApplication::applicationPid()) + ".wav",
                                                    20);
    f.pickers->file = song;
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());

    // The empty library offers to create a team.
    QCOMPARE(shown("empty-library-title")->property("text").toString(), QStringLiteral("Noch keine Teams angelegt"));
    QCOMPARE(shown("empty-library-create")->findChild<QQuickItem *>("empty-team-action-label")->property("text").toString(),
             QStringLiteral("Team erstellen"));
    click("empty-library-create");

    createTeam();

    // The song lies byte-identical in the team's folder and the document lists the team.
    const QString folder = tvn::paths::localLibraryRoot() + "/teams/Sparkles/main";
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(folder).entryList(QDir::Files).isEmpty(), 10000);
    const QStringList files = QDir(folder).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QCOMPARE(readAll(folder + "/" + files.first()), readAll(song));
    const QString document = tvn::paths::localConfigFile();
    QTRY_VERIFY_WITH_TIMEOUT(readAll(document).contains("Sparkles"), 10000);
    const QJsonArray teams = QJsonDocument::fromJson(readAll(document)).object().value("teams").toArray();
    QCOMPARE(teams.size(), 1);
    QCOMPARE(teams.first().toObject().value("name").toString(), QStringLiteral("Sparkles"));
    QCOMPARE(teams.first().toObject().value("club").toString(), QStringLiteral("TSV Nord"));
    QCOMPARE(teams.first().toObject().value("category").toString(), QStringLiteral("Junior (J2)"));
    QVERIFY(teams.first().toObject().value("track").toString().startsWith("teams/Sparkles/main/"));
    // The first-run view gives way to the team, current in the list.
    QTRY_VERIFY(!shown("library-panel-empty"));
    QTRY_VERIFY(shown("team-row-" + teams.first().toObject().value("id").toString()));

    // A cut added to the new team's one, then played: the real player plays.
    QTRY_VERIFY(shown("cut-card-0"));
    QVERIFY(!shown("cut-card-1"));
    click("new-segment");
    QTRY_VERIFY(shown("cut-card-1"));
    QQuickItem *play = shown("cut-card-1")->findChild<QQuickItem *>("segment-play");
    QVERIFY(play && play->isVisible());
    m_f->window().click(play);
    const auto seconds = [this] {
      const QStringList parts = shown("main-deck-position")->property("text").toString().split(':');
      return parts.size() == 2 ? parts[0].toInt() * 60 + parts[1].toInt() : -1;
    };
    QCOMPARE(seconds(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(seconds() >= 1, 15000);
    // The deck says the song plays, not that it is ready.
    QCOMPARE(shown("main-deck-second-line")->property("text").toString(), QStringLiteral("Läuft · 0:20"));

    // P pauses: the position stands still.
    QTest::keyClick(&f.window().view(), Qt::Key_P);
    QTRY_VERIFY(!f.host()->playback()->mainPlaying());
    const QString stopped = shown("main-deck-position")->property("text").toString();
    // The text shows whole seconds: a running position would change it within this.
    QTest::qWait(1500);
    QCOMPARE(shown("main-deck-position")->property("text").toString(), stopped);
    QCOMPARE(shown("main-deck-second-line")->property("text").toString(), QStringLiteral("Bereit · 0:20"));
    QFile::remove(song);
    m_f = nullptr;
  }

  // A new team's song is ready in the cut studio without the main deck: its
  // length, its waveform and the timeline's PLAY, which plays it.
  void aNewTeamsStudioPlaysAtOnce() {
    HostPageFixture f({1440, 900});
    m_f = &f;
    const QString song = HostPageFixture::writeTone(QDir::tempPath() + "/tvn-road-studio-" +
                                                        QString::number(QCoreApplication::applicationPid()) + ".wav",
                                                    20);
    f.pickers->file = song;
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    click("empty-library-create");
    createTeam();
    QTRY_VERIFY(shown("cut-card-0"));
    const auto titleX = [this] {
      QQuickItem *card = shown("cut-card-0");
      QQuickItem *title = card ? findShown(card, "cut-name-field") : nullptr;
      if (!title && card) title = findShown(card, "cut-name-text");
      return title ? title->mapToScene(QPointF(0, 0)).x() - card->mapToScene(QPointF(0, 0)).x() : -1.0;
    };
    const double titleBefore = titleX();
    QVERIFY(titleBefore >= 0);

    click("cut-mark-mode");
    QTRY_VERIFY(shown("cut-studio-timeline"));
    QQuickItem *play = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((play = shown("cut-studio-play-pause")) && play->isEnabled(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(shown("cut-studio-remaining")->property("text").toString(), QStringLiteral("-0:20"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!shown("cut-studio-waveform-loading"), 10000);
    QVERIFY(!f.host()->playback()->mainPlaying());
    m_f->window().click(play);
    QTRY_VERIFY_WITH_TIMEOUT(f.host()->playback()->mainPlaying(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(f.host()->playback()->mainPositionSeconds() >= 1.0, 15000);
    m_f->window().click(shown("cut-studio-play-pause"));
    QTRY_VERIFY(!f.host()->playback()->mainPlaying());

    // Back from the studio, the cut titles stand where they stood: no blank
    // indent is left where the studio showed the cut numbers.
    click("cut-mark-mode");
    QTRY_VERIFY(!shown("cut-studio-timeline"));
    QTRY_COMPARE(titleX(), titleBefore);
    QFile::remove(song);
    m_f = nullptr;
  }
};

QObject *makeCoachRoadTest() { return new CoachRoadTest; }
#include "tst_coach_road.moc"
