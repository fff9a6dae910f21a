/*
 * Runs a ParameterModelBridge against simulated mixers and turns the bytes a mixer received back
 * into requests that tests can count. A test calls bindReady(), which plugs the mixer in, starts
 * the bridge and waits for the synchronisation; requestsDuring() then makes a call and decodes
 * what it added to the mixer's stream. The bridge is made, called and destroyed through
 * onMainAdvancing(), and it must be gone before the device layer is torn down.
 */
#include "BridgeRig.h"

#include <GmPreset.h>
#include <MakerConfig.h>
#include <PlatformRoot/SimulatedRoot.h>

#include <QDir>
#include <QString>
#include <algorithm>

#include "mixer/HostMessageAssembler.h"
#include "mixer/HostRequestDecoder.h"

namespace apptest {

std::vector<sim::mixer::HostRequest> requestsIn(const bulktest::Bytes& bytes) {
  sim::mixer::HostMessageAssembler assembler(1 << 16);
  const sim::mixer::HostRequestDecoder decoder(model_config::kMakerMidiId);
  std::vector<sim::mixer::HostRequest> requests;
  // The assembler joins bytes into whole messages, whatever pieces they arrived in. Messages the
  // decoder doesn't know are skipped, and an unfinished one at the end yields nothing.
  assembler.feed(bytes, [&](std::span<const uint8_t> message) {
    if (auto request = decoder.decode(message)) requests.push_back(*request);
  });
  return requests;
}

bool installFactoryPresets() {
  const QString destination =
      QString::fromStdString(platform::hostPath("/Library/Application Support/Velmor"));
  // mkpath() also succeeds when the directory exists, so this may be called again.
  if (destination.isEmpty() || !QDir().mkpath(destination)) return false;
  GmPreset::copyPath(QStringLiteral(VELMOR_STAGE_DIR "/Library/Application Support/Velmor"),
                     destination);
  return true;
}

size_t countOf(const std::vector<sim::mixer::HostRequest>& requests,
               sim::mixer::HostRequestKind kind) {
  return size_t(std::count_if(requests.begin(), requests.end(),
                              [&](const sim::mixer::HostRequest& r) { return r.kind == kind; }));
}

void BridgeTest::SetUp() {
  DeviceLayerTest::SetUp();
  // One check per process, and a test binary is one process when run whole.
  ParameterModelBridge::rearmValidityCheckForTesting();
}

void BridgeTest::TearDown() {
  // The bridge uses the simulated devices, so it goes first. After a test's own stopBridge() the
  // pointer is null and this does nothing.
  stopBridge();
  DeviceLayerTest::TearDown();
}

void BridgeTest::startBridge() {
  onMainAdvancing([&] {
    bridge = std::make_unique<ParameterModelBridge>();
    // Connected in the same call that makes the bridge, so that early signals are counted too.
    QObject::connect(bridge.get(), &ParameterModelBridge::instanceAddRemovedSignals,
                     [this] { ++addRemoveSignals; });
  });
}

void BridgeTest::stopBridge() {
  onMainAdvancing([&] { bridge.reset(); });
}

devicetest::PluggedMixer BridgeTest::bindReady(const std::string& model,
                                               const std::string& records) {
  devicetest::PluggedMixer mixer = plugMixer(model);
  // Set before the bridge starts, because the synchronisation asks for the version. Empty records
  // keep the simulated mixer's own.
  if (!records.empty()) mixer.mixer->setFirmwareVersion(records);
  startBridge();
  EXPECT_TRUE(runUntil([&] { return ready(); }));
  // The rest of the initial synchronisation's answers.
  runFor(500 * kMs);
  return mixer;
}

// Looked up at each call, since unplugging and replugging changes the model. Null without a bridge
// or a bound mixer.
HardwareWrapper* BridgeTest::boundModel() const {
  return bridge ? bridge->findChild<HardwareWrapper*>(QString(), Qt::FindDirectChildrenOnly)
                : nullptr;
}

// Null as well when the value exists but isn't a MyValue.
MyValue* BridgeTest::statusValue(int index, int sub) const {
  HardwareWrapper* model = boundModel();
  return model ? dynamic_cast<MyValue*>(model->getIValue(eSTATUS_INDEX(index), sub)) : nullptr;
}

// Needs a running bridge. The getter's buffer belongs to the caller, so it is copied and then
// deleted.
QByteArray BridgeTest::micEqBytes() const {
  unsigned char* data = nullptr;
  unsigned int size = 0;
  bridge->getMicEqPreset(&data, &size);
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  delete[] data;
  return bytes;
}

// Remembers the stream's length and decodes just what came after: with 300 bytes before and 340
// after, the last 40. Whatever else the bridge sends in that time is included.
std::vector<sim::mixer::HostRequest> BridgeTest::requestsDuring(
    const devicetest::PluggedMixer& mixer, const std::function<void()>& call, uint64_t after) {
  const size_t before = mixer.side->joined().size();
  onMainAdvancing(call);
  runFor(after);
  const bulktest::Bytes all = mixer.side->joined();
  return requestsIn(bulktest::Bytes(all.begin() + std::ptrdiff_t(before), all.end()));
}

}  // namespace apptest
