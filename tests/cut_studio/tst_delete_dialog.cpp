// The cut delete question on the real host page with the program's own
// dialog: its texts and colours, "Löschen" clicked with the mouse deletes the
// cut, "Abbrechen" and Escape keep it. With TVN_RENDER_DIR set, each size is
// also saved as a PNG to look at.

#include "host_page_fixture.h"
#include "host_test_access.h"
#include "tvn_dialog_host.h"
#include "tvn_test_support.h"

#include <QDir>
#include <QQuickWindow>

using tvn::test::host::HostPageFixture;

class DeleteDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void deleteQuestion_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("desktop") << QSize(1280, 800);
    QTest::newRow("phone") << QSize(430, 900);
  }
  void deleteQuestion() {
    QFETCH(QSize, size);
    HostPageFixture f({size.width(), size.height()});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    TvnTestAccess::setTeams(*f.host()->teams(),
                            {TvnTeam::fromJson(tvn::Json::parse(R"({"id":"a","name":"A","track":"a.wav","segments":[)"
                                                                R"({"name":"Intro","start":0,"end":8,"syncId":"s1"},)"
                                                                R"({"name":"Stunts","start":8,"end":20,"syncId":"s2"},)"
                                                                R"({"name":"Tanz","start":20,"syncId":"s3"}]})"))},
                            "a");
    auto *cuts = f.host()->cuts();
    cuts->toggleSegmentReorderMode();
    auto item = [](const char *name) {
      QObject *dialog = TvnDialogHost::instance().topDialog();
      return dialog ? dialog->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
    };
    auto open = [] { return TvnDialogHost::instance().dialogOpen(); };
    auto names = [&f] {
      QStringList out;
      for (const auto &c : f.host()->teams()->currentTeam()->segments) out << c.name;
      return out;
    };

    // Asked, then answered "Abbrechen" with the mouse.
    cuts->requestDeleteCurrentSegment(1);
    QTRY_VERIFY(open());
    QTRY_VERIFY(item("confirm-dialog-confirm") && item("confirm-dialog-confirm")->width() > 0);
    QCOMPARE(item("confirm-dialog-title")->property("text").toString(), QString("Cut löschen?"));
    QCOMPARE(item("confirm-dialog-message")->property("text").toString(),
             QString("Dieser Cut wird aus der aktuellen Liste entfernt."));
    QCOMPARE(item("confirm-dialog-cancel")->property("text").toString(), QString("Abbrechen"));
    QCOMPARE(item("confirm-dialog-confirm")->property("text").toString(), QString("Löschen"));
    QCOMPARE(item("confirm-dialog-background")->property("color").value<QColor>(), QColor("#10131C"));
    QCOMPARE(item("confirm-dialog-confirm")->property("fill").value<QColor>(), QColor("#DD5648"));
    QQuickItem *card = item("confirm-dialog-background");
    const QRectF box = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    QVERIFY(box.left() >= 0 && box.right() <= size.width());
    // The dialog's entrance has ended before the picture.
    QVERIFY(TvnDialogHost::instance().topDialog()->property("opened").isValid());
    QTRY_VERIFY(TvnDialogHost::instance().topDialog()->property("opened").toBool());
    if (const QString dir = qEnvironmentVariable("TVN_RENDER_DIR"); !dir.isEmpty()) {
      QDir().mkpath(dir);
      f.window().view().grabWindow().save(
          QStringLiteral("%1/cut-delete-dialog-%2x%3.png").arg(dir).arg(size.width()).arg(size.height()));
    }
    f.window().click(item("confirm-dialog-cancel"));
    QTRY_VERIFY(!open());
    QTest::qWait(50);  // a delete that must not come has no event to wait for
    QCOMPARE(names(), (QStringList{"Intro", "Stunts", "Tanz"}));

    // Dismissed with Escape: no.
    cuts->requestDeleteCurrentSegment(1);
    QTRY_VERIFY(open());
    QTRY_VERIFY(item("confirm-dialog-confirm") && item("confirm-dialog-confirm")->width() > 0);
    QTest::keyClick(&f.window().view(), Qt::Key_Escape);
    QTRY_VERIFY(!open());
    QTest::qWait(50);  // as above
    QCOMPARE(names(), (QStringList{"Intro", "Stunts", "Tanz"}));

    // "Löschen" clicked: the cut goes.
    cuts->requestDeleteCurrentSegment(1);
    QTRY_VERIFY(open());
    QTRY_VERIFY(item("confirm-dialog-confirm") && item("confirm-dialog-confirm")->width() > 0);
    f.window().click(item("confirm-dialog-confirm"));
    QTRY_COMPARE(names(), (QStringList{"Intro", "Tanz"}));
  }
};

QObject *makeDeleteDialogTest() { return new DeleteDialogTest; }
#include "tst_delete_dialog.moc"
