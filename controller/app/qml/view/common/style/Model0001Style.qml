import QtQuick
import vqkapp 1.0
import "../../../QKApplication"

// The QK20's style: the QK10's with its own model, background and logo.
Model0000Style {
    productID: ProductID.PID_QK20
    modelName: "QK20"
    bkgPathArray: QKApplication.bkg02PathArray
    logoFilePath: "qrc:/images/QK20_logo.svg"
    home_gameFx_preset1Name_X: 894
    home_voiceFx_Button1Name_X: 758
}
