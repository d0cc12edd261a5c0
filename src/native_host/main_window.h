#pragma once
// The host program's window and start-up: it creates the UI engine, registers
// the platform services it has, opens the native audio channel and, on the next
// turn of the event loop, fills its screen's available area and comes to front.

#include <QPointer>
#include <QQuickView>

class MainPlimsaWindow : public QQuickView {
  Q_OBJECT
 public:
  MainPlimsaWindow();

  // Runs the start steps in order; the application library takes over inside.
  void start();

  // Puts `window` on its screen's available geometry (or the primary screen's)
  // and raises it; does nothing for a window that is gone or without any screen.
  static void fillAvailableGeometry(const QPointer<QWindow> &window);
};

// Closing the last window ends the application.
class AppDelegate {
 public:
  static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
  static void install();
};
