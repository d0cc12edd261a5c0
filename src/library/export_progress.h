#pragma once
// The one progress notice of long exports (team packages, season archives),
// shown above the page and its dialogs by the host's screens.

#include <QString>

class TvnExportProgressSink {
 public:
  virtual ~TvnExportProgressSink() = default;
  virtual void showExportProgress(const QString &text, double fraction) = 0;
  virtual void clearExportProgress() = 0;
};
