// The simulated computer built from a machine: its devices on the USB bus,
// their Core MIDI devices and the mixers that answer behind them.

#include <CoreAudio/AudioHardware.h>
#include <IOKit/usb/IOUSBHostDevice.h>
#include <MakerConfig.h>
#include <PlatformClock/RunAdvancing.h>
#include <PlatformCoreAudio/AudioObjectRegistry.h>
#include <PlatformRoot/SimulatedRoot.h>
#include <libkern/c++/OSNumber.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "MidiTestSupport.h"
#include "sim/MixerUsbProfiles.h"
#include "sim/SimulatedMixer.h"

namespace {

using namespace simtest;

struct SimulatedComputerTest : VirtualTimeAndRoot {};

constexpr uint64_t kMillisecond = 1'000'000;

// A device that does not answer gives an empty text, so it still counts as an entry in the
// caller's list. The string is handed over to the caller, hence the release.
std::string audioDeviceUID(AudioObjectID device) {
  const AudioObjectPropertyAddress address{kAudioDevicePropertyDeviceUID,
                                           kAudioObjectPropertyScopeGlobal, 0};
  CFStringRef uid = nullptr;
  UInt32 size = sizeof uid;
  if (AudioObjectGetPropertyData(device, &address, 0, nullptr, &size, &uid) != noErr) return "";
  const std::string text = utf8(uid);
  CFRelease(uid);
  return text;
}

TEST_F(SimulatedComputerTest, TheRunScriptsMachineHasAQK20WithItsCoreMidiDevice) {
  sim::Machine machine;
  std::string error;
  ASSERT_TRUE(sim::MachineFile::read(RUN_MACHINE_FILE, machine, error)) << error;
  auto computer = sim::SimulatedComputer::start(machine, error);
  ASSERT_NE(computer, nullptr) << error;

  ASSERT_EQ(MIDIGetNumberOfDevices(), 1u);
  const MIDIDeviceRef device = MIDIGetDevice(0);
  EXPECT_EQ(stringProperty(device, kMIDIPropertyModel), "QK20");
  // The IDs are built on the location 0x14100000: plus 0x200 for the device, 0x211 for its source
  // and 0x212 for its destination. The machines written out in the tests below have 0x100, 0x111
  // and 0x112 instead.
  EXPECT_EQ(integerProperty(device, kMIDIPropertyUniqueID), 0x14100200);
  ASSERT_EQ(MIDIDeviceGetNumberOfEntities(device), 1u);
  const MIDIEntityRef entity = MIDIDeviceGetEntity(device, 0);
  EXPECT_EQ(integerProperty(MIDIEntityGetSource(entity, 0), kMIDIPropertyUniqueID), 0x14100211);
  EXPECT_EQ(integerProperty(MIDIEntityGetDestination(entity, 0), kMIDIPropertyUniqueID),
            0x14100212);
}

// The mixers' audio devices as the audio server publishes them from the
// staged HAL plug-in over the staged kernel driver; the serial form of the
// identifier, as the kernel driver makes it for a device with a serial number.
TEST_F(SimulatedComputerTest, AComputerThatServesAudioPublishesEachMixersAudioDevices) {
  for (const char* installed : {"/Library/Extensions/VelmorQuenhardtUSBAudio.kext",
                                "/Library/Audio/Plug-Ins/HAL/VelmorQuenhardtUSBAudio.driver"}) {
    // The installed path is mapped into the test's temporary root, and a link there leads to the
    // staged build. The links have to exist before the computer starts, and their parent
    // directories before the links.
    const std::filesystem::path link = platform::hostPath(installed);
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_directory_symlink(std::string(VELMOR_STAGE_DIR) + installed, link);
  }
  sim::Machine machine;
  std::string error;
  ASSERT_TRUE(sim::MachineFile::read(RUN_MACHINE_FILE, machine, error)) << error;
  std::unique_ptr<sim::SimulatedComputer> computer;
  // The virtual clock stands still unless something moves it, so the start runs with the clock
  // advancing alongside.
  platform::clock::runAdvancing([&] {
    computer = sim::SimulatedComputer::start(machine, error, sim::SimulatedComputer::Audio::Served);
  });
  ASSERT_NE(computer, nullptr) << error;
  // Sorted, so that the result does not depend on the order in which the registry lists its
  // devices.
  const auto published = [] {
    std::vector<std::string> uids;
    for (AudioObjectID device : platform::coreaudio::AudioObjectRegistry::shared().devices())
      uids.push_back(audioDeviceUID(device));
    std::sort(uids.begin(), uids.end());
    return uids;
  };
  // The audio server takes them in on its own queue.
  std::vector<std::string> uids;
  // Up to 500 steps of 10 ms, which is 5 seconds of virtual time; the loop ends with the first
  // device that appears.
  for (int ms = 0; ms < 5000 && uids.empty(); ms += 10) {
    platform::clock::advance(10 * kMillisecond);
    uids = published();
  }
  // rfind with position 0 can match only at the start, so this is a prefix test. Whatever follows
  // the serial number in the identifier is left open, and one matching device is enough.
  EXPECT_TRUE(std::any_of(uids.begin(), uids.end(), [](const std::string& uid) {
    return uid.rfind("VelmorUSBAudioEngine2:2f5a:0102:0100:QK20:S-QK20-0001", 0) == 0;
  })) << testing::PrintToString(uids);
  // Unplugged, they go. The mixer is kept beyond the unplug, so that its
  // thread ends here and not while the clock moves.
  const auto ports = computer->midiPorts(0x14100000);
  platform::clock::runAdvancing([&] { computer->unplug(0x14100000); });
  // uids still holds the devices seen before the unplug, so the loop runs until the list is empty.
  // If time runs out, the check below prints what is left.
  for (int ms = 0; ms < 5000 && !uids.empty(); ms += 10) {
    platform::clock::advance(10 * kMillisecond);
    uids = published();
  }
  EXPECT_EQ(uids, std::vector<std::string>{});
  // Locals are destroyed in reverse order, which would let go of ports before the computer. The
  // reset ends the computer first, while the mixers are still held.
  computer.reset();
}

TEST_F(SimulatedComputerTest, WritesTheModelListAsTheInstallerWould) {
  // The returned computer is not kept, so it is already gone when the preference is read: the list
  // has to outlive it.
  start(R"({"bulkModels": ["QK20", "QK10"]})");
  CFStringRef domain = CFStringCreateWithCString(
      kCFAllocatorDefault, sim::UsbMidiDriver::kPreferencesDomain, kCFStringEncodingUTF8);
  // The value is read for any user and any host, the scope of a setting that holds for the whole
  // machine.
  auto models = static_cast<CFArrayRef>(CFPreferencesCopyValue(
      CFSTR("BulkModels"), domain, kCFPreferencesAnyUser, kCFPreferencesAnyHost));
  CFRelease(domain);
  ASSERT_NE(models, nullptr);
  std::vector<uint32_t> entries;
  for (CFIndex i = 0; i < CFArrayGetCount(models); ++i) {
    SInt32 value = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(CFArrayGetValueAtIndex(models, i)),
                     kCFNumberSInt32Type, &value);
    // The number is read as signed, so an entry with its top bit set arrives negative; the cast
    // restores the unsigned value.
    entries.push_back(static_cast<uint32_t>(value));
  }
  CFRelease(models);
  // Vendor ID in the upper half, product ID in the lower: 0x1234 and 0x0010 would make 0x12340010.
  // The vendor ID is widened before the shift so that a high one can't run into the sign bit of an
  // int.
  const auto entry = [](const sim::UsbDeviceProfile& p) {
    return (uint32_t{p.vendorID} << 16) | p.productID;
  };
  // The order is that of the JSON list, QK20 before QK10, and not sorted.
  EXPECT_EQ(entries,
            (std::vector<uint32_t>{entry(sim::qk20UsbProfile()), entry(sim::qk10UsbProfile())}));
}

