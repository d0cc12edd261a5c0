import QtQuick
import Tenvaro

// The tabata or sally overlay with the host's own special player.
SpecialOverlay {
    id: overlay
    property TenvaroDesktopPageState host: null

    TvnHostSpecialView {
        id: view
        host: overlay.host
    }

    mode: view.mode
    isPlaying: view.playing
    volume: view.volume
    tracks: view.tracks
    selectedIndex: view.selectedIndex
    onClose: function() { view.close() }
    onTogglePlayback: function() { view.togglePlayback() }
    onReset: function() { view.reset() }
    onNext: function() { view.next() }
    onVolumeChange: function(value) { view.setVolume(value) }
    onSelect: function(index) { view.select(index) }
}
