import QtQuick
import vxframework 1.0

// The microphone's four-band EQ editor.
EQGraph {
    // The preset file the editor was opened with, or the one chosen while
    // it was open.
    property string path: ""
    // Set by the page when the application goes inactive; cleared at once,
    // so each deactivation is a change again.
    property bool deActive: false

    bandNums: 4
    eqOnID: VXParamID.PARAM_MIC_EQ_ONF
    param1OnfID: VXParamID.PARAM_MIC_EQ_V2_1_ONF
    param1ShapeID: VXParamID.PARAM_MIC_EQ_V2_1_SHAPE
    param1QID: VXParamID.PARAM_MIC_EQ_V2_1_Q
    param1FID: VXParamID.PARAM_MIC_EQ_V2_1_F
    param1GID: VXParamID.PARAM_MIC_EQ_V2_1_G
    param2OnfID: VXParamID.PARAM_MIC_EQ_V2_2_ONF
    param2ShapeID: VXParamID.PARAM_MIC_EQ_V2_2_SHAPE
    param2QID: VXParamID.PARAM_MIC_EQ_V2_2_Q
    param2FID: VXParamID.PARAM_MIC_EQ_V2_2_F
    param2GID: VXParamID.PARAM_MIC_EQ_V2_2_G
    param3OnfID: VXParamID.PARAM_MIC_EQ_V2_3_ONF
    param3ShapeID: VXParamID.PARAM_MIC_EQ_V2_3_SHAPE
    param3QID: VXParamID.PARAM_MIC_EQ_V2_3_Q
    param3FID: VXParamID.PARAM_MIC_EQ_V2_3_F
    param3GID: VXParamID.PARAM_MIC_EQ_V2_3_G
    param4OnfID: VXParamID.PARAM_MIC_EQ_V2_4_ONF
    param4ShapeID: VXParamID.PARAM_MIC_EQ_V2_4_SHAPE
    param4QID: VXParamID.PARAM_MIC_EQ_V2_4_Q
    param4FID: VXParamID.PARAM_MIC_EQ_V2_4_F
    param4GID: VXParamID.PARAM_MIC_EQ_V2_4_G

    onDeActiveChanged: {
        if (deActive)
            deActive = false
    }
    Component.onCompleted: refresh()
}
