/*
 * Builds the host page out of its rooms and ties them together. Construction hands each room the
 * others it needs, then sets the saved document's sections, registers the HTTP routes and wires
 * the signals. initState() starts audio, keyboard and clock afterwards, and dispose() ends the
 * running work. The rooms live as members, so they share the page's lifetime.
 */
#include "tenvaro_desktop_page_state.h"

#include "host_wiring.h"

// C++ builds members in the order the class declares them, not in the order of this list, so a new
// dependency between rooms must fit that declaration order.
TenvaroDesktopPageState::TenvaroDesktopPageState(QObject *parent)
    : QObject(parent),
      m_log(this),
      m_boot(m_log, this),
      m_store(m_log, m_boot, this),
      m_library(m_log, m_boot, this),
      m_playback(m_log, m_boot, m_library, this),
      m_screens(m_log, m_playback, this),
      m_peerSync(m_log, m_store, m_library, m_playback, this),
      m_flows({m_log, m_boot, m_screens, m_store, m_library, m_playback, m_peerSync, m_server, m_cuts, m_seasons}, this),
      m_cuts(m_log, m_library, m_playback, m_flows, this),
      m_server(m_log, m_boot, m_library, m_playback, m_playback, m_store, m_flows, m_peerSync, this),
      m_rooms{m_log, m_boot, m_screens, m_store, m_library, m_playback, m_peerSync, m_server, m_cuts, m_seasons},
      m_keyboard(m_rooms, m_flows, this),
      m_packages(m_log, m_store, m_library, m_screens, *m_flows.packageFlows(), this),
      m_seasons(m_log, m_library, m_screens, this),
      m_controlCenter(m_rooms, m_flows, this),
      m_transfer(m_log, m_server, m_library, m_packages, this) {
  // The local state document, in its key order: each room writes its own keys.
  m_store.setSections([this] { return m_library.teamsText().teamsJson; },
                      {[this](tvn::Json &doc) { m_library.writeState(doc); },
                       [this](tvn::Json &doc) { m_playback.writeVolumesState(doc); },
                       [this](tvn::Json &doc) { m_server.writeHostNameState(doc); },
                       [this](tvn::Json &doc) { m_playback.writeExtraTrackSettingsState(doc); },
                       [this](tvn::Json &doc) { m_peerSync.writeState(doc); }});
  m_peerSync.registerRoutes(m_server.routes());
  m_packages.registerRoutes(m_server.routes(), [this](const TvnHttpRequest &request) { m_server.registerNativeRemote(request); });
  tvnWireHostRooms(m_rooms, m_flows);
  tvnWireControlCenter(m_rooms, m_controlCenter);
}

TenvaroDesktopPageState::~TenvaroDesktopPageState() { dispose(); }

void TenvaroDesktopPageState::initState() {
  // A second call, or one after the page is no longer mounted, does nothing, so players and
  // keyboard are not set up twice.
  if (m_started || !mounted()) return;
  m_started = true;
  m_playback.wireAudioPlayers();
  m_playback.configureAudioPlayers();
  m_keyboard.install();
  m_boot.startClock();
}

// The destructor calls this too, so after an explicit call it runs a second time and each step
// must bear the repeat.
void TenvaroDesktopPageState::dispose() {
  m_packages.end();  // a running export or import stops at its next step
  m_seasons.end();
  m_controlCenter.end();
  m_transfer.end();
  m_flows.dispose(m_keyboard, m_disposeObserver);
}
