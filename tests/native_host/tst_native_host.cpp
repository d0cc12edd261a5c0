// The host program: its window placement and the method channels it answers.

#include "main_window.h"
#include "native_audio_channel.h"
#include "tvn_method_channel.h"
#include "tvn_test_support.h"

#include <QScreen>
#include <QThread>
#include <QtConcurrent>

class NativeHostTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  void nativeAudioAnswersNotImplemented_data() {
    QTest::addColumn<QString>("method");
    QTest::newRow("getWaveform") << "getWaveform";
    QTest::newRow("unknown") << "getSomethingElse";
  }
  void nativeAudioAnswersNotImplemented() {
    QFETCH(QString, method);
    tvn::host::installNativeAudioChannel();
    bool missing = false;
    try {
      tvn::test::waitFor(TvnMethodChannels::instance().invokeMethod("tvn/native_audio", method, QVariantMap{}));
    } catch (const TvnMissingPluginException &) {
      missing = true;
    }
    QVERIFY(missing);
  }

  void channelAnswersArriveOnTheUiThread() {
    auto &channels = TvnMethodChannels::instance();
    channels.setHandler("test/worker", [](const TvnMethodCall &call, const TvnMethodResult &result) {
      (void)QtConcurrent::run([call, result] {
        QThread::msleep(20);
        if (call.method == QLatin1String("fail"))
          result.error("bad_file", "kaputt", 7);
        else
          result.success(call.arguments.toInt() * 2);
        result.success(-1);  // a second answer is ignored
      });
    });
    const QVariant doubled = tvn::test::waitFor(channels.invokeMethod("test/worker", "double", 21));
    QCOMPARE(doubled.toInt(), 42);
    try {
      tvn::test::waitFor(channels.invokeMethod("test/worker", "fail"));
      QFAIL("an error answer must raise");
    } catch (const TvnPlatformException &e) {
      QCOMPARE(e.code, QStringLiteral("bad_file"));
      QCOMPARE(e.message, QStringLiteral("kaputt"));
      QCOMPARE(e.details.toInt(), 7);
    }
    channels.setHandler("test/worker", {});
    QVERIFY(!channels.hasHandler("test/worker"));
    QVERIFY_THROWS_EXCEPTION(TvnMissingPluginException,
                             tvn::test::waitFor(channels.invokeMethod("test/worker", "double", 1)));
  }

  void windowFillsTheAvailableGeometry() {
    QWindow window;
    window.resize(300, 200);
    MainPlimsaWindow::fillAvailableGeometry(&window);
    QCOMPARE(window.frameGeometry(), window.screen()->availableGeometry());
    QVERIFY(window.isVisible());
  }

  void placementOfAGoneWindowDoesNothing() {
    QPointer<QWindow> gone;
    {
      QWindow window;
      gone = &window;
    }
    MainPlimsaWindow::fillAvailableGeometry(gone);  // must not crash
    QVERIFY(gone.isNull());
  }

  void lastWindowClosedQuits() {
    AppDelegate::install();
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
  }
};

TVN_TEST_MAIN(new NativeHostTest)
#include "tst_native_host.moc"
