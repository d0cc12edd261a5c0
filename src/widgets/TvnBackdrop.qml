import QtQuick
import QtQuick.Shapes
import Tenvaro

// The full-screen page background behind its content.
Item {
    id: root
    default property alias content: body.data

    Rectangle {
        anchors.fill: parent
        color: TvnColors.pageBase
    }
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: 0
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: root.width / 2
                centerY: 0
                centerRadius: Math.max(root.width, root.height) * 1.05
                focalX: centerX
                focalY: centerY
                GradientStop { position: 0.0; color: "#1A2347" }
                GradientStop { position: 0.45; color: "#1E1233" }
                GradientStop { position: 1.0; color: "#05060B" }
            }
            startX: 0; startY: 0
            PathLine { x: root.width; y: 0 }
            PathLine { x: root.width; y: root.height }
            PathLine { x: 0; y: root.height }
            PathLine { x: 0; y: 0 }
        }
    }
    Image {
        anchors.fill: parent
        source: "qrc:/tenvaro_runtime/static/media/logo.jpg"
        fillMode: Image.PreserveAspectCrop
        opacity: 0.055
        asynchronous: false
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: TvnTheme.shade(0.0) }
            GradientStop { position: 1.0; color: TvnTheme.shade(0.45) }
        }
    }
    Item {
        id: body
        anchors.fill: parent
    }
}