TEST_F(SimulatedComputerTest, APluggedDeviceIsOnTheUsbBusWithItsIdentity) {
  auto computer = start(R"({"devices": [{"model": "QK20", "locationID": "0x14300000"}]})");
  // The expected profile comes from a second machine that is only parsed and never started, so it
  // puts nothing on the bus.
  const sim::UsbDeviceProfile profile =
      sim::SimulatedComputer::profileOf(machine(R"({"devices": [{"model": "QK20"}]})").devices[0]);
  IOUSBHostDevice* device = computer->usbHostDevice(0x14300000);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(OSDynamicCast(OSNumber, device->getProperty("locationID"))->unsigned32BitValue(),
            0x14300000u);
  EXPECT_EQ(OSDynamicCast(OSNumber, device->getProperty("idProduct"))->unsigned16BitValue(),
            profile.productID);
  // 0x14100000 is where the device would be by default; the location in the file replaces that
  // place and does not add to it.
  EXPECT_EQ(computer->usbHostDevice(0x14100000), nullptr);
  // Without a model list, no Core MIDI device.
  EXPECT_EQ(MIDIGetNumberOfDevices(), 0u);
}

TEST_F(SimulatedComputerTest, AMixersPortAnswersThroughCoreMidi) {
  auto computer = start(R"({"bulkModels": ["QK20"], "devices": [{"model": "QK20"}]})");
  MidiClient client;
  // Listening comes before sending, or the answer would have no connected port to reach.
  ASSERT_EQ(client.listen(0x14100111), noErr);
  constexpr uint8_t M = model_config::kMakerMidiId;
  ASSERT_EQ(client.send(0x14100112, {0xF0, M, 0x30, 0x3E, 0x14, 0x00, 0x05, 0xF7}), noErr);
  // The answer is made on a receive thread, so the list is complete only once that thread waits
  // again.
  settle();
  // One callback with one packet. The answer repeats the request with 0x30 turned into 0x10 and a
  // single byte 0x00 added before the closing 0xF7.
  EXPECT_EQ(
      client.lists(),
      (std::vector<std::vector<Bytes>>{{{0xF0, M, 0x10, 0x3E, 0x14, 0x00, 0x05, 0x00, 0xF7}}}));
}

