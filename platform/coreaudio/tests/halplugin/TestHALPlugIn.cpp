// A small HAL plug-in for the audio server's tests: one device (id 2) with
// an input stream (3), an output stream (4) and a control (5), a settable
// nominal rate whose change the plug-in asks the host to carry out, and IO
// that fills input with 0.25 and keeps the first output sample. Hooks for
// the test, looked up by name: add a second device, report the device list,
// and misbehave in one of the ways a server must survive.

#include <CoreAudio/AudioServerPlugIn.h>
#include <PlatformClock/PlatformClock.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

constexpr AudioObjectPropertySelector kNominalSampleRate = 0x6E737274;  // 'nsrt'
constexpr AudioObjectID kDevice = 2;
constexpr AudioObjectID kInputStream = 3;
constexpr AudioObjectID kOutputStream = 4;
constexpr AudioObjectID kControl = 5;
constexpr AudioObjectID kSecondDevice = 6;

AudioServerPlugInHostRef gHost = nullptr;
std::mutex gLock;  // guards the state below
std::vector<AudioObjectID> gDevices{kDevice};
Float64 gRate = 48000;
AudioStreamBasicDescription gFormats[2] = {
    {48000, kAudioFormatLinearPCM, kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked, 8, 1, 8, 2,
     32, 0},
    {48000, kAudioFormatLinearPCM, kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked, 8, 1, 8, 2,
     32, 0}};
std::atomic<int> gStarts{0};
std::atomic<int> gPerformed{0};
std::atomic<UInt64> gStartHost{0};  // when IO last started: the clock's sample time 0
std::atomic<Float32> gLastOutput{0};

// The ways of misbehaving, as TestHALPlugIn_Misbehave takes them.
enum Misbehaviour : int {
  kBehaves = 0,
  kThrows = 1,           // every entry past QueryInterface throws
  kHugeSizes = 2,        // every size asked is nearly 4 GB
  kOverReports = 3,      // every read claims 64 bytes more than it wrote
  kRefusesStart = 4,     // StartIO fails
  kReportsInReads = 5,   // a read of a device's streams reports its name at once
  kReportsInStop = 6,    // StopIO reports the device list
  kBlocksNameReads = 7,  // a read of a device's name waits until this ends
  kReenumerates = 8,     // Initialize drops the first device, waits 1 s, lists it again
  kHoldsStarts = 9,      // StartIO waits until this ends
};
std::atomic<int> gMisbehaviour{kBehaves};
std::mutex gBlockLock;  // guards gBlockedReads, the ends of kBlocksNameReads, gStarts' changes
std::condition_variable gBlockChanged;
int gBlockedReads = 0;
int gHeldStarts = 0;

void blockIfAsked(const AudioObjectPropertyAddress& address) {
  if (address.mSelector != kAudioObjectPropertyName) return;
  std::unique_lock lock(gBlockLock);
  if (gMisbehaviour != kBlocksNameReads) return;
  ++gBlockedReads;
  platform::clock::notifyAll(gBlockChanged);
  platform::clock::wait(lock, gBlockChanged, [] { return gMisbehaviour != kBlocksNameReads; });
  --gBlockedReads;
}

void throwIfAsked() {
  if (gMisbehaviour == kThrows) throw std::runtime_error("test plug-in misbehaves");
}

AudioServerPlugInDriverInterface gTable;
AudioServerPlugInDriverInterface* gTablePointer = &gTable;

bool isDevice(AudioObjectID id) {
  return id == kDevice || (id == kSecondDevice && gDevices.size() > 1);
}

bool known(AudioObjectID id) {
  return id == kAudioObjectPlugInObject || isDevice(id) || id == kInputStream ||
         id == kOutputStream || id == kControl;
}

