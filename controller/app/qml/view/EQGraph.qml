import QtQuick
import QtQuick.Controls.Basic
import vxframework 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"
import "VXGraphCalcTemplateCtxDrawFuncSet.js" as Draw

// The editor popup of a parametric EQ: the response graph with one handle
// per band, a strip of controls per band, the shape buttons of the
// four-band EQs and the reset button.
GmBasePopup {
    id: eqGraph

    property int bandNums: 0
    property int eqOnID: VXParamID.PARAM_INDEX_MAX
    property int param1OnfID: VXParamID.PARAM_INDEX_MAX
    property int param2OnfID: VXParamID.PARAM_INDEX_MAX
    property int param3OnfID: VXParamID.PARAM_INDEX_MAX
    property int param4OnfID: VXParamID.PARAM_INDEX_MAX
    property int param5OnfID: VXParamID.PARAM_INDEX_MAX
    property int param6OnfID: VXParamID.PARAM_INDEX_MAX
    property int param7OnfID: VXParamID.PARAM_INDEX_MAX
    property int param8OnfID: VXParamID.PARAM_INDEX_MAX
    property int param9OnfID: VXParamID.PARAM_INDEX_MAX
    property int param10OnfID: VXParamID.PARAM_INDEX_MAX
    property int param1ShapeID: VXParamID.PARAM_INDEX_MAX
    property int param2ShapeID: VXParamID.PARAM_INDEX_MAX
    property int param3ShapeID: VXParamID.PARAM_INDEX_MAX
    property int param4ShapeID: VXParamID.PARAM_INDEX_MAX
    property int param5ShapeID: VXParamID.PARAM_INDEX_MAX
    property int param6ShapeID: VXParamID.PARAM_INDEX_MAX
    property int param7ShapeID: VXParamID.PARAM_INDEX_MAX
    property int param8ShapeID: VXParamID.PARAM_INDEX_MAX
    property int param9ShapeID: VXParamID.PARAM_INDEX_MAX
    property int param10ShapeID: VXParamID.PARAM_INDEX_MAX
    property int param1QID: VXParamID.PARAM_INDEX_MAX
    property int param2QID: VXParamID.PARAM_INDEX_MAX
    property int param3QID: VXParamID.PARAM_INDEX_MAX
    property int param4QID: VXParamID.PARAM_INDEX_MAX
    property int param5QID: VXParamID.PARAM_INDEX_MAX
    property int param6QID: VXParamID.PARAM_INDEX_MAX
    property int param7QID: VXParamID.PARAM_INDEX_MAX
    property int param8QID: VXParamID.PARAM_INDEX_MAX
    property int param9QID: VXParamID.PARAM_INDEX_MAX
    property int param10QID: VXParamID.PARAM_INDEX_MAX
    property int param1FID: VXParamID.PARAM_INDEX_MAX
    property int param2FID: VXParamID.PARAM_INDEX_MAX
    property int param3FID: VXParamID.PARAM_INDEX_MAX
    property int param4FID: VXParamID.PARAM_INDEX_MAX
    property int param5FID: VXParamID.PARAM_INDEX_MAX
    property int param6FID: VXParamID.PARAM_INDEX_MAX
    property int param7FID: VXParamID.PARAM_INDEX_MAX
    property int param8FID: VXParamID.PARAM_INDEX_MAX
    property int param9FID: VXParamID.PARAM_INDEX_MAX
    property int param10FID: VXParamID.PARAM_INDEX_MAX
    property int param1GID: VXParamID.PARAM_INDEX_MAX
    property int param2GID: VXParamID.PARAM_INDEX_MAX
    property int param3GID: VXParamID.PARAM_INDEX_MAX
    property int param4GID: VXParamID.PARAM_INDEX_MAX
    property int param5GID: VXParamID.PARAM_INDEX_MAX
    property int param6GID: VXParamID.PARAM_INDEX_MAX
    property int param7GID: VXParamID.PARAM_INDEX_MAX
    property int param8GID: VXParamID.PARAM_INDEX_MAX
    property int param9GID: VXParamID.PARAM_INDEX_MAX
    property int param10GID: VXParamID.PARAM_INDEX_MAX
    property int currentBandIndex: -1
    property int channelNo: 0
    property bool newPreset: false
    property alias messageId: terminationMessage.upperText
    property bool termination: false

    readonly property bool fourBands: bandNums !== 10
    readonly property int shownBands: fourBands ? 4 : 10
    readonly property var bands: [band1, band2, band3, band4, band5, band6, band7, band8, band9, band10]
    // The band whose own curve is drawn, a calculator band id.
    property int singleBand: VXEQGraphCalc.InvalidBandID

    readonly property VXEQGraphCalc calc: VXEQGraphCalc {
        freqMin: 20
        freqMax: 20000
        gainMin: -20
        gainMax: 20
        canvasWidth: graphArea.width
        canvasHeight: graphArea.height
    }

    readonly property VXParameterAccessor eqOn: VXParameterAccessor {
        paramID: eqGraph.eqOnID
        channelNo: eqGraph.channelNo
        onNotifyParamIDChanged: eqGraph.parameterIdChanged()
        onValueChanged: {
            eqGraph.localDirty = true
            eqGraph.refresh()
        }
    }
    readonly property VXParameterAccessor param1Onf: band1.onf
    readonly property VXParameterAccessor param1Shape: band1.shapeParameter
    readonly property VXParameterAccessor param1Q: band1.q
    readonly property VXParameterAccessor param1F: band1.f
    readonly property VXParameterAccessor param1G: band1.g
    readonly property VXParameterAccessor param2Onf: band2.onf
    readonly property VXParameterAccessor param2Shape: band2.shapeParameter
    readonly property VXParameterAccessor param2Q: band2.q
    readonly property VXParameterAccessor param2F: band2.f
    readonly property VXParameterAccessor param2G: band2.g
    readonly property VXParameterAccessor param3Onf: band3.onf
    readonly property VXParameterAccessor param3Shape: band3.shapeParameter
    readonly property VXParameterAccessor param3Q: band3.q
    readonly property VXParameterAccessor param3F: band3.f
    readonly property VXParameterAccessor param3G: band3.g
    readonly property VXParameterAccessor param4Onf: band4.onf
    readonly property VXParameterAccessor param4Shape: band4.shapeParameter
    readonly property VXParameterAccessor param4Q: band4.q
    readonly property VXParameterAccessor param4F: band4.f
    readonly property VXParameterAccessor param4G: band4.g
    readonly property VXParameterAccessor param5Onf: band5.onf
    readonly property VXParameterAccessor param5Shape: band5.shapeParameter
    readonly property VXParameterAccessor param5Q: band5.q
    readonly property VXParameterAccessor param5F: band5.f
    readonly property VXParameterAccessor param5G: band5.g
    readonly property VXParameterAccessor param6Onf: band6.onf
    readonly property VXParameterAccessor param6Shape: band6.shapeParameter
    readonly property VXParameterAccessor param6Q: band6.q
    readonly property VXParameterAccessor param6F: band6.f
    readonly property VXParameterAccessor param6G: band6.g
    readonly property VXParameterAccessor param7Onf: band7.onf
    readonly property VXParameterAccessor param7Shape: band7.shapeParameter
    readonly property VXParameterAccessor param7Q: band7.q
    readonly property VXParameterAccessor param7F: band7.f
    readonly property VXParameterAccessor param7G: band7.g
    readonly property VXParameterAccessor param8Onf: band8.onf
    readonly property VXParameterAccessor param8Shape: band8.shapeParameter
    readonly property VXParameterAccessor param8Q: band8.q
    readonly property VXParameterAccessor param8F: band8.f
    readonly property VXParameterAccessor param8G: band8.g
    readonly property VXParameterAccessor param9Onf: band9.onf
    readonly property VXParameterAccessor param9Shape: band9.shapeParameter
    readonly property VXParameterAccessor param9Q: band9.q
    readonly property VXParameterAccessor param9F: band9.f
    readonly property VXParameterAccessor param9G: band9.g
    readonly property VXParameterAccessor param10Onf: band10.onf
    readonly property VXParameterAccessor param10Shape: band10.shapeParameter
    readonly property VXParameterAccessor param10Q: band10.q
    readonly property VXParameterAccessor param10F: band10.f
    readonly property VXParameterAccessor param10G: band10.g

    EQBandParameters { id: band1; graph: eqGraph; band: 1 }
    EQBandParameters { id: band2; graph: eqGraph; band: 2 }
    EQBandParameters { id: band3; graph: eqGraph; band: 3 }
    EQBandParameters { id: band4; graph: eqGraph; band: 4 }
    EQBandParameters { id: band5; graph: eqGraph; band: 5 }
    EQBandParameters { id: band6; graph: eqGraph; band: 6 }
    EQBandParameters { id: band7; graph: eqGraph; band: 7 }
    EQBandParameters { id: band8; graph: eqGraph; band: 8 }
    EQBandParameters { id: band9; graph: eqGraph; band: 9 }
    EQBandParameters { id: band10; graph: eqGraph; band: 10 }

    // The filter the calculator draws for a band of this editor.
    function filterType(band, shape) {
        if (band === 1)
            return !fourBands || shape !== 0 ? VXEQGraphCalc.LowShelf : VXEQGraphCalc.PEQ
        if (band === 4)
            return fourBands && shape !== 0 ? VXEQGraphCalc.HighShelf : VXEQGraphCalc.PEQ
        if (band === 10)
            return VXEQGraphCalc.HighShelf
        return shape
    }

    function initialize() {
        localDirty = false
        for (let i = 0; i < bands.length; ++i) {
            const on = bands[i].onf.value(VXParameterAccessor.BOOL)
            calc.setBandOnOff(i, on)
            handles.itemAt(i).visible = on
        }
        calc.setBandOnOff(VXEQGraphCalc.BandAll, true)
        repaintCurves()
    }

    function refresh() {
        for (let i = 0; i < shownBands; ++i) {
            const parameters = bands[i]
            calc.setBandFilterParam(i, VXEQGraphCalc.Q, parameters.q.realValue())
            calc.setBandFilterParam(i, VXEQGraphCalc.F, parameters.f.realValue())
            calc.setBandFilterParam(i, VXEQGraphCalc.G, parameters.g.realValue())
            calc.setBandFilterType(i, filterType(i + 1, parameters.shape))
        }
        updateDragLimits()
        updateBandPosition()
        repaintCurves()
    }

    function resetAllParameter() {
        for (let i = 0; i < shownBands; ++i)
            bands[i].resetToInitial()
        const on = band1.onf.initial()
        for (let i = 0; i < shownBands; ++i)
            bands[i].onf.setValue(on)
    }

    function redrawGraph(band, type, value) {
        calc.setBandFilterParam(band, type, value)
        repaintCurves()
        updateBandPosition()
    }

    function redrawMainGraph() {
        singleBand = VXEQGraphCalc.InvalidBandID
        for (let i = 0; i < handles.count; ++i) {
            if (handles.itemAt(i).highlighted) {
                singleBand = i
                break
            }
        }
        repaintCurves()
    }

    function repaintCurves() {
        mainCurve.requestPaint()
        singleCurve.requestPaint()
    }

    // A handle's centre stays on the parameter's range: its top-left corner
    // moves within the range's corners minus the handle's radius.
    function updateDragLimits() {
        if (handles.count === 0)
            return
        const radius = handles.itemAt(0).radius
        for (let i = 0; i < shownBands; ++i) {
            const parameters = bands[i]
            const handle = handles.itemAt(i)
            if (!handle || !parameters.f.isActive() || !parameters.g.isActive())
                continue
            handle.minimumX = calc.canvasXFromFreq(parameters.f.realMinimum()) - radius
            handle.maximumX = calc.canvasXFromFreq(parameters.f.realMaximuim()) - radius
            handle.minimumY = calc.canvasYFromGain(parameters.g.realMaximuim()) - radius
            handle.maximumY = calc.canvasYFromGain(parameters.g.realMinimum()) - radius
        }
    }

    function updateBandPosition() {
        for (let i = 0; i < shownBands; ++i) {
            const parameters = bands[i]
            const handle = handles.itemAt(i)
            if (!handle || !parameters.f.isActive() || !parameters.g.isActive())
                continue
            handle.x = calc.canvasXFromFreq(parameters.f.realValue()) - handle.radius
            handle.y = calc.canvasYFromGain(parameters.g.realValue()) - handle.radius
        }
    }

    function openTerminationMessage() {
        terminationMessage.open()
    }

    function closeTerminationMessage() {
        if (terminationMessage.visible)
            terminationMessage.close()
    }

    function parameterIdChanged() {
        localDirty = true
        refresh()
    }

    // A band's strip switched its controls on or off.
    function bandEnabledChanged(index, on) {
        const handle = handles.itemAt(index)
        if (handle)
            handle.visible = on
        if (fourBands && index === 0)
            lowShape.enabled = on
        if (fourBands && index === 3)
            highShape.enabled = on
        refresh()
    }

    // Neither question outlives the editor: an OK left behind would reset
    // the device after the host has moved on.
    onClosed: {
        resetButton.closeConfirmation()
        closeTerminationMessage()
    }

    onCurrentBandIndexChanged: {
        singleBand = currentBandIndex
        refresh()
    }

    Component.onCompleted: {
        for (const parameters of bands) {
            const index = parameters.band - 1
            parameters.onOffChanged.connect(on => {
                localDirty = true
                calc.setBandOnOff(index, on)
            })
            parameters.shapeChanged.connect(() => {
                localDirty = true
                refresh()
            })
            parameters.filterParamChanged.connect((type, value) => {
                localDirty = true
                redrawGraph(index, type, value)
            })
            parameters.idChanged.connect(parameterIdChanged)
        }
    }

    Item {
        id: panel
        objectName: "panel"
        x: 93
        y: 68
        width: 784
        height: 440

        Rectangle {
            anchors.fill: parent
            radius: 6
            color: Style.current.functionBackColor
            border.width: 1
            border.color: Style.current.functionBorderColor
        }

        GmImage {
            objectName: "graphBackground"
            x: 1
            y: 1
            width: 782
            height: 132
            visible: !Style.current.collabo
            source: "qrc:/images/back_eq.svg"
        }

        Rectangle {
            objectName: "collaborationBackground"
            x: 1
            y: 1
            width: 782
            height: 132
            visible: Style.current.collabo
            color: Style.current.eqBackColor

            GmImage {
                x: 184
                y: 18
                width: 415
                height: 91
                source: "qrc:/images/collab_svg/logo_collab_eq.svg"
            }
        }

        Rectangle {
            x: 1
            y: 133
            width: 782
            height: 1
            color: Style.current.functionBorderColor
        }

        Canvas {
            id: labels
            anchors.fill: parent

            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.font = "12px Arial"
                ctx.fillStyle = Qt.rgba(1, 1, 1, 0.5)
                ctx.textAlign = "center"
                ctx.textBaseline = "top"
                Draw.drawXScaleLinesLabel(ctx, eqGraph.calc.xScaleLines([1, 2, 5]), 32, 116)
                ctx.textAlign = "right"
                ctx.textBaseline = "middle"
                Draw.drawYScaleLinesLabel(ctx, eqGraph.calc.yScaleLines(10, true, true), 26, 15)
            }
        }

        Item {
            id: graphArea
            objectName: "graphArea"
            x: 127 - panel.x
            y: 81 - panel.y
            width: 699
            height: 96

            Canvas {
                id: grid
                anchors.fill: parent

                function lines(positions) {
                    return positions.map(pos => ({ pos: pos }))
                }

                onPaint: {
                    const calc = eqGraph.calc
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.lineWidth = 1
                    ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.2)
                    Draw.drawXScaleLines(ctx, calc.xScaleLines([1, 2, 5]), height)
                    Draw.drawYScaleLines(ctx, calc.yScaleLines(10), width)
                    ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.5)
                    Draw.drawYScaleLines(ctx, lines([calc.canvasYFromGain(calc.gainMax),
                                                     calc.canvasYFromGain(calc.gainMin)]), width)
                    Draw.drawXScaleLines(ctx, lines([20, 100, 1000, 10000, 20000].map(f => calc.canvasXFromFreq(f))),
                                         height)
                    ctx.strokeStyle = Qt.rgba(1, 1, 1, 1)
                    Draw.drawYScaleLines(ctx, lines([calc.canvasYFromGain(0)]), width)
                }
            }

            Canvas {
                id: mainCurve
                objectName: "mainCurve"
                anchors.fill: parent

                // What the last paint drew.
                property var points: []
                readonly property color lineColor: Style.current.handleOnColor
                readonly property color fillColor: Style.current.eqFillColor

                onLineColorChanged: requestPaint()
                onFillColorChanged: requestPaint()

                onPaint: {
                    points = eqGraph.calc.generateGraphPath(VXEQGraphCalc.BandAll)
                    const on = eqGraph.eqOn.value(VXParameterAccessor.BOOL)
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.lineWidth = 2
                    ctx.lineJoin = "round"
                    ctx.strokeStyle = on ? lineColor : Qt.color("#a0d8ffb0")
                    Draw.drawLine(ctx, points)
                    ctx.fillStyle = on ? Qt.rgba(fillColor.r, fillColor.g, fillColor.b, 0.2) : Qt.color("#40d8ffb0")
                    Draw.drawFillGraph(ctx, points, width, height, height / 2)
                }
            }

            Canvas {
                id: singleCurve
                objectName: "singleCurve"
                anchors.fill: parent
                antialiasing: true

                property var points: []

                onPaint: {
                    points = eqGraph.calc.generateGraphPath(eqGraph.singleBand)
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.lineWidth = 1
                    ctx.strokeStyle = Qt.color("#cccccc")
                    Draw.drawLine(ctx, points)
                }
            }

            Rectangle {
                anchors.fill: parent
                color: "transparent"
                border.width: 1
                border.color: "#444444"
            }

            ButtonGroup {
                id: handleGroup
                onCheckedButtonChanged: {
                    if (checkedButton)
                        eqGraph.currentBandIndex = checkedButton.band - 1
                }
            }

            Repeater {
                id: handles
                model: 10
                delegate: GraphBand {
                    required property int index
                    readonly property BandStrip strip: strips.count > index ? strips.itemAt(index) : null
                    readonly property EQBandParameters parameters: eqGraph.bands[index]

                    objectName: "handle" + band
                    band: index + 1
                    visible: false
                    calc: eqGraph.calc
                    freq: parameters.f
                    gain: parameters.g
                    quality: parameters.q
                    bell: eqGraph.filterType(band, parameters.shape) === VXEQGraphCalc.PEQ
                    stripOperating: (strip !== null && strip.operating)
                                    || (eqGraph.fourBands && band === 1 && lowShape.pressed)
                                    || (eqGraph.fourBands && band === 4 && highShape.pressed)
                    ButtonGroup.group: handleGroup
                    onHighlightedChanged: eqGraph.redrawMainGraph()
                }
            }
        }
    }

    Repeater {
        id: strips
        model: eqGraph.bandNums
        delegate: BandStrip {
            required property int index
            readonly property GraphBand handle: handles.count > index ? handles.itemAt(index) : null
            readonly property EQBandParameters parameters: eqGraph.bands[index]

            objectName: "strip" + band
            x: eqGraph.fourBands ? 281 + index * (width + 44) : 99 + index * (width + 8)
            y: 208
            band: index + 1
            bandNums: eqGraph.bandNums
            channelNo: eqGraph.channelNo
            onfID: parameters.onfID
            qID: parameters.qID
            fID: parameters.fID
            gID: parameters.gID
            qHidden: eqGraph.fourBands && ((band === 1 && lowShape.shelf) || (band === 4 && highShape.shelf))
            handleOperating: handle !== null && handle.operating
            onValueEdited: {
                if (handle)
                    handle.checked = true
            }
            onGainEnabledChanged: eqGraph.bandEnabledChanged(index, bandOn)
        }
    }

    EQShelfButtons {
        id: lowShape
        objectName: "lowShape"
        x: 155
        y: 242
        visible: eqGraph.fourBands
        title: "Low Shape"
        shapeID: eqGraph.param1ShapeID
        low: true
    }

    EQShelfButtons {
        id: highShape
        objectName: "highShape"
        x: 736
        y: 242
        visible: eqGraph.fourBands
        title: "High Shape"
        shapeID: eqGraph.param4ShapeID
    }

    EQResetButton {
        id: resetButton
        objectName: "resetButton"
        x: 828
        y: 79
        question: qsTr("15300017")
        note: qsTr("15100000")
        onResetChanged: eqGraph.resetAllParameter()
    }

    SaveMessagePopup {
        id: terminationMessage
        objectName: "terminationMessage"
        specified: 3
        buttons: 0
        rButtonText: "CLOSE"
        // The host fills in what was changed.
        upperText: qsTr("15300007")
        closePolicy: Popup.NoAutoClose

        onClickedRbuttonChanged: {
            eqGraph.termination = !eqGraph.termination
            eqGraph.close()
        }
    }
}
