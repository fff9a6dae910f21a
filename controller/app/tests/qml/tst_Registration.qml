import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0

// The application's native types as its QML finds them: each creatable type
// is made under its module's name, each singleton is there.
TestCase {
    name: "Registration"

    function test_creatable_data() {
        return [
            { tag: "VXParameterAccessor", module: "vxframework" },
            { tag: "VXParamID", module: "vxframework" },
            { tag: "VXMeterDataAccessor", module: "vxframework" },
            { tag: "VXMeterID", module: "vxframework" },
            { tag: "FileAccessor", module: "vqkapp" },
            { tag: "FunctionAccessor", module: "vqkapp" },
            { tag: "PresetNameAccessor", module: "vqkapp" },
            { tag: "PresetNameID", module: "vqkapp" },
            { tag: "ParameterModelBridge", module: "vqkapp" },
            { tag: "ProductID", module: "vqkapp" },
        ]
    }

    function test_creatable(data) {
        const made = createTemporaryQmlObject(
            "import " + data.module + " 1.0; " + data.tag + " {}", this, data.tag)
        verify(made !== null)
    }

    function test_singletons() {
        verify(GmHdmiInfo.resolution() === "")
        verify(GmUtility.firmVersion() === "")
    }

    function test_enumerations() {
        verify(VXParamID.PARAM_MIC_GATE_LEVEL >= 0)
        verify(VXParamID.PARAM_INDEX_MAX > VXParamID.PARAM_MIC_GATE_LEVEL)
        verify(ProductID.PID_QK10 !== ProductID.PID_QK20)
    }
}
