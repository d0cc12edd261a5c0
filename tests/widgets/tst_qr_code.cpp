// The QR code item: what it draws reads back, with a decoder of its own,
// as exactly the text it was given; without text it draws nothing.

// The decoder gives its text as UTF-8.
#define ZX_USE_UTF8 1

#include "tvn_qr_code.h"
#include "tvn_test_support.h"

#include <QQmlContext>
#include <QQuickWindow>
#include <ZXing/ReadBarcode.h>

namespace {

// The first QR code found in the image, as UTF-8 text; nothing when none.
std::optional<QString> decode(const QImage &image) {
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                              int(grey.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  if (!result.isValid()) return std::nullopt;
  return QString::fromStdString(result.text());
}

}  // namespace

class QrCodeTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  void drawnCodeReadsBackExactly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("side");
    QTest::newRow("server URL in the 116 px square of the card") << "http://192.168.4.7:8000/" << 116;
    QTest::newRow("host name with umlauts and blanks") << "http://10.0.0.12:8000/?host=Halle S\u00fcd 2" << 116;
    QTest::newRow("long payload, 2 px modules") << QString("http://10.0.0.12:8000/") + QString(180, 'x') << 116;
  }
  void drawnCodeReadsBackExactly() {
    QFETCH(QString, text);
    QFETCH(int, side);
    tvn::test::QmlWindow window(side + 16, side + 16);
    window.view().rootContext()->setContextProperty(QStringLiteral("qrText"), text);
    QVERIFY(window.load(QStringLiteral(
        "Rectangle { color: \"white\"; TvnQrCode { objectName: \"qr\"; anchors.fill: parent; anchors.margins: 8; text: qrText } }")));
    window.view().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.view()));
    auto *qr = window.find<TvnQrCode>(QStringLiteral("qr"));
    QVERIFY(qr && qr->moduleCount() >= 21);
    const QImage image = window.view().grabWindow();
    QCOMPARE(decode(image), std::optional<QString>(text));
  }

  // No text: nothing at all is drawn, not a placeholder square.
  void noTextDrawsNothing() {
    tvn::test::QmlWindow window(132, 132);
    QVERIFY(window.load(QStringLiteral(
        "Rectangle { color: \"white\"; TvnQrCode { objectName: \"qr\"; anchors.fill: parent; anchors.margins: 8 } }")));
    window.view().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.view()));
    auto *qr = window.find<TvnQrCode>(QStringLiteral("qr"));
    QCOMPARE(qr->moduleCount(), 0);
    const QImage image = window.view().grabWindow().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) QCOMPARE(image.pixel(x, y), qRgb(255, 255, 255));
    // A text that appears later is drawn, and cleared again.
    qr->setText(QStringLiteral("http://10.0.0.12:8000/"));
    QTRY_COMPARE(decode(window.view().grabWindow()), std::optional<QString>(QStringLiteral("http://10.0.0.12:8000/")));
    qr->setText(QString());
    QTRY_VERIFY(!decode(window.view().grabWindow()));
  }
};

QObject *makeQrCodeTest() { return new QrCodeTest; }
#include "tst_qr_code.moc"