// The value of a property as bytes; false when the object has none.
bool value(AudioObjectID id, const AudioObjectPropertyAddress& address, std::vector<UInt8>& out) {
  auto put = [&](const void* bytes, size_t size) {
    out.assign(static_cast<const UInt8*>(bytes), static_cast<const UInt8*>(bytes) + size);
    return true;
  };
  std::lock_guard lock(gLock);
  const AudioObjectPropertySelector selector = address.mSelector;
  if (id == kAudioObjectPlugInObject) {
    if (selector == kAudioPlugInPropertyDeviceList) {
      return put(gDevices.data(), gDevices.size() * sizeof(AudioObjectID));
    }
    return false;
  }
  if (isDevice(id)) {
    if (selector == kAudioObjectPropertyName || selector == kAudioDevicePropertyDeviceUID) {
      CFStringRef text = selector == kAudioObjectPropertyName
                             ? (id == kDevice ? CFSTR("Quenhardt TK9X") : CFSTR("Second"))
                             : (id == kDevice ? CFSTR("TestHAL:1") : CFSTR("TestHAL:2"));
      return put(&text, sizeof text);
    }
    if (selector == kNominalSampleRate) return put(&gRate, sizeof gRate);
    if (selector == kAudioDevicePropertyRelatedDevices) {
      // Every device, and one id that names no device.
      std::vector<AudioObjectID> related = gDevices;
      related.push_back(kControl);
      return put(related.data(), related.size() * sizeof(AudioObjectID));
    }
    if (selector == kAudioDevicePropertyStreams && id == kDevice) {
      const AudioObjectID stream =
          address.mScope == kAudioObjectPropertyScopeInput ? kInputStream : kOutputStream;
      return put(&stream, sizeof stream);
    }
    if (selector == kAudioObjectPropertyControlList && id == kDevice) {
      return put(&kControl, sizeof kControl);
    }
    if (selector == kAudioObjectPropertyClass) {
      const UInt32 classID = kAudioDeviceClassID;
      return put(&classID, sizeof classID);
    }
    return false;
  }
  if ((id == kInputStream || id == kOutputStream) &&
      selector == kAudioStreamPropertyVirtualFormat) {
    return put(&gFormats[id - kInputStream], sizeof(AudioStreamBasicDescription));
  }
  return false;
}

bool settable(AudioObjectID id, AudioObjectPropertySelector selector) {
  return (id == kDevice && selector == kNominalSampleRate) ||
         ((id == kInputStream || id == kOutputStream) &&
          selector == kAudioStreamPropertyVirtualFormat);
}

HRESULT QueryInterface(void* driver, REFIID iid, LPVOID* out) {
  CFUUIDRef asked = CFUUIDCreateFromUUIDBytes(nullptr, iid);
  const bool ours =
      CFEqual(asked, kAudioServerPlugInDriverInterfaceUUID) || CFEqual(asked, IUnknownUUID);
  CFRelease(asked);
  if (!ours) return HRESULT(0x80000004);
  *out = driver;
  return 0;
}
ULONG AddRef(void*) {
  return 1;
}
ULONG Release(void*) {
  return 1;
}
void listFirstDevice(bool listed);

