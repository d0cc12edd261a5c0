/*
 * Keeps a copy of the host's special-mode playback state for QML and passes the overlay's commands
 * on to the playback engine. Engine signals lead to a full re-read that announces a change only
 * when some value differs. Commands leave the copy alone, so their effect shows once the engine
 * signals it. Without a host, commands do nothing.
 */
#include "host_special_view.h"

#include "tenvaro_desktop_page_state.h"
#include "tvn_async.h"

#include <QFileInfo>

void TvnHostSpecialView::setHost(TenvaroDesktopPageState *host) {
  if (host == m_host) return;
  // Without this, the former host's signals would still trigger refreshes, and setting it again
  // later would connect them twice.
  for (const QMetaObject::Connection &link : std::as_const(m_links)) disconnect(link);
  m_links.clear();
  m_host = host;
  if (host) {
    TvnPlaybackEngine *playback = host->playback();
    m_links << connect(playback, &TvnPlaybackEngine::playbackChanged, this, &TvnHostSpecialView::refresh)
            << connect(playback, &TvnPlaybackEngine::volumesChanged, this, &TvnHostSpecialView::refresh);
  }
  emit hostChanged();
  refresh();
}

// Only the last dot counts: "/a/Warm.up.mp3" gives "Warm.up", a name without a dot stays whole,
// and ".mp3" gives an empty label.
QString TvnHostSpecialView::trackLabel(const QString &path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.left(dot);
}

void TvnHostSpecialView::refresh() {
  QString mode;
  bool playing = false;
  int volume = 0;
  QStringList tracks;
  int selected = 0;
  if (m_host) {
    const TvnPlaybackEngine &playback = *m_host->playback();
    const TvnPlaybackFields &fields = playback.fields();
    mode = fields.activeOverlay.value_or(QString());
    playing = fields.specialPlaying;
    volume = playback.activeHostSpecialVolume();
    // Labels keep the order of the files, so the engine's index fits both lists.
    for (const QString &file : fields.hostSpecialTracks) tracks << trackLabel(file);
    selected = fields.hostSpecialIndex;
  }
  if (mode == m_mode && playing == m_playing && volume == m_volume && tracks == m_tracks && selected == m_selectedIndex)
    return;
  m_mode = mode;
  m_playing = playing;
  m_volume = volume;
  m_tracks = tracks;
  m_selectedIndex = selected;
  emit specialChanged();
}

void TvnHostSpecialView::close() {
  if (m_host) m_host->playback()->closeHostSpecialMode();
}

void TvnHostSpecialView::togglePlayback() {
  if (m_host)
    tvn::startDetached(m_host->playback()->toggleHostSpecialPlayback(), QStringLiteral("toggleHostSpecialPlayback"));
}

void TvnHostSpecialView::reset() {
  if (m_host) m_host->playback()->resetHostSpecial();
}

void TvnHostSpecialView::next() {
  if (m_host) m_host->playback()->nextHostSpecial();
}

void TvnHostSpecialView::setVolume(int value) {
  if (m_host) m_host->playback()->setHostSpecialVolume(value);
}

void TvnHostSpecialView::select(int index) {
  if (m_host) m_host->playback()->selectHostSpecial(index);
}
