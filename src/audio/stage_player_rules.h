#pragma once
// The numbers the Stage Player screen is drawn from: the play button's size,
// the timeline's warning, text sizes by the number of characters a reader
// sees, the extra tracks section, the menu's form and the steppers' values.
// The screen's QML reads them through `TvnStagePlayerRules`.

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

namespace tvn::stage {

struct PlayButtonMetrics {
  double side = 0;      // S: the space the button may take
  double labelSize = 0; // L
  double gap = 0;       // G
  double diameter = 0;  // D
};
// Unbounded (infinite or negative) width or height counts as the shortest side.
PlayButtonMetrics playButtonMetrics(double shortestSide, double availableWidth, double availableHeight);

struct TimelineState {
  double progress = 0;       // 0..1
  qint64 remainingMs = 0;    // whole milliseconds, never below 0
  bool warning = false;
  double strength = 0;       // 0 ten seconds before the end, towards 1 at the end
};
TimelineState timeline(qint64 positionUs, qint64 durationUs);
// The warning's brightness at a phase 0..1 of the 650 ms pulse.
double warningLevel(double strength, double phase);

// User-perceived characters, not UTF-16 units.
int graphemeCount(const QString &text);
int teamSelectFontSize(const QString &text, int maxLines);
int teamCardFontSize(const QString &text, bool compact);

// Extra tracks section forms: "wide" (portrait), "compact" (landscape),
// "short" (landscape below 520 high).
double extraSectionHeight(int trackCount, const QString &form);

int stepperNormalize(int value, int min, int max, int step);

struct MenuForm {
  bool compact = false;
  double heightFactor = 0.94;
};
MenuForm menuForm(double width, double height);
int teamSheetColumns(bool landscape, double width);

}  // namespace tvn::stage

class TvnStagePlayerRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit TvnStagePlayerRules(QObject *parent = nullptr) : QObject(parent) {}

  // {side, labelSize, gap, diameter}
  Q_INVOKABLE QVariantMap playButtonMetrics(double shortestSide, double availableWidth, double availableHeight) const;
  // {progress, warning, strength, elapsedText, remainingText}; times in microseconds.
  Q_INVOKABLE QVariantMap timeline(double positionUs, double durationUs) const;
  Q_INVOKABLE double warningLevel(double strength, double phase) const { return tvn::stage::warningLevel(strength, phase); }
  Q_INVOKABLE int teamSelectFontSize(const QString &text, int maxLines) const {
    return tvn::stage::teamSelectFontSize(text, maxLines);
  }
  Q_INVOKABLE int teamCardFontSize(const QString &text, bool compact) const {
    return tvn::stage::teamCardFontSize(text, compact);
  }
  Q_INVOKABLE double extraSectionHeight(int trackCount, const QString &form) const {
    return tvn::stage::extraSectionHeight(trackCount, form);
  }
  Q_INVOKABLE int stepperNormalize(int value, int min, int max, int step) const {
    return tvn::stage::stepperNormalize(value, min, max, step);
  }
  // {compact, heightFactor}
  Q_INVOKABLE QVariantMap menuForm(double width, double height) const;
  Q_INVOKABLE int teamSheetColumns(bool landscape, double width) const {
    return tvn::stage::teamSheetColumns(landscape, width);
  }
  Q_INVOKABLE QString formatTime(double microseconds) const;
};