OSStatus Initialize(AudioServerPlugInDriverRef, AudioServerPlugInHostRef host) {
  throwIfAsked();
  gHost = host;
  if (gMisbehaviour == kReenumerates) {
    listFirstDevice(false);
    platform::clock::sleepFor(1'000'000'000);
    listFirstDevice(true);
  }
  return 0;
}
OSStatus CreateDevice(AudioServerPlugInDriverRef, CFDictionaryRef,
                      const AudioServerPlugInClientInfo*, AudioObjectID*) {
  return kAudioHardwareUnsupportedOperationError;
}
OSStatus DestroyDevice(AudioServerPlugInDriverRef, AudioObjectID) {
  return kAudioHardwareUnsupportedOperationError;
}
OSStatus Client(AudioServerPlugInDriverRef, AudioObjectID, const AudioServerPlugInClientInfo*) {
  return 0;
}
OSStatus Perform(AudioServerPlugInDriverRef, AudioObjectID, UInt64 action, void*) {
  throwIfAsked();
  std::lock_guard lock(gLock);
  gRate = Float64(action);
  ++gPerformed;
  return 0;
}
OSStatus Abort(AudioServerPlugInDriverRef, AudioObjectID, UInt64, void*) {
  return 0;
}
Boolean HasProperty(AudioServerPlugInDriverRef, AudioObjectID id, pid_t,
                    const AudioObjectPropertyAddress* address) {
  throwIfAsked();
  std::vector<UInt8> bytes;
  return address && value(id, *address, bytes);
}
OSStatus IsPropertySettable(AudioServerPlugInDriverRef, AudioObjectID id, pid_t,
                            const AudioObjectPropertyAddress* address, Boolean* out) {
  throwIfAsked();
  std::vector<UInt8> bytes;
  if (!known(id)) return kAudioHardwareBadObjectError;
  if (!value(id, *address, bytes)) return kAudioHardwareUnknownPropertyError;
  *out = settable(id, address->mSelector);
  return 0;
}
OSStatus GetPropertyDataSize(AudioServerPlugInDriverRef, AudioObjectID id, pid_t,
                             const AudioObjectPropertyAddress* address, UInt32, const void*,
                             UInt32* out) {
  throwIfAsked();
  std::vector<UInt8> bytes;
  if (!known(id)) return kAudioHardwareBadObjectError;
  if (!value(id, *address, bytes)) return kAudioHardwareUnknownPropertyError;
  *out = gMisbehaviour == kHugeSizes ? 0xFFFFFFF0 : UInt32(bytes.size());
  return 0;
}
OSStatus GetPropertyData(AudioServerPlugInDriverRef, AudioObjectID id, pid_t,
                         const AudioObjectPropertyAddress* address, UInt32, const void*,
                         UInt32 size, UInt32* outSize, void* out) {
  throwIfAsked();
  if (address) blockIfAsked(*address);
  std::vector<UInt8> bytes;
  if (!known(id)) return kAudioHardwareBadObjectError;
  if (!value(id, *address, bytes)) return kAudioHardwareUnknownPropertyError;
  if (size < bytes.size()) return kAudioHardwareBadPropertySizeError;
  std::memcpy(out, bytes.data(), bytes.size());
  // A CF value is handed out retained.
  if (address->mSelector == kAudioObjectPropertyName ||
      address->mSelector == kAudioDevicePropertyDeviceUID) {
    CFRetain(*static_cast<CFStringRef*>(out));
  }
  *outSize = UInt32(bytes.size()) + (gMisbehaviour == kOverReports ? 64 : 0);
  if (gMisbehaviour == kReportsInReads && address->mSelector == kAudioDevicePropertyStreams) {
    const AudioObjectPropertyAddress name{kAudioObjectPropertyName, kAudioObjectPropertyScopeGlobal,
                                          0};
    gHost->PropertiesChanged(gHost, id, 1, &name);
  }
  return 0;
}
OSStatus SetPropertyData(AudioServerPlugInDriverRef, AudioObjectID id, pid_t,
                         const AudioObjectPropertyAddress* address, UInt32, const void*,
                         UInt32 size, const void* data) {
  throwIfAsked();
  if (!known(id)) return kAudioHardwareBadObjectError;
  if (!settable(id, address->mSelector)) return kAudioHardwareUnsupportedOperationError;
  if (address->mSelector == kNominalSampleRate) {
    if (size != sizeof(Float64)) return kAudioHardwareBadPropertySizeError;
    Float64 rate = 0;
    std::memcpy(&rate, data, sizeof rate);
    // The rate changes only when the host carries the change out.
    return gHost->RequestDeviceConfigurationChange(gHost, kDevice, UInt64(rate), nullptr);
  }
  if (size != sizeof(AudioStreamBasicDescription)) return kAudioHardwareBadPropertySizeError;
  {
    std::lock_guard lock(gLock);
    std::memcpy(&gFormats[id - kInputStream], data, size);
  }
  const AudioObjectPropertyAddress changed{kAudioStreamPropertyVirtualFormat,
                                           kAudioObjectPropertyScopeGlobal, 0};
  return gHost->PropertiesChanged(gHost, id, 1, &changed);
}
OSStatus StartIO(AudioServerPlugInDriverRef, AudioObjectID, UInt32) {
  throwIfAsked();
  if (gMisbehaviour == kRefusesStart) return kAudioHardwareIllegalOperationError;
  std::unique_lock lock(gBlockLock);
  if (gMisbehaviour == kHoldsStarts) {
    ++gHeldStarts;
    platform::clock::notifyAll(gBlockChanged);
    platform::clock::wait(lock, gBlockChanged, [] { return gMisbehaviour != kHoldsStarts; });
    --gHeldStarts;
  }
  if (gStarts++ == 0) gStartHost = platform::clock::nowNanos();
  platform::clock::notifyAll(gBlockChanged);
  return 0;
}
OSStatus StopIO(AudioServerPlugInDriverRef, AudioObjectID, UInt32) {
  throwIfAsked();
  {
    std::lock_guard lock(gBlockLock);
    --gStarts;
    platform::clock::notifyAll(gBlockChanged);
  }
  if (gMisbehaviour == kReportsInStop) {
    const AudioObjectPropertyAddress list{kAudioPlugInPropertyDeviceList,
                                          kAudioObjectPropertyScopeGlobal, 0};
    gHost->PropertiesChanged(gHost, kAudioObjectPlugInObject, 1, &list);
  }
  return 0;
}
OSStatus GetZeroTimeStamp(AudioServerPlugInDriverRef, AudioObjectID, UInt32, Float64* sampleTime,
                          UInt64* hostTime, UInt64* seed) {
  throwIfAsked();
  // A clock that runs at the nominal rate from the start of IO, stamped
  // every 16384 frames; it stands at one period when IO starts, so a first
  // cycle has input to read.
  constexpr UInt64 kPeriod = 16384;
  const Float64 rate = gRate;
  const UInt64 start = gStartHost;
  const UInt64 elapsed = UInt64(Float64(platform::clock::nowNanos() - start) * rate / 1e9);
  const UInt64 zero = elapsed / kPeriod * kPeriod;
  *sampleTime = Float64(zero + kPeriod);
  *hostTime = start + UInt64(Float64(zero) * 1e9 / rate);
  *seed = 1;
  return 0;
}
OSStatus WillDo(AudioServerPlugInDriverRef, AudioObjectID, UInt32, UInt32 operation,
                Boolean* willDo, Boolean* inPlace) {
  throwIfAsked();
  *willDo = operation == kAudioServerPlugInIOOperationReadInput ||
            operation == kAudioServerPlugInIOOperationWriteMix;
  *inPlace = true;
  return 0;
}
OSStatus Begin(AudioServerPlugInDriverRef, AudioObjectID, UInt32, UInt32, UInt32,
               const AudioServerPlugInIOCycleInfo*) {
  throwIfAsked();
  return 0;
}
OSStatus DoIO(AudioServerPlugInDriverRef, AudioObjectID, AudioObjectID, UInt32, UInt32 operation,
              UInt32 frames, const AudioServerPlugInIOCycleInfo*, void* buffer, void*) {
  throwIfAsked();
  auto* samples = static_cast<Float32*>(buffer);
  if (operation == kAudioServerPlugInIOOperationReadInput) {
    UInt32 channels = 0;
    {
      std::lock_guard lock(gLock);
      channels = gFormats[0].mChannelsPerFrame;
    }
    for (UInt32 i = 0; i < frames * channels; ++i) samples[i] = 0.25f;
  } else {
    gLastOutput = samples[0];
  }
  return 0;
}
OSStatus End(AudioServerPlugInDriverRef, AudioObjectID, UInt32, UInt32, UInt32,
             const AudioServerPlugInIOCycleInfo*) {
  throwIfAsked();
  return 0;
}

}  // namespace

