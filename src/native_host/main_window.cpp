#include "main_window.h"

#include "native_audio_analysis.h"
#include "native_audio_channel.h"
#include "tvn_audio_player.h"
#include "tvn_app_main.h"
#include "tvn_async.h"
#include "competition_team_sheet_service.h"
#include "team_dialog_service.h"
#include "season_dialogs.h"
#include "tvn_qml_services.h"
#include "tvn_theme_tokens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

MainPlimsaWindow::MainPlimsaWindow() {
  setTitle(QStringLiteral("Tenvaro"));
  setColor(QColor::fromRgba(tvn::theme::pageBase));
  // A sensible size before the deferred placement fills the screen.
  resize(1280, 800);
  setMinimumSize(QSize(320, 320));
}

void MainPlimsaWindow::start() {
  // The platform services the program brings: pickers, confirmations and team
  // dialogs open as dialogs over this window.
  tvn::widgets::installDialogServices(this, engine());
  tvn::library::installTeamDialogs();
  tvn::audio::installCompetitionTeamSheet();
  tvn::library::installSeasonDialogs();
  tvn::host::installNativeAudioChannel();
  tvn::audio::playerTimelineProbe() = tvn::host::playerTimeline;
  tvn::startDetached(tvn::appMain(*this), QStringLiteral("application start"));
  show();
  QPointer<QWindow> self(this);
  QTimer::singleShot(0, [self] { fillAvailableGeometry(self); });
}

void MainPlimsaWindow::fillAvailableGeometry(const QPointer<QWindow> &window) {
  if (!window) return;
  QScreen *screen = window->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // The frame, not just the content, fills the available area.
  window->show();
  window->setGeometry(screen->availableGeometry().marginsRemoved(window->frameMargins()));
  window->raise();
  window->requestActivate();
}

void AppDelegate::install() {
  QGuiApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
}