TEST_F(SimulatedComputerTest, EachDeviceHasAMixerOfItsOwnModel) {
  auto computer =
      start(R"({"devices": [{"model": "QK20"}, {"model": "QK10"}, {"model": "TK10"}]})");
  const auto qk20 = computer->midiPorts(0x14100000);
  const auto qk10 = computer->midiPorts(0x14200000);
  ASSERT_EQ(qk20.size(), 1u);
  ASSERT_EQ(qk10.size(), 1u);
  // The vectors own the ports, so these plain pointers stay valid as long as qk20 and qk10 do.
  const auto* qk20Mixer = dynamic_cast<sim::SimulatedMixer*>(qk20[0].get());
  const auto* qk10Mixer = dynamic_cast<sim::SimulatedMixer*>(qk10[0].get());
  ASSERT_NE(qk20Mixer, nullptr);
  ASSERT_NE(qk10Mixer, nullptr);
  EXPECT_EQ(qk20Mixer->profile().name, "QK20");
  EXPECT_EQ(qk10Mixer->profile().name, "QK10");
  // The TK10 takes the third default location, 0x14300000, and has no MIDI port there, so the list
  // is empty and not an error.
  EXPECT_TRUE(computer->midiPorts(0x14300000).empty());
}

// Runs both machine files through the same checks. Each computer is destroyed at the end of its
// round, so the next one can use location 0x14100000 again.
TEST_F(SimulatedComputerTest, TheQK10MachinesHaveAStandardAndACollaborationMixer) {
  struct Case {
    const char* file;
    uint8_t edition;
    std::string records;
  };
  // The standard machine is expected to carry the records of the model's own profile. The
  // collaboration records are given with their length, 48 for three records of 16 bytes, since the
  // text would otherwise end at the first NUL.
  const std::string standard = sim::mixerProfile("QK10")->firmwareVersion;
  for (const Case& c :
       {Case{"QK10.json", 0, standard},
        Case{"QK10-collab.json", 1,
             std::string("BOOT\0\0\0\0V1.00\0\0\0MAIN\0\0\0\0V1.50\0\0\0DICE\0\0\0\0V2.00\0\0\0",
                         48)}}) {
    // Names the machine file in a failure message, which the line number alone would not tell.
    SCOPED_TRACE(c.file);
    sim::Machine machine;
    std::string error;
    ASSERT_TRUE(sim::MachineFile::read(std::string(MACHINES_DIR) + "/" + c.file, machine, error))
        << error;
    auto computer = sim::SimulatedComputer::start(machine, error);
    ASSERT_NE(computer, nullptr) << error;
    const auto ports = computer->midiPorts(0x14100000);
    ASSERT_EQ(ports.size(), 1u);
    auto* mixer = dynamic_cast<sim::SimulatedMixer*>(ports[0].get());
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->profile().name, "QK10");
    // The edition from the machine file is what the mixer reports as its model ID: 0 for standard,
    // 1 for collaboration.
    EXPECT_EQ(mixer->modelId(), c.edition);
    EXPECT_EQ(mixer->firmwareVersion(), c.records);
  }
}

