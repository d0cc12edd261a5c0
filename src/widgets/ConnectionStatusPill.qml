import QtQuick
import Tenvaro

// The connection pill: on a remote its heartbeats, on the host its remotes
// and its server. Stateless; the colours carry the state.
TvnCollapsibleStatusPill {
    id: root
    objectName: "remote-host-status-bar"
    property int count: 0
    property string statusLabel: ""
    property bool online: false
    property bool standalone: false
    property bool compact: false
    property bool collapsibleWhenOnline: false

    readonly property int tone: TvnRemoteHostStatus.tone(online, standalone)
    readonly property color toneColor: tone === TvnRemoteHostStatus.Online ? TvnTheme.lightGreen
                                       : tone === TvnRemoteHostStatus.Standalone ? TvnTheme.pendingAmber
                                       : TvnTheme.alertRed
    readonly property string shownText: TvnRemoteHostStatus.statusBarText(count, statusLabel, online, standalone, compact)

    label: shownText
    tooltip: shownText
    collapsible: collapsibleWhenOnline && online
    foregroundColor: toneColor
    backgroundColor: tone === TvnRemoteHostStatus.Online ? TvnTheme.shade(0.38) : TvnTheme.withAlpha(toneColor, 0.12)
    borderColor: tone === TvnRemoteHostStatus.Online ? TvnTheme.hairline : TvnTheme.withAlpha(toneColor, 0.45)
    icon: Item {
        implicitWidth: 16
        implicitHeight: 16
        HeartbeatDot {
            objectName: "remote-host-status-heartbeat"
            anchors.centerIn: parent
            visible: root.online
            pulseKey: root.count
        }
        StaticStatusDot {
            objectName: "remote-host-status-dot"
            anchors.centerIn: parent
            visible: !root.online
            dotColor: root.toneColor
        }
    }
}
