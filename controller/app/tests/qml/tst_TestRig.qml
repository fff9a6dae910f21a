import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0

// The device rig the QML tests stand on: a simulated mixer bound by the
// bridge QML makes, its parameters read and turned from both sides, its
// meters set, and what it received listed.
TestCase {
    name: "TestRig"

    Component { id: bridgeComponent; ParameterModelBridge {} }
    Component {
        id: gateLevel
        VXParameterAccessor { paramID: VXParamID.PARAM_MIC_GATE_LEVEL; channelNo: 0 }
    }

    property var bridge

    function init() {
        bridge = createTemporaryObject(bridgeComponent, this)
    }

    function cleanup() {
        QKTestRig.unplug()
    }

    function received(kind) {
        return QKTestRig.received().filter(request => request.kind === kind)
    }

    function test_aMixerIsBoundAndReady_data() {
        return [{ tag: "QK10", product: ProductID.PID_QK10 },
                { tag: "QK20", product: ProductID.PID_QK20 }]
    }

    function test_aMixerIsBoundAndReady(data) {
        verify(QKTestRig.plug(data.tag))
        verify(!QKTestRig.plug(data.tag), "one mixer at a time")
        verify(QKTestRig.waitUntilReady())
        verify(bridge.instanceValid())
        compare(bridge.productId(), data.product)
        verify(received(QKTestRig.GetVersion).length > 0)
        verify(QKTestRig.unplug())
        verify(!bridge.instanceValid())
        compare(QKTestRig.parameter(VXParamID.PARAM_MIC_GATE_LEVEL, 0), undefined)
    }

    function test_parametersTravelBothWays() {
        verify(QKTestRig.plug("QK20"))
        verify(QKTestRig.waitUntilReady())
        const accessor = createTemporaryObject(gateLevel, this)
        compare(accessor.value(), QKTestRig.parameter(VXParamID.PARAM_MIC_GATE_LEVEL, 0))

        accessor.setValue(77)
        tryVerify(() => QKTestRig.parameter(VXParamID.PARAM_MIC_GATE_LEVEL, 0) === 77, 5000)
        const sets = received(QKTestRig.SetParameter)
        compare(sets[sets.length - 1].id, VXParamID.PARAM_MIC_GATE_LEVEL)
        compare(sets[sets.length - 1].value, 77)

        verify(QKTestRig.turnKnob(VXParamID.PARAM_MIC_GATE_LEVEL, 0, 33))
        tryVerify(() => accessor.value() === 33, 5000)
    }

    function test_theCollaborationEditionAnswersItsModelId() {
        verify(QKTestRig.plug("QK10 collaboration"))
        verify(QKTestRig.waitUntilReady())
        modelIds.clear()
        bridge.sendModelIDRequest()
        modelIds.wait(5000)
        compare(modelIds.signalArguments[0][0], 1)
    }

    function test_metersAreSetOnlyOnAPluggedMixer() {
        verify(!QKTestRig.setMeterValues([0], [0]))
        verify(QKTestRig.plug("QK10"))
        verify(QKTestRig.setMeterValues([100, 200], [-120, -60]))
    }

    function test_anUnknownModelIsNotPlugged() {
        verify(!QKTestRig.plug("QK30"))
        verify(!QKTestRig.unplug())
    }

    SignalSpy { id: modelIds; target: bridge; signalName: "recievedModelIDRequestSignals" }
}