TEST_F(SimulatedComputerTest, AKnobTurnedOnThePluggedMixerReachesTheHost) {
  auto computer = start(R"({"bulkModels": ["QK20"], "devices": [{"model": "QK20"}]})");
  const auto ports = computer->midiPorts(0x14100000);
  ASSERT_EQ(ports.size(), 1u);
  auto* mixer = dynamic_cast<sim::SimulatedMixer*>(ports[0].get());
  ASSERT_NE(mixer, nullptr);
  MidiClient client;
  ASSERT_EQ(client.listen(0x14100111), noErr);
  // The knob is turned on the mixer itself, as a hand would do it, and only after the client
  // listens.
  ASSERT_TRUE(mixer->turnKnob(233, 0, 20));
  settle();
  constexpr uint8_t M = model_config::kMakerMidiId;
  // MIDI data bytes carry 7 bits, so 233 is sent as 0x01 0x69: 1 * 128 + 105. The value 20 is the
  // 0x14 just before the closing 0xF7.
  EXPECT_EQ(
      client.lists(),
      (std::vector<std::vector<Bytes>>{{{0xF0, M, 0x10, 0x3E, 0x14, 0x01, 0x01, 0x00, 0x01, 0x69,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0xF7}}}));
  EXPECT_TRUE(computer->midiPorts(0x14200000).empty());
}

TEST_F(SimulatedComputerTest, UnpluggingRemovesTheCoreMidiDevice) {
  auto computer = start(R"({"bulkModels": ["QK20"], "devices": [{"model": "QK20"}]})");
  ASSERT_NE(findID(0x14100100), 0u);
  // The Core MIDI device is gone as soon as unplug returns, without any settling. A second unplug
  // finds nothing at the location and says so with false.
  EXPECT_TRUE(computer->unplug(0x14100000));
  EXPECT_EQ(findID(0x14100100), 0u);
  EXPECT_FALSE(computer->unplug(0x14100000));
  std::string error;
  // The same location brings back the same unique ID, even with an empty serial number.
  sim::MachineDevice again{"QK20", 0x14100000, "", 0x0100, 2};
  EXPECT_TRUE(computer->plug(again, error)) << error;
  EXPECT_NE(findID(0x14100100), 0u);
  // A location holds one device at a time; the refused plug names the location in its message.
  EXPECT_FALSE(computer->plug(again, error));
  EXPECT_EQ(error, "a device is already at location 0x14100000");
}

