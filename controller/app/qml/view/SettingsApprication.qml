import QtQuick
import vxframework 1.0
import vqkapp 1.0
import "qrc:/QKApplication"
import "qrc:/view/common"
import "qrc:/view/common/style"

// The application's settings: tool tips, language, background image, window
// scale and the application initialization. The collaboration edition's
// experimental controls are never shown by this program and are not built.
Item {
    id: application

    // The settings page, whose values these controls edit.
    property Item view
    property alias currentLanguage: selector.currentLanguage
    readonly property var languageCodes: Object.keys(selector.languages)
    property var backgroundRows: []
    // The scale factors the menu offers.
    property var offeredScales: []

    readonly property var columnX: [18, 399]
    readonly property var rowY: [23, 113, 199, 287]

    width: 785
    height: 376

    function updateMenu() {
        updateScaleMenu()
        refreshLanguageMenu()
        refreshBackMenu()
    }

    // How many of the style's factors the menu offers on the screen: the
    // factors before the largest that fits, and at least the first.
    function offeredScaleCount() {
        const factors = Style.current.scaleArray
        let i = factors.findIndex(f => 960 * f > QKApplication.screenWidth || 540 * f > QKApplication.screenHeight)
        if (i < 0)
            i = factors.length
        return Math.max(1, i - 1)
    }

    function isValidScale(scale) {
        return offeredScales.includes(scale)
    }

    function updateScaleMenu() {
        const count = offeredScaleCount()
        offeredScales = Style.current.scaleArray.slice(0, count)
        scaleList.model = Style.current.scaleMenuArray.slice(0, count).map(name => ({ name: name }))
        const scale = view.scaleSize
        let index = offeredScales.indexOf(scale)
        if (index < 0 || 960 * scale > QKApplication.screenWidth || 540 * scale > QKApplication.screenHeight) {
            index = 0
            view.scaleSize = 1.0
        }
        scaleList.currentIndex = index
    }

    function refreshLanguageMenu() {
        languageList.model = languageCodes.map(code => ({ name: selector.languages[code] }))
        languageList.currentIndex = Math.max(0, languageCodes.indexOf(selector.currentLanguage))
    }

    // One entry per background row: its menu text and its first path.
    function readBackgroundRows() {
        const collaboration = QKApplication.modelID !== 0
        const names = collaboration ? QKApplication.bkgClMenuArray : QKApplication.bkgMenuArray
        const paths = collaboration ? QKApplication.bkgClPathArray
                                    : Style.current.productID === ProductID.PID_QK10 ? QKApplication.bkg01PathArray
                                                                                     : QKApplication.bkg02PathArray
        return names.map((name, row) => ({ name: name, path: paths[row * 7] }))
    }

    function refreshBackMenu() {
        backgroundRows = readBackgroundRows()
        backgroundList.model = backgroundRows
        backgroundList.currentIndex = Math.max(0, backgroundRows.findIndex(row => row.path === view.currentBackImage))
    }

    function selectedBackGroundMenuText() {
        return backgroundList.currentName
    }

    function chooseBackground(index) {
        if (backgroundRows.length > 1)
            view.currentBackImage = backgroundRows[index].path
        else
            view.currentBackImage = Style.current.productID === ProductID.PID_QK10 ? "qrc:/images/back_home.svg"
                                                                                   : "qrc:/images/QK20_back.svg"
    }

    function setToolTipOnf() {
        tipsSwitch.checked = view.toolTipOn
    }

    Component.onCompleted: updateMenu()

    VXLanguageSelector {
        id: selector
        onCurrentLanguageChanged: application.refreshLanguageMenu()
    }

    component Cell: FunctionFrameMini {
        property int column: 0
        property int row: 0

        x: application.columnX[column]
        y: application.rowY[row]
        width: 368
        height: 68
        toolTipOn: application.view ? application.view.toolTipOn : true
    }

    component RowList: GmDropdownList {
        x: 218
        y: 19
        boxWidth: 130
    }

    Cell {
        id: tipsFrame
        objectName: "tipsFrame"
        height: 158
        titleY: 21
        title: "TIPS"
        toolTipText: qsTr("71300000")

        GmSwitch {
            id: tipsSwitch
            objectName: "tipsSwitch"
            x: 270
            y: 19
            checked: true
            onToggledChanged: application.view.toolTipOn = checked
        }

        GmToolTipText {
            x: tipsFrame.titleX
            y: 79 + 21
            state: "Bold18p"
            color: "#e6e6e6"
            text: "LANGUAGE"
            toolTipOn: tipsFrame.toolTipOn
            toolTipText: qsTr("71100000")
        }

        RowList {
            id: languageList
            objectName: "languageList"
            y: 79 + 19
            onActivated: index => selector.currentLanguage = application.languageCodes[index]
        }
    }

    Cell {
        objectName: "backgroundFrame"
        column: 1
        title: "BACKGROUND IMAGE"
        toolTipText: qsTr("71200000")

        RowList {
            id: backgroundList
            objectName: "backgroundList"
            onActivated: index => application.chooseBackground(index)
        }
    }

    Cell {
        objectName: "scaleFrame"
        column: 1
        row: 1
        title: "SCALE"
        toolTipText: qsTr("71400000")

        RowList {
            id: scaleList
            objectName: "scaleList"
            onActivated: index => application.view.scaleSize = application.offeredScales[index]
        }
    }

    Cell {
        objectName: "applicationInitializationFrame"
        column: 1
        row: 3
        title: "INITIALIZATION"
        toolTipText: qsTr("71500000")

        GmModifierButton {
            objectName: "applicationInitializeButton"
            x: 260
            y: 11
            text: "INITIALIZE"
            onReleasedChanged: {
                application.view.modifierPressedAppr = modifierPressed
                application.view.applicationInitializePopup.open()
            }
        }
    }
}
