import QtQml
import vxframework 1.0

// The five parameters of one EQ band (on/off, shape, Q, frequency, gain) and
// what the graph is told when one of them changes.
QtObject {
    id: parameters

    // The editor whose paramNOnfID .. paramNGID name the parameters.
    required property QtObject graph
    // 1 .. 10.
    required property int band
    readonly property int channelNo: graph.channelNo
    readonly property int onfID: graph["param" + band + "OnfID"]
    readonly property int shapeID: graph["param" + band + "ShapeID"]
    readonly property int qID: graph["param" + band + "QID"]
    readonly property int fID: graph["param" + band + "FID"]
    readonly property int gID: graph["param" + band + "GID"]

    // The shape's raw value, 0 while unbound; its change is the band's
    // shape reaction.
    property int shape: 0

    readonly property VXParameterAccessor onf: VXParameterAccessor {
        id: onfAccessor
        paramID: parameters.onfID
        channelNo: parameters.channelNo
        onNotifyParamIDChanged: parameters.idChanged()
        onValueChanged: parameters.onOffChanged(onfAccessor.value(VXParameterAccessor.BOOL))
    }
    readonly property VXParameterAccessor shapeParameter: VXParameterAccessor {
        id: shapeAccessor
        paramID: parameters.shapeID
        channelNo: parameters.channelNo
        onNotifyParamIDChanged: {
            parameters.shape = shapeAccessor.value()
            parameters.idChanged()
        }
        onValueChanged: parameters.shape = shapeAccessor.value()
    }
    readonly property VXParameterAccessor q: VXParameterAccessor {
        id: qAccessor
        paramID: parameters.qID
        channelNo: parameters.channelNo
        onNotifyParamIDChanged: parameters.idChanged()
        onValueChanged: parameters.filterParamChanged(VXEQGraphCalc.Q, qAccessor.realValue())
    }
    readonly property VXParameterAccessor f: VXParameterAccessor {
        id: fAccessor
        paramID: parameters.fID
        channelNo: parameters.channelNo
        onNotifyParamIDChanged: parameters.idChanged()
        onValueChanged: parameters.filterParamChanged(VXEQGraphCalc.F, fAccessor.realValue())
    }
    readonly property VXParameterAccessor g: VXParameterAccessor {
        id: gAccessor
        paramID: parameters.gID
        channelNo: parameters.channelNo
        onNotifyParamIDChanged: parameters.idChanged()
        onValueChanged: parameters.filterParamChanged(VXEQGraphCalc.G, gAccessor.realValue())
    }

    signal onOffChanged(bool on)
    signal filterParamChanged(int type, real value)
    // One of the accessors was given another id, or its value became
    // available.
    signal idChanged()

    function resetToInitial() {
        for (const accessor of [shapeParameter, q, f, g])
            accessor.setValue(accessor.initial())
    }
}
