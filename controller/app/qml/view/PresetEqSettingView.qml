import QtQuick
import vxframework 1.0

// The ten-band EQ of the game effect presets; its bands have no shape.
EQGraph {
    bandNums: 10
    eqOnID: VXParamID.PARAM_GAME_EQ_TOTAL_ONF
    param1OnfID: VXParamID.PARAM_GAME_EQ_V2_1_ONF
    param1QID: VXParamID.PARAM_GAME_EQ_V2_1_Q
    param1FID: VXParamID.PARAM_GAME_EQ_V2_1_F
    param1GID: VXParamID.PARAM_GAME_EQ_V2_1_G
    param2OnfID: VXParamID.PARAM_GAME_EQ_V2_2_ONF
    param2QID: VXParamID.PARAM_GAME_EQ_V2_2_Q
    param2FID: VXParamID.PARAM_GAME_EQ_V2_2_F
    param2GID: VXParamID.PARAM_GAME_EQ_V2_2_G
    param3OnfID: VXParamID.PARAM_GAME_EQ_V2_3_ONF
    param3QID: VXParamID.PARAM_GAME_EQ_V2_3_Q
    param3FID: VXParamID.PARAM_GAME_EQ_V2_3_F
    param3GID: VXParamID.PARAM_GAME_EQ_V2_3_G
    param4OnfID: VXParamID.PARAM_GAME_EQ_V2_4_ONF
    param4QID: VXParamID.PARAM_GAME_EQ_V2_4_Q
    param4FID: VXParamID.PARAM_GAME_EQ_V2_4_F
    param4GID: VXParamID.PARAM_GAME_EQ_V2_4_G
    param5OnfID: VXParamID.PARAM_GAME_EQ_V2_5_ONF
    param5QID: VXParamID.PARAM_GAME_EQ_V2_5_Q
    param5FID: VXParamID.PARAM_GAME_EQ_V2_5_F
    param5GID: VXParamID.PARAM_GAME_EQ_V2_5_G
    param6OnfID: VXParamID.PARAM_GAME_EQ_V2_6_ONF
    param6QID: VXParamID.PARAM_GAME_EQ_V2_6_Q
    param6FID: VXParamID.PARAM_GAME_EQ_V2_6_F
    param6GID: VXParamID.PARAM_GAME_EQ_V2_6_G
    param7OnfID: VXParamID.PARAM_GAME_EQ_V2_7_ONF
    param7QID: VXParamID.PARAM_GAME_EQ_V2_7_Q
    param7FID: VXParamID.PARAM_GAME_EQ_V2_7_F
    param7GID: VXParamID.PARAM_GAME_EQ_V2_7_G
    param8OnfID: VXParamID.PARAM_GAME_EQ_V2_8_ONF
    param8QID: VXParamID.PARAM_GAME_EQ_V2_8_Q
    param8FID: VXParamID.PARAM_GAME_EQ_V2_8_F
    param8GID: VXParamID.PARAM_GAME_EQ_V2_8_G
    param9OnfID: VXParamID.PARAM_GAME_EQ_V2_9_ONF
    param9QID: VXParamID.PARAM_GAME_EQ_V2_9_Q
    param9FID: VXParamID.PARAM_GAME_EQ_V2_9_F
    param9GID: VXParamID.PARAM_GAME_EQ_V2_9_G
    param10OnfID: VXParamID.PARAM_GAME_EQ_V2_10_ONF
    param10QID: VXParamID.PARAM_GAME_EQ_V2_10_Q
    param10FID: VXParamID.PARAM_GAME_EQ_V2_10_F
    param10GID: VXParamID.PARAM_GAME_EQ_V2_10_G

    Component.onCompleted: refresh()
}
