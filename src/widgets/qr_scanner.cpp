/*
 * Reads QR codes from camera frames and hands back one text. Frames go from the video sink through
 * feedFrame to a worker running decodeFrame, and the first usable text goes to finish. m_decoding
 * lets one frame be read at a time; m_finished closes the state for good after the first result.
 */
#include "qr_scanner.h"

#include "tvn_async.h"
#include "tvn_worker.h"

#include <QCamera>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include <ZXing/ReadBarcode.h>

namespace {

std::function<bool()> &cameraProbe() {
  static std::function<bool()> probe;
  return probe;
}

}  // namespace

TvnQrScannerState::TvnQrScannerState(QObject *parent) : QObject(parent) {}

TvnQrScannerState::~TvnQrScannerState() { stopCamera(); }

void TvnQrScannerState::setCameraProbe(std::function<bool()> probe) { cameraProbe() = std::move(probe); }

void TvnQrScannerState::setText(QString &field, const QString &value) {
  if (field == value) return;
  field = value;
  emit textsChanged();
}

bool TvnQrScannerState::cameraAvailable() const {
  return cameraProbe() ? cameraProbe()() : !QMediaDevices::videoInputs().isEmpty();
}

void TvnQrScannerState::startCamera(QObject *videoOutput) {
  if (m_camera || m_finished || !cameraAvailable()) return;
  m_session = std::make_unique<QMediaCaptureSession>();
  m_camera = new QCamera(QMediaDevices::defaultVideoInput(), this);
  m_session->setCamera(m_camera);
  m_session->setVideoOutput(videoOutput);
  if (QVideoSink *sink = m_session->videoSink())
    connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
      if (!m_decoding && !m_finished) feedFrame(frame.toImage());
    });
  // A camera that fails leaves the typed address usable.
  connect(m_camera, &QCamera::errorOccurred, this, [this] {
    stopCamera();
    emit hasScannerChanged();
  });
  m_camera->start();
  emit hasScannerChanged();
}

// Emits nothing, so callers announce hasScannerChanged themselves. The session lets go of the
// camera before the camera is deleted.
void TvnQrScannerState::stopCamera() {
  if (m_camera) m_camera->stop();
  if (m_session) m_session->setCamera(nullptr);
  delete m_camera;
  m_camera = nullptr;
  m_session.reset();
}

void TvnQrScannerState::finish(const QString &text) {
  const QString trimmed = text.trimmed();
  if (m_finished || trimmed.isEmpty()) return;
  // Set before the signals, so a handler that calls finish again gets no second result.
  m_finished = true;
  if (m_camera) {
    stopCamera();
    emit hasScannerChanged();
  }
  emit finishedChanged();
  emit result(trimmed);
}

QStringList TvnQrScannerState::decodeFrame(const QImage &frame) {
  if (frame.isNull()) return {};
  const QImage grey = frame.convertToFormat(QImage::Format_Grayscale8);
  // The view only points into grey, so grey must outlive it. The stride is passed because QImage
  // pads rows to 4 bytes: a grey picture 101 px wide has 104 bytes per row.
  const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                              int(grey.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  QStringList texts;
  for (const ZXing::Result &code : ZXing::ReadBarcodes(view, hints))
    if (code.isValid()) texts << QString::fromStdWString(code.text());
  return texts;
}

void TvnQrScannerState::feedFrame(const QImage &frame) {
  if (m_finished || m_decoding || frame.isNull()) return;
  m_decoding = true;
  QPointer<TvnQrScannerState> self(this);
  // Takes self and frame as parameters because a coroutine copies those into its own state, while
  // captures would die with this lambda when feedFrame returns.
  auto reading = [](QPointer<TvnQrScannerState> self, QImage frame) -> QCoro::Task<> {
    auto decoding = tvn::runOnWorker([frame] { return decodeFrame(frame); });
    const QStringList texts = co_await decoding;
    if (!self) co_return;
    self->m_decoding = false;
    // The first code whose text is not blank; codes without text are skipped.
    for (const QString &text : texts)
      if (!text.trimmed().isEmpty()) {
        self->finish(text);
        break;
      }
  };
  // An exception from the co_await skips the reset inside the coroutine, and a flag left set would
  // make feedFrame drop every later frame.
  tvn::startDetached(reading(self, frame), QStringLiteral("QR frame"), [self](const QString &) {
    if (self) self->m_decoding = false;
  });
}
