#pragma once
// The sub-devices of one split kernel device (recovery flag 0x2000) over the
// real kernel driver on a simulated audio interface of one product, made,
// mapped and activated in the order the plug-in object creates them, with
// readers of their properties.

#include <CAException.h>
#include <CoreFoundation/CFString.h>

#include <cstring>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "VQUSBAudioDeviceA.h"
#include "VQUSBAudioDeviceD.h"
#include "VQUSBAudioDeviceI.h"
#include "VQUSBAudioDeviceS.h"
#include "sim/MixerUsbProfiles.h"

namespace halplugin_test {

constexpr UInt32 kSplitIntoSubDevices = 0x2000;
constexpr UInt32 kPublishChannelNames = 0x10;

// A sub-device of a layout: its class and index.
struct SubDeviceKind {
  char kind;  // 'S', 'A', 'D' or 'I'
  UInt32 index;
};

inline std::string Text(CFStringRef inString) {
  if (!inString) return "(null)";
  char buffer[512] = {};
  CFStringGetCString(inString, buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

class SubDeviceFixture : public DeviceFixture {
 protected:
  // A simulated interface of this model with these channel names (8 each
  // way, or none) and bit resolutions, split under these recovery flags.
  void plugInterface(const char* model, UInt16 productID, UInt32 flags,
                     const std::vector<std::string>& inputNames = {},
                     const std::vector<std::string>& outputNames = {},
                     const std::vector<UInt32>& bits = {24}) {
    plugProfile(sim::mixerUsbProfile(model, velmor_ids::kUsbVendorId, productID),
                flags | kSplitIntoSubDevices, inputNames, outputNames, bits);
  }
  // A device of this profile under exactly these recovery flags.
  void plugProfile(const sim::UsbDeviceProfile& profile, UInt32 flags,
                   const std::vector<std::string>& inputNames = {},
                   const std::vector<std::string>& outputNames = {},
                   const std::vector<UInt32>& bits = {24},
                   const std::vector<std::pair<std::string, std::vector<UInt32>>>& arrays = {}) {
    auto interface = std::make_shared<sim::SimulatedUsbDevice>(profile);
    // The interface's clock, as the mixers of the same descriptor set have it.
    interface->responder().setClock(0x29, 48000, {{44100, 48000, 0}, {88200, 96000, 0}});
    interface->responder().setClock(0x28, 48000, {});
    interface->responder().setSampleRate(48000);
    interface->responder().setChannelNames(true, inputNames);
    interface->responder().setChannelNames(false, outputNames);
    plugDevice(interface, flags, {48000, 44100}, bits, arrays);
  }

  // The layout's sub-devices over the first kernel device, mapped and
  // activated in order.
  void makeSubDevices(const std::vector<SubDeviceKind>& layout) {
    for (const SubDeviceKind& entry : layout) {
      const io_service_t service = copyKernelDevice();
      ASSERT_NE(service, 0u);
      const AudioObjectID id = VQUSBAudioObjectMap::GetNextObjectID();
      VQUSBAudioDevice* made = nullptr;
      switch (entry.kind) {
        case 'S':
          made = new VQUSBAudioDeviceS(id, service, entry.index);
          break;
        case 'A':
          made = new VQUSBAudioDeviceA(id, service, entry.index);
          break;
        case 'D':
          made = new VQUSBAudioDeviceD(id, service, entry.index);
          break;
        default:
          made = new VQUSBAudioDeviceI(id, service, entry.index);
          break;
      }
      ASSERT_TRUE(VQUSBAudioObjectMap::MapObject(id, made));
      subDevices.push_back(made);
    }
    VQUSBAudioPlugIn::sHost = host.Ref();
    for (VQUSBAudioDevice* subDevice : subDevices) {
      platform::clock::runAdvancing([&] { subDevice->Activate(); });
    }
  }

  // Deactivates and unmaps them, as the plug-in object removes them; the
  // map deletes each on the global serial queue.
  void removeSubDevices() {
    for (VQUSBAudioDevice* subDevice : subDevices) {
      if (subDevice->IsActive()) platform::clock::runAdvancing([&] { subDevice->Deactivate(); });
      VQUSBAudioObjectMap::UnmapObject(subDevice->GetObjectID(), subDevice);
    }
    subDevices.clear();
  }

  void TearDown() override {
    removeSubDevices();
    DeviceFixture::TearDown();
  }

  // The status of a read into a buffer of the size, and what it wrote.
  static OSStatus read(VQUSBAudioDevice* inDevice, AudioObjectID inID,
                       AudioObjectPropertyAddress inAddress, UInt32 inBufferSize,
                       std::vector<UInt8>& outBytes) {
    outBytes.assign(inBufferSize, 0);
    UInt32 written = 0;
    try {
      inDevice->GetPropertyData(inID, 0, inAddress, 0, nullptr, inBufferSize, written,
                                outBytes.data());
    } catch (const CAException& exception) {
      return exception.GetError();
    }
    outBytes.resize(written);
    return 0;
  }
  static UInt32 size(VQUSBAudioDevice* inDevice, AudioObjectID inID,
                     AudioObjectPropertyAddress inAddress) {
    return inDevice->GetPropertyDataSize(inID, 0, inAddress, 0, nullptr);
  }
  template <typename T>
  static T value(VQUSBAudioDevice* inDevice, AudioObjectID inID,
                 AudioObjectPropertyAddress inAddress) {
    std::vector<UInt8> bytes;
    EXPECT_EQ(read(inDevice, inID, inAddress, sizeof(T), bytes), 0);
    T result{};
    if (bytes.size() == sizeof(T)) std::memcpy(&result, bytes.data(), sizeof(T));
    return result;
  }
  // A string property as text; the reference handed out is released.
  static std::string text(VQUSBAudioDevice* inDevice, AudioObjectPropertySelector inSelector,
                          UInt32 inScope = kAudioObjectPropertyScopeGlobal, UInt32 inElement = 0) {
    CFStringRef string =
        value<CFStringRef>(inDevice, inDevice->GetObjectID(), {inSelector, inScope, inElement});
    std::string result = Text(string);
    if (string) CFRelease(string);
    return result;
  }

  std::vector<VQUSBAudioDevice*> subDevices;
};

}  // namespace halplugin_test