// A mixer asked to enter its update mode reboots as the real one does: off
// the bus for a while, then back in update mode.
TEST_F(SimulatedComputerTest, AMixerEnteringUpdateModeRebootsThroughTheBus) {
  auto computer = start(R"({"bulkModels": ["QK20"], "devices": [{"model": "QK20"}]})");
  // Held as a shared pointer through the reboot, so the last check asks the very mixer that was
  // given the message.
  auto mixer =
      std::dynamic_pointer_cast<sim::SimulatedMixer>(computer->midiPorts(0x14100000).at(0));
  ASSERT_NE(mixer, nullptr);
  const uint8_t enter[] = {
      0xF0, model_config::kMakerMidiId, 0x30, 0x3E, 0x14, 0x00, 0x70, 0x0A, 0x01, 0xF7};
  // Handed straight to the mixer, without a Core MIDI client in between.
  mixer->fromHost(enter);
  // Watched a millisecond at a time: gone, then back.
  constexpr uint64_t kMs = 1'000'000;
  uint64_t off = 0;
  bool back = false;
  // Twice the reboot time bounds the loop, so a device that never returns fails the test and does
  // not hang it.
  for (uint64_t t = 0; t < 2 * sim::SimulatedComputer::kRebootNanos && !back; t += kMs) {
    if (computer->usbHostDevice(0x14100000) == nullptr) {
      off += kMs;
    } else {
      // The device may still be on the bus in the first samples. It counts as back only after it
      // was missing at least once.
      back = off > 0;
    }
    platform::clock::advance(kMs);
  }
  EXPECT_TRUE(back);
  // Sampled each millisecond; the reboot's thread may start its pause a little late.
  EXPECT_GE(off + kMs, sim::SimulatedComputer::kRebootNanos);
  EXPECT_NE(findID(0x14100100), 0u);
  EXPECT_TRUE(mixer->inUpdateMode());
}

// Pulled out while it reboots: the device stays gone instead of coming back,
// and the unplug touches nothing of the bus it already left.
TEST_F(SimulatedComputerTest, ADeviceUnpluggedWhileItRebootsStaysGone) {
  auto computer = start(R"({"bulkModels": ["QK20"], "devices": [{"model": "QK20"}]})");
  // Starts as true, so the false expected at the end can only come from reconnect.
  bool back = true;
  // reconnect blocks for the whole second of its pause, so it needs a thread of its own while the
  // test pulls the device out.
  std::thread reboot([&] { back = computer->reconnect(0x14100000, 1'000'000'000); });
  // Without this wait the checks could run before the other thread has taken the device off the
  // bus.
  platform::clock::waitForThread(reboot.get_id());
  EXPECT_EQ(computer->usbHostDevice(0x14100000), nullptr);
  // A rebooting device still counts as plugged in although the bus no longer shows it, so this
  // unplug succeeds. The one at the end finds nothing.
  EXPECT_TRUE(computer->unplug(0x14100000));
  // Moves the clock by exactly the pause, so that reconnect can wake up and return; the join would
  // otherwise wait for good. The result is read only after the join.
  platform::clock::advance(1'000'000'000);
  reboot.join();
  EXPECT_FALSE(back);
  EXPECT_EQ(computer->usbHostDevice(0x14100000), nullptr);
  EXPECT_EQ(findID(0x14100100), 0u);
  EXPECT_FALSE(computer->unplug(0x14100000));
}

TEST_F(SimulatedComputerTest, TheMachinesPublishDelayHoldsTheCoreMidiDeviceBack) {
  auto computer = start(
      R"({"bulkModels": ["QK20"], "midiPublishDelayMs": 2000, "devices": [{"model": "QK20"}]})");
  // 1999 ms, one short of the delay. The next millisecond completes the 2000, and the device must
  // be there at that moment and not before.
  platform::clock::advance(1999'000'000);
  EXPECT_EQ(findID(0x14100100), 0u);
  platform::clock::advance(1'000'000);
  EXPECT_NE(findID(0x14100100), 0u);
}

}  // namespace
