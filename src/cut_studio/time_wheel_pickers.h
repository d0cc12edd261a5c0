#pragma once
// The time wheel pickers and the audio-sync dialog, opened through the dialog
// host and awaited. The pickers only answer texts "m:ss"; the caller hands them
// on as typed input. QML views open them through a launcher object of their
// own, so an answer that arrives after the view has gone is dropped with it.

#include "cut_controls.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

// One time: "m:ss", "" ("Ohne Ende", offered only for an end) or none when
// the sheet is dismissed.
QCoro::Task<std::optional<QString>> showTvnTimeWheelPicker(bool editsEnd, QString currentText);

// Start and end of one cut together, inside the track and in order; none when
// cancelled or dismissed. `title` is the cut's name.
QCoro::Task<std::optional<TvnTimeRangeResult>> showTvnTimeRangeWheelPicker(
    QString title, QString startText, QString endText, std::optional<std::chrono::microseconds> trackDuration);

// Opens a picker for a view and reports the answer while the view exists.
class TvnTimeWheelPickerLauncher : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

 public:
  explicit TvnTimeWheelPickerLauncher(QObject *parent = nullptr) : QObject(parent) {}
  bool busy() const { return m_busy; }

  Q_INVOKABLE void openSingle(bool editsEnd, const QString &currentText);
  // A duration below 0: the track's length is not known.
  Q_INVOKABLE void openRange(const QString &title, const QString &startText, const QString &endText,
                             double durationSeconds);

 signals:
  void picked(const QString &text);
  void rangePicked(const QString &start, const QString &end);
  void dismissed();
  void busyChanged();

 private:
  QCoro::Task<> runSingle(bool editsEnd, QString currentText);
  QCoro::Task<> runRange(QString title, QString startText, QString endText,
                         std::optional<std::chrono::microseconds> duration);
  void setBusy(bool busy);
  bool m_busy = false;
};

// Opens the audio-sync dialog for the tool rail. Every change in the dialog is
// reported at once through `delayChanged`; there is no cancel.
class TvnAudioSyncLauncher : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

 public:
  explicit TvnAudioSyncLauncher(QObject *parent = nullptr) : QObject(parent) {}
  bool busy() const { return m_busy; }

  Q_INVOKABLE void open(int analyzerDelayMs);
  // The dialog's one update step: clamped to 0..2000 and reported.
  Q_INVOKABLE int report(int ms);

 signals:
  void delayChanged(int ms);
  void closed();
  void busyChanged();

 private:
  QCoro::Task<> run(int analyzerDelayMs);
  bool m_busy = false;
};