extern "C" {
__attribute__((visibility("default"))) void TestHALPlugIn_ReportDevices();
}

namespace {

void listFirstDevice(bool listed) {
  {
    std::lock_guard lock(gLock);
    std::erase(gDevices, kDevice);
    if (listed) gDevices.insert(gDevices.begin(), kDevice);
  }
  TestHALPlugIn_ReportDevices();
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void* TestHALPlugIn_Create(CFAllocatorRef, CFUUIDRef type) {
  if (!CFEqual(type, kAudioServerPlugInTypeUUID)) return nullptr;
  gTable = {nullptr,
            QueryInterface,
            AddRef,
            Release,
            Initialize,
            CreateDevice,
            DestroyDevice,
            Client,
            Client,
            Perform,
            Abort,
            HasProperty,
            IsPropertySettable,
            GetPropertyDataSize,
            GetPropertyData,
            SetPropertyData,
            StartIO,
            StopIO,
            GetZeroTimeStamp,
            WillDo,
            Begin,
            DoIO,
            End};
  return &gTablePointer;
}

// The running count of StartIO less StopIO, and the changes performed.
__attribute__((visibility("default"))) int TestHALPlugIn_Starts() {
  return gStarts;
}
__attribute__((visibility("default"))) int TestHALPlugIn_Performed() {
  return gPerformed;
}
__attribute__((visibility("default"))) Float32 TestHALPlugIn_LastOutput() {
  return gLastOutput;
}
// Reports the device list.
__attribute__((visibility("default"))) void TestHALPlugIn_ReportDevices() {
  const AudioObjectPropertyAddress list{kAudioPlugInPropertyDeviceList,
                                        kAudioObjectPropertyScopeGlobal, 0};
  gHost->PropertiesChanged(gHost, kAudioObjectPlugInObject, 1, &list);
}
// Adds the second device (once) and reports the device list.
__attribute__((visibility("default"))) void TestHALPlugIn_AddDevice() {
  {
    std::lock_guard lock(gLock);
    if (std::find(gDevices.begin(), gDevices.end(), kSecondDevice) == gDevices.end()) {
      gDevices.push_back(kSecondDevice);
    }
  }
  TestHALPlugIn_ReportDevices();
}
// One of the Misbehaviour codes; 0 behaves again.
__attribute__((visibility("default"))) void TestHALPlugIn_Misbehave(int misbehaviour) {
  std::lock_guard lock(gBlockLock);
  gMisbehaviour = misbehaviour;
  platform::clock::notifyAll(gBlockChanged);
}
// Waits until a read is held by kBlocksNameReads.
__attribute__((visibility("default"))) void TestHALPlugIn_AwaitBlockedRead() {
  std::unique_lock lock(gBlockLock);
  platform::clock::wait(lock, gBlockChanged, [] { return gBlockedReads > 0; });
}
// Waits until a StartIO is held by kHoldsStarts.
__attribute__((visibility("default"))) void TestHALPlugIn_AwaitHeldStart() {
  std::unique_lock lock(gBlockLock);
  platform::clock::wait(lock, gBlockChanged, [] { return gHeldStarts > 0; });
}
// Asks the host to carry out a rate change for this object.
__attribute__((visibility("default"))) OSStatus TestHALPlugIn_RequestChange(AudioObjectID object,
                                                                            UInt64 rate) {
  return gHost->RequestDeviceConfigurationChange(gHost, object, rate, nullptr);
}
// Waits until the running count of StartIO less StopIO is this.
__attribute__((visibility("default"))) void TestHALPlugIn_AwaitStarts(int starts) {
  std::unique_lock lock(gBlockLock);
  platform::clock::wait(lock, gBlockChanged, [&] { return gStarts == starts; });
}
// Lists the first device or leaves it out, and reports the device list.
__attribute__((visibility("default"))) void TestHALPlugIn_ListFirstDevice(bool listed) {
  listFirstDevice(listed);
}

}  // extern "C"
