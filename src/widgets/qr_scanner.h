#pragma once
// What the QR scanner page shows and hands back: its six texts, whether a
// camera is there, and the one text it returns (scanned or typed).
//
// Frames reach the decoder through `feedFrame`: the camera's sink sends its
// frames there, and a test sends a still image. Each frame is read with
// ZXing-cpp on a worker; while one is being read, newer frames are dropped.

#include <QImage>
#include <QMediaCaptureSession>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <functional>
#include <memory>

class QCamera;

class TvnQrScannerState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY textsChanged)
  Q_PROPERTY(QString scanHint READ scanHint WRITE setScanHint NOTIFY textsChanged)
  Q_PROPERTY(QString manualLabel READ manualLabel WRITE setManualLabel NOTIFY textsChanged)
  Q_PROPERTY(QString manualHint READ manualHint WRITE setManualHint NOTIFY textsChanged)
  Q_PROPERTY(QString submitLabel READ submitLabel WRITE setSubmitLabel NOTIFY textsChanged)
  Q_PROPERTY(QString submitIcon READ submitIcon WRITE setSubmitIcon NOTIFY textsChanged)
  // A camera scanner runs; without one the page shows its manual panel.
  Q_PROPERTY(bool hasScanner READ hasScanner NOTIFY hasScannerChanged)
  Q_PROPERTY(bool finished READ finished NOTIFY finishedChanged)

 public:
  // The remote's own values (connect view and server selection).
  explicit TvnQrScannerState(QObject *parent = nullptr);
  ~TvnQrScannerState() override;

  QString title() const { return m_title; }
  QString scanHint() const { return m_scanHint; }
  QString manualLabel() const { return m_manualLabel; }
  QString manualHint() const { return m_manualHint; }
  QString submitLabel() const { return m_submitLabel; }
  QString submitIcon() const { return m_submitIcon; }
  void setTitle(const QString &v) { setText(m_title, v); }
  void setScanHint(const QString &v) { setText(m_scanHint, v); }
  void setManualLabel(const QString &v) { setText(m_manualLabel, v); }
  void setManualHint(const QString &v) { setText(m_manualHint, v); }
  void setSubmitLabel(const QString &v) { setText(m_submitLabel, v); }
  void setSubmitIcon(const QString &v) { setText(m_submitIcon, v); }

  bool hasScanner() const { return m_camera != nullptr; }
  bool finished() const { return m_finished; }

  // Whether the machine has a camera to open (the probe decides).
  Q_INVOKABLE bool cameraAvailable() const;
  // Starts the camera when there is one and shows it in `videoOutput`.
  Q_INVOKABLE void startCamera(QObject *videoOutput);
  // Hands back the trimmed text once; blank texts and later calls do nothing.
  Q_INVOKABLE void finish(const QString &text);
  // One camera picture: the first code with a non-blank text ends the page.
  Q_INVOKABLE void feedFrame(const QImage &frame);
  // The texts of the codes in `frame`, in the order read (blocking).
  static QStringList decodeFrame(const QImage &frame);

  // Whether a camera can be opened; the default asks Qt Multimedia.
  static void setCameraProbe(std::function<bool()> probe);

 signals:
  void textsChanged();
  void hasScannerChanged();
  void finishedChanged();
  // The page's result.
  void result(const QString &text);

 private:
  void setText(QString &field, const QString &value);
  void stopCamera();

  QString m_title = QStringLiteral("Server verbinden");
  QString m_scanHint = QStringLiteral("QR-Code vom Tenvaro-Server scannen.");
  QString m_manualLabel = QStringLiteral("Adresse manuell einfügen");
  QString m_manualHint = QStringLiteral("192.168.178.101:8000");
  QString m_submitLabel = QStringLiteral("Verbinden");
  QString m_submitIcon = QStringLiteral("link");
  bool m_finished = false;
  bool m_decoding = false;
  QCamera *m_camera = nullptr;
  std::unique_ptr<QMediaCaptureSession> m_session;
};
