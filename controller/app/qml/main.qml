import QtQuick
import QtQuick.Window
import Qt.labs.settings
import vqkapp 1.0
import "qrc:/view/common/style"

// The main window until the shell's pages exist: the one bridge to the
// mixer, the window's place kept in the settings, the bound mixer's model
// and firmware version, and the not-connected view while no mixer is bound.
Window {
    id: window

    readonly property size designSize: Qt.size(960, 540)
    property bool instanceValid: false
    property string firmwareVersion: ""
    property int productID: 0

    title: "Velmor QK Controller"
    width: designSize.width
    height: designSize.height
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    visible: true
    color: Style.current.venderColor

    ParameterModelBridge {
        id: paramBridge

        onInstanceAddRemovedSignals: {
            window.instanceValid = paramBridge.instanceValid()
            if (!window.instanceValid)
                return
            window.firmwareVersion = paramBridge.firmwareVersion(ParameterModelBridge.MainID)
            window.productID = paramBridge.productId()
            Style.current.productID = window.productID
        }
    }

    Settings {
        property alias x: window.x
        property alias y: window.y
    }

    Text {
        x: 40
        y: 40
        color: "black"
        font.pixelSize: 28
        text: (window.productID === ProductID.PID_QK20 ? "QK20" : "QK10") + "  "
              + window.firmwareVersion + "\n" + Qt.application.version
    }

    Rectangle {
        id: notConnectedView

        anchors.fill: parent
        color: "black"
        visible: !window.instanceValid

        Image {
            x: 298
            y: 168
            width: 362
            height: 79
            source: "qrc:/images/logo_velmor.svg"
        }

        Rectangle {
            x: 276
            y: 280
            width: 408
            height: 94
            radius: 10
            color: "#f3808080"

            Text {
                anchors.centerIn: parent
                color: "white"
                font.pixelSize: 24
                text: qsTr("12000000")
            }
        }
    }

    Component.onCompleted: paramBridge.setAppVersion(Qt.application.version)
}
