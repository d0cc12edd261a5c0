import QtQuick
import QtQuick.Dialogs
import Tenvaro

// The file and folder pickers of the host: Qt's own dialogs, opened over the
// window. `mode` is "file", "files" or "folder"; the answer is a local path,
// a list of them, or nothing when cancelled.
Item {
    id: picker
    objectName: "file-picker"
    property string mode: "file"
    property string title: ""
    property var nameFilters: []
    property string initialFolder: ""
    signal done(var result)

    function open() {
        if (mode === "folder") folderDialog.open()
        else fileDialog.open()
    }
    // Qt's pickers in the program's dark look (see TvnPickerLook): their
    // parts are built after they show, so this looks again for a moment.
    property bool dressed: false
    property int dressTries: 0
    Timer {
        interval: 60
        repeat: true
        running: (fileDialog.visible || folderDialog.visible) && !picker.dressed && picker.dressTries < 50
        onTriggered: {
            picker.dressTries += 1
            picker.dressed = TvnPickerLook.dress(picker)
        }
    }
    function localPath(url) {
        const text = url.toString()
        return text.startsWith("file://") ? decodeURIComponent(text.substring(7)) : text
    }
    function folderUrl(path) { return path.length > 0 ? "file://" + path : "" }

    FileDialog {
        id: fileDialog
        objectName: "file-picker-files"
        title: picker.title
        nameFilters: picker.nameFilters
        fileMode: picker.mode === "files" ? FileDialog.OpenFiles : FileDialog.OpenFile
        currentFolder: picker.folderUrl(picker.initialFolder)
        onAccepted: {
            if (picker.mode === "files") picker.done(selectedFiles.map(function(u) { return picker.localPath(u) }))
            else picker.done(picker.localPath(selectedFile))
        }
        onRejected: picker.done(null)
    }
    FolderDialog {
        id: folderDialog
        objectName: "file-picker-folder"
        title: picker.title
        currentFolder: picker.folderUrl(picker.initialFolder)
        onAccepted: picker.done(picker.localPath(selectedFolder))
        onRejected: picker.done(null)
    }
}
