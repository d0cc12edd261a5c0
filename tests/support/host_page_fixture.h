#pragma once
// The real host page in an offscreen window of a given size, as the program
// shows it: fresh XDG folders and preferences, the intro off unless asked
// for, the server on loopback at a free port, the real GStreamer players, the
// program's own dialogs, and only the pickers answered by the test (from
// `pickers`). Audio the test needs it makes itself (`writeTone`).

#include "host_test_support.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_test_support.h"

#include <QQuickItem>
#include <QTemporaryDir>
#include <memory>

namespace tvn::test::host {

class HostPageFixture {
 public:
  struct Options {
    int width = 1280;
    int height = 800;
    bool intro = false;
  };
  explicit HostPageFixture(Options options);
  ~HostPageFixture();

  // Shows the page; false (and a test failure) when it cannot be made.
  bool load();
  // Waits until the boot completed and its overlay is gone.
  bool waitForBoot();

  QmlWindow &window() { return *m_window; }
  QQuickItem *page() const { return m_window->root(); }
  TenvaroDesktopPageState *host() const { return m_host; }
  template <typename T = QQuickItem>
  T *find(const QString &objectName) const {
    return m_window->find<T>(objectName);
  }
  // The item's rectangle in window coordinates.
  QRectF rectOf(const QString &objectName) const;
  // Whether the named item is on screen (it and all its parents visible).
  bool shown(const QString &objectName) const;
  // Every visible item whose objectName starts with `prefix`, sorted.
  QStringList shownNames(const QString &prefix) const;
  // A left click with the mouse at the item's centre.
  void click(const QString &objectName);
  void resize(int width, int height);

  // Writes a 16-bit mono WAV sine of `seconds` to `path`; returns the path.
  static QString writeTone(const QString &path, double seconds);

  std::shared_ptr<FakePickers> pickers = std::make_shared<FakePickers>();

 private:
  Options m_options;
  std::unique_ptr<QTemporaryDir> m_root;
  std::unique_ptr<QmlWindow> m_window;
  TenvaroDesktopPageState *m_host = nullptr;
};

}  // namespace tvn::test::host
