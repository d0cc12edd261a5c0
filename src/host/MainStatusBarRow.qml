import QtQuick
import Tenvaro

// The host's status row: the connection pill and the account pill, as narrow
// as they are. Outside names arrive as plain text.
Row {
    id: root
    objectName: "host-status-row"
    property string address: ""  // not shown
    property int remoteCount: 0
    property string statusText: ""
    property bool serverRunning: false
    property bool standalone: false
    property bool compact: false

    spacing: 8

    ConnectionStatusPill {
        id: connection
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, root.compact ? 190 : 460)
        count: root.remoteCount
        statusLabel: root.statusText
        online: root.serverRunning
        standalone: root.standalone
        compact: root.compact
        collapsibleWhenOnline: true
    }
    // The account pill's place (at most 280 wide, 150 when compact).
    Item {
        objectName: "host-slot-account-pill"
        anchors.verticalCenter: parent.verticalCenter
        visible: children.length > 0
        width: Math.min(childrenRect.width, root.compact ? 150 : 280)
        height: childrenRect.height
        TvnAccountStatusPill {
            width: Math.min(implicitWidth, root.compact ? 150 : 280)
            showAsCard: false
            compact: root.compact
            collapsible: true
        }
    }
}
