import QtQuick
import Tenvaro

// The full-screen page background behind its content.
Item {
    id: root
    default property alias content: body.data

    TvnBackdropPainter {
        objectName: "backdrop-image"
        anchors.fill: parent
        baseColor: TvnTheme.pageBase
        topShade: TvnTheme.shade(0.0)
        bottomShade: TvnTheme.shade(0.45)
        logo: "qrc:/tenvaro_runtime/static/media/logo.jpg"
        logoOpacity: 0.055
    }
    Item {
        id: body
        anchors.fill: parent
    }
}
