#pragma once
// The host page's view model: reads the host's flags from its rooms and the
// window's size from the page, and gives the page its layout.

#include "host_page_layout.h"
#include "tenvaro_desktop_page_state.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class TvnHostPageView : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TenvaroDesktopPageState *host READ host WRITE setHost NOTIFY hostChanged)
  Q_PROPERTY(double viewWidth READ viewWidth WRITE setViewWidth NOTIFY viewportChanged)
  Q_PROPERTY(double viewHeight READ viewHeight WRITE setViewHeight NOTIFY viewportChanged)
  // Safe-area insets of the window (none on a desktop).
  Q_PROPERTY(double safeLeft READ safeLeft WRITE setSafeLeft NOTIFY viewportChanged)
  Q_PROPERTY(double safeTop READ safeTop WRITE setSafeTop NOTIFY viewportChanged)
  Q_PROPERTY(double safeRight READ safeRight WRITE setSafeRight NOTIFY viewportChanged)
  Q_PROPERTY(double safeBottom READ safeBottom WRITE setSafeBottom NOTIFY viewportChanged)
  // True from a switch of the cut studio until the window changes size or the
  // content changes: the page animates the cut studio's columns and panels,
  // never a resize or a rotation. Announced before the layout itself.
  Q_PROPERTY(bool animateCutStudio READ animateCutStudio NOTIFY animateCutStudioChanged)
  Q_PROPERTY(TvnHostPageLayout layout READ layout NOTIFY layoutChanged)

 public:
  explicit TvnHostPageView(QObject *parent = nullptr);

  TenvaroDesktopPageState *host() const { return m_host; }
  void setHost(TenvaroDesktopPageState *host);
  double viewWidth() const { return m_size.width(); }
  void setViewWidth(double width);
  double viewHeight() const { return m_size.height(); }
  void setViewHeight(double height);
  double safeLeft() const { return m_safe.left(); }
  void setSafeLeft(double inset);
  double safeTop() const { return m_safe.top(); }
  void setSafeTop(double inset);
  double safeRight() const { return m_safe.right(); }
  void setSafeRight(double inset);
  double safeBottom() const { return m_safe.bottom(); }
  void setSafeBottom(double inset);
  bool animateCutStudio() const { return m_animateCutStudio; }
  const TvnHostPageLayout &layout() const { return m_layout; }

  // What the rooms say now.
  TvnHostPageFlags flags() const;

 signals:
  void hostChanged();
  void viewportChanged();
  void animateCutStudioChanged();
  void layoutChanged();

 private:
  void setViewport(QSizeF size, QMarginsF safe);
  void update(bool viewportMoved = false);

  QPointer<TenvaroDesktopPageState> m_host;
  QList<QMetaObject::Connection> m_connections;
  QSizeF m_size;
  QMarginsF m_safe;
  bool m_animateCutStudio = false;
  TvnHostPageLayout m_layout;
};
