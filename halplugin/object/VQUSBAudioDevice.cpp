/*
 * Presents a kernel audio device to the Core Audio host, with a control path and an IO path that
 * share little. Activate starts the observer thread, opens the hardware, then maps the stream and
 * control ids to this object. The first StartIO starts the kernel's hardware and maps its rings,
 * and the last StopIO undoes both. IO cycles copy between those rings and the host's buffer under
 * the IO mutex, held back while the mute timer runs. Kernel messages reach the observer thread,
 * which mutes or asks the host for a configuration change; PerformConfigChange then applies it and
 * ends with a short mute.
 */
#include "VQUSBAudioDevice.h"

#include <CADispatchQueue.h>
#include <CAException.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <PlatformClock/PlatformClock.h>
#include <syslog.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "VQUSBAudioDeviceProperties.h"
#include "VQUSBAudioModelGroups.h"
#include "VQUSBAudioObjectMap.h"
#include "VQUSBAudioPlugIn.h"

namespace {

// User-client methods and memory types of the kernel device.
enum : UInt32 {
  kMethodOpen = 0,
  kMethodClose = 1,
  kMethodStartHardware = 2,
  kMethodStopHardware = 3,
  kMethodGetControlValue = 4,
  kMethodSetControlValue = 5,
};
enum : UInt32 { kControlSampleRate = 0, kControlClockSource = 1, kControlStatusLockOwner = 2 };
enum : UInt32 { kMemoryStatus = 0, kMemoryInput = 1, kMemoryOutput = 2 };
enum : UInt32 { kMessageConfigurationChanged = 1, kMessagePowerState = 2 };

// The status block's fields, by byte offset.
constexpr size_t kStatusSampleTime = 0;
constexpr size_t kStatusHostTime = 8;
constexpr size_t kStatusSpinLock = 16;
constexpr size_t kStatusStreamingError = 20;
constexpr size_t kStatusInputWritePosition = 24;
// The least mapping OpenHardware accepts. The last field read, the write position at 24, ends at
// byte 28, so a block of this size covers every offset above.
constexpr UInt32 kStatusBlockBytes = 32;
constexpr UInt32 kLockFree = 0;
constexpr UInt32 kLockUser = 2;
// The kernel holds the word for two 64-bit stores: a word still taken
// after this many yields, longer than a writer preempted on a loaded
// machine waits for the processor, is held by one that will not let go.
constexpr UInt32 kLockSpinLimit = 10000;

// The kernel's message as the plug-in receives it.
constexpr CFIndex kMessageBytes = 32;
// The two words follow a Mach message header of 24 bytes. They take bytes 24 to 27 and 28 to 31,
// so a message of kMessageBytes holds both.
constexpr size_t kMessageType = 24;
constexpr size_t kMessageValue = 28;

constexpr UInt32 kObserverThreadPriority = 31;
// Only an upper limit on one pass of the run loop. The stop source wakes the loop at once, so
// stopping does not wait for this to run out.
constexpr CFTimeInterval kObserverRunSeconds = 60;
// The input wait: at most this many sleeps of this length.
constexpr UInt32 kInputWaitMaxTries = 7;
// Seven sleeps of 125 microseconds ask for 875 microseconds at most, though the scheduler may
// stretch each one.
constexpr UInt64 kInputWaitSleepNanos = 125'000;

// The kernel writes this memory while it is read here, so each load is atomic. atomic_ref needs a
// non-const object, hence the cast, though nothing is written. The offset must be aligned for
// Value, as 0 and 8 are for 64 bits and 24 is for 32.
template <typename Value>
Value LoadShared(const UInt8* inBlock, size_t inOffset) {
  return std::atomic_ref<Value>(*reinterpret_cast<Value*>(const_cast<UInt8*>(inBlock) + inOffset))
      .load(std::memory_order_acquire);
}

// Yields instead of spinning hot, so that a preempted holder of the lock word can get the
// processor and release it.
void Pause() {
  std::this_thread::yield();
}

}  // namespace

// Only reserves the ids and looks up the registry objects: no connection is opened and no id leads
// here until Activate. The engine is found first because both streams are looked up beneath it.
VQUSBAudioDevice::VQUSBAudioDevice(AudioObjectID inObjectID, io_object_t inKernelDevice)
    : VQUSBAudioObject(inObjectID, kAudioDeviceClassID, kAudioObjectClassID,
                       kAudioObjectPlugInObject),
      mKernelDevice(inKernelDevice),
      mInputStreamID(VQUSBAudioObjectMap::GetNextObjectID()),
      mOutputStreamID(VQUSBAudioObjectMap::GetNextObjectID()),
      mClockControlID(VQUSBAudioObjectMap::GetNextObjectID()),
      mObserverThread(ObserverThreadEntry, this, kObserverThreadPriority,
                      "VQUSBAudioDevice observer") {
  VQUSBAudioIOKitObject::CopyProperty_CACFString(inKernelDevice, CFSTR("device UID"), mDeviceUID);
  mEngine = VQUSBAudioIOKitObject::CopyChildByClassName(inKernelDevice, "VelmorUSBAudioEngine3");
  mInputStream = VQUSBAudioIOKitObject::CopyChildByClassName(mEngine.GetObject(),
                                                             "VelmorUSBAudioInputStream3");
  mOutputStream = VQUSBAudioIOKitObject::CopyChildByClassName(mEngine.GetObject(),
                                                              "VelmorUSBAudioOutputStream3");
  CAMutex::Locker state(mStateMutex);
  mKernelDevice.CopyProperty_UInt32(CFSTR("RecoveryFlags"), mRecoveryFlags);
  mKernelDevice.CopyProperty_UInt32(CFSTR("idProduct"), mProductID);
}

VQUSBAudioDevice::~VQUSBAudioDevice() = default;

// The observer thread has to come first, since it creates the notification port that the last step
// hands to the kernel. StartObserverThread returns only after the thread has tried to create the
// port, so the test of mNotificationPort sees the result.
void VQUSBAudioDevice::Activate() {
  const AudioObjectID ids[] = {mInputStreamID, mOutputStreamID, mClockControlID};
  StartObserverThread();
  try {
    OpenHardware();
    for (AudioObjectID id : ids) {
      if (!VQUSBAudioObjectMap::MapObject(id, this)) {
        throw CAException(kAudioHardwareIllegalOperationError);
      }
    }
    VQUSBAudioObject::Activate();
    // The port is connected last, when the ids are mapped and the object is active, so a message
    // cannot set off a configuration change for a device the host cannot reach yet.
    if (mNotificationPort) {
      mKernelDevice.SetConnectionNotificationPort(0, CFMachPortGetPort(mNotificationPort), nullptr);
    }
  } catch (...) {
    // Undone in full, so the creator can drop an object with nothing
    // running against it.
    Deactivate();
    throw;
  }
}

// Holds the state mutex throughout, including the wait for the observer thread to finish. Code run
// on that thread must therefore not wait for the state mutex, or the two would block each other.
// Activate also calls this after a failure at any of its steps, so each part has to cope with work
// that was never done.
void VQUSBAudioDevice::Deactivate() {
  CAMutex::Locker state(mStateMutex);
  {
    CAMutex::Locker io(mIOMutex);
    VQUSBAudioObject::Deactivate();
    for (AudioObjectID id : {mInputStreamID, mOutputStreamID, mClockControlID}) {
      VQUSBAudioObjectMap::UnmapObject(id, this);
    }
  }
  // A device unplugged while streaming: the rings go with it, so no IO
  // cycle writes through them afterwards. The kernel may sleep while it
  // stops and closes, so the IO lock is not held across those calls: an IO
  // cycle waiting on it would hold up everything waiting for that cycle.
  if (mRunCount != 0) {
    ReleaseRings();
    mKernelDevice.CallMethod(kMethodStopHardware, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr,
                             nullptr);
    // With the count at 0, a StopIO that arrives later returns at once instead of stopping the
    // hardware a second time.
    mRunCount = 0;
  }
  // The connection goes before the observer thread, so the kernel's side is closed by the time the
  // port it sends to is invalidated.
  CloseHardware();
  StopObserverThread();
}

void VQUSBAudioDevice::OpenHardware() {
  mKernelDevice.OpenConnection(0);
  mKernelDevice.CallMethod(kMethodOpen, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
  UInt32 size = 0;
  void* block = mKernelDevice.MapMemory(kMemoryStatus, 0, size);
  // A null mapping is let through, and the readers of the status block test for it. A block that
  // is too short is refused instead, because the fixed offsets would reach past its end.
  if (block && size < kStatusBlockBytes) {
    mKernelDevice.ReleaseMemory(block, kMemoryStatus);
    throw CAException(kAudioHardwareIllegalOperationError);
  }
  // An owner value is used only if it fits in 32 bits and its low byte is kLockUser. For example
  // 0x0102 is taken as it is, while 0x0103 and 0x100000002 both fall back to plain 2.
  UInt64 owner = 0;
  UInt32 outputs = 1;
  const UInt64 control = kControlStatusLockOwner;
  // A kernel that hands out no owner value takes plain user from its readers.
  if (mKernelDevice.CallMethod(kMethodGetControlValue, &control, 1, nullptr, 0, &owner, &outputs,
                               nullptr, nullptr) != KERN_SUCCESS ||
      outputs != 1 || UInt32(owner) != owner || (owner & 0xFF) != kLockUser) {
    owner = kLockUser;
  }
  {
    // The block and its lock value are published in one hold, so GetZeroTimeStamp cannot find the
    // block while the lock value is still 0, which is also the value of a free word.
    CAMutex::Locker io(mIOMutex);
    mStatusBlock = static_cast<UInt8*>(block);
    mLockValue = UInt32(owner);
  }
  // Fills the cached rate, ring size and latencies now, so that they can be asked for before IO
  // has ever started.
  CAMutex::Locker state(mStateMutex);
  _HW_GetSampleRate();
  _HW_GetRingBufferFrameSize();
  ReadLatencies();
}

// Unmapping and clearing the pointer share one hold of the IO mutex, so the IO thread sees either
// a mapped block or null. The close call travels over the connection and so has to precede
// CloseConnection. It is left out when no connection is open, as after a failed activation.
void VQUSBAudioDevice::CloseHardware() {
  {
    CAMutex::Locker io(mIOMutex);
    mKernelDevice.ReleaseMemory(mStatusBlock, kMemoryStatus);
    mStatusBlock = nullptr;
  }
  if (mKernelDevice.IsConnectionOpen()) {
    mKernelDevice.CallMethod(kMethodClose, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr,
                             nullptr);
  }
  mKernelDevice.CloseConnection();
}

// Refreshes the cached rate from the engine's registry entry. If the dictionary or the number is
// missing or of another type, the last rate stays in place. The store is atomic because the IO
// thread reads the value without the state mutex.
void VQUSBAudioDevice::ReadRateShadow() {
  CAMutex::Locker state(mStateMutex);
  CACFDictionary rate;
  if (!mEngine.CopyProperty_CACFDictionary(CFSTR("IOAudioSampleRate"), rate)) return;
  auto* number = static_cast<CFNumberRef>(
      CFDictionaryGetValue(rate.GetCFDictionary(), CFSTR("IOAudioSampleRateWholeNumber")));
  SInt64 value = 0;
  if (number && CFGetTypeID(number) == CFNumberGetTypeID() &&
      CFNumberGetValue(number, kCFNumberSInt64Type, &value)) {
    mSampleRateShadow.store(UInt64(value), std::memory_order_release);
  }
}

void VQUSBAudioDevice::ReadLatencies() {
  CAMutex::Locker state(mStateMutex);
  mEngine.CopyProperty_UInt32(CFSTR("IOAudioEngineInputSampleLatency"), mInputLatency);
  mEngine.CopyProperty_UInt32(CFSTR("IOAudioEngineOutputSampleLatency"), mOutputLatency);
}

io_object_t VQUSBAudioDevice::GetIOKitObject() const {
  return mKernelDevice.GetObject();
}

CFStringRef VQUSBAudioDevice::CopyDeviceUID() const {
  CFStringRef uid = mDeviceUID.GetCFString();
  // The copy is owned by the caller, so it needs its own reference. CFRetain must not be given
  // null, which is what a device without a UID would pass.
  if (uid) CFRetain(uid);
  return uid;
}

// Takes no lock, so the IO thread can call it in any cycle. It gives 0 until a rate has been read,
// and ReadInputData takes that as a reason to do nothing.
UInt64 VQUSBAudioDevice::GetSampleRateShadow() const {
  return mSampleRateShadow.load(std::memory_order_acquire);
}

// Hardware accessors.

UInt32 VQUSBAudioDevice::_HW_GetNumChannels(bool inIsInput) {
  CAMutex::Locker state(mStateMutex);
  VQUSBAudioIOKitObject& stream = inIsInput ? mInputStream : mOutputStream;
  CACFDictionary format;
  // Stays 0 when the format dictionary or the channel entry is missing or is not a number. The
  // count is read anew on each call, so it follows format changes without a cache to invalidate.
  UInt32 channels = 0;
  if (stream.CopyProperty_CACFDictionary(CFSTR("IOAudioStreamFormat"), format)) {
    auto* number = static_cast<CFNumberRef>(
        CFDictionaryGetValue(format.GetCFDictionary(), CFSTR("IOAudioStreamNumChannels")));
    if (number && CFGetTypeID(number) == CFNumberGetTypeID()) {
      CFNumberGetValue(number, kCFNumberSInt32Type, &channels);
    }
  }
  return channels;
}

namespace {

// Looks up one number in the stream's current format, or gives 0 if it is not there. It takes no
// lock itself: the callers hold the state mutex.
UInt32 FormatValue(VQUSBAudioIOKitObject& inStream, CFStringRef inKey) {
  CACFDictionary format;
  UInt32 value = 0;
  if (inStream.CopyProperty_CACFDictionary(CFSTR("IOAudioStreamFormat"), format)) {
    auto* number = static_cast<CFNumberRef>(CFDictionaryGetValue(format.GetCFDictionary(), inKey));
    if (number && CFGetTypeID(number) == CFNumberGetTypeID()) {
      CFNumberGetValue(number, kCFNumberSInt32Type, &value);
    }
  }
  return value;
}

}  // namespace

UInt32 VQUSBAudioDevice::_HW_GetBitDepth() {
  return StreamBitDepth(true);
}

// Answers for the input stream alone. The two directions can differ, so output sizes have to come
// from StreamBitWidth(false), as they do in _HW_StartIO.
UInt32 VQUSBAudioDevice::_HW_GetBitWidth() {
  return StreamBitWidth(true);
}

UInt32 VQUSBAudioDevice::StreamBitDepth(bool inIsInput) {
  CAMutex::Locker state(mStateMutex);
  return FormatValue(inIsInput ? mInputStream : mOutputStream, CFSTR("IOAudioStreamBitDepth"));
}

// Width is the space a sample takes up, depth the bits in it that carry signal: 24-bit samples
// kept in 32-bit words have width 32 and depth 24. Frame sizes in the ring must be worked out from
// the width.
UInt32 VQUSBAudioDevice::StreamBitWidth(bool inIsInput) {
  CAMutex::Locker state(mStateMutex);
  return FormatValue(inIsInput ? mInputStream : mOutputStream, CFSTR("IOAudioStreamBitWidth"));
}

UInt64 VQUSBAudioDevice::_HW_GetSampleRate() {
  ReadRateShadow();
  return GetSampleRateShadow();
}

UInt32 VQUSBAudioDevice::_HW_GetRingBufferFrameSize() {
  CAMutex::Locker state(mStateMutex);
  // The lookup starts from the last known count, not from 0. A relaxed load is enough, because the
  // store below is made under the state mutex held here.
  UInt32 frames = mRingFrames.load(std::memory_order_relaxed);
  mEngine.CopyProperty_UInt32(CFSTR("IOAudioEngineNumSampleFramesPerBuffer"), frames);
  mRingFrames.store(frames, std::memory_order_release);
  return frames;
}

UInt32 VQUSBAudioDevice::_HW_GetExtendSampleBufferSize() {
  CAMutex::Locker state(mStateMutex);
  mOutputStream.CopyProperty_UInt32(CFSTR("SizeOfExtendSampleBuffer"), mExtensionBytes);
  return mExtensionBytes;
}

CFDictionaryRef VQUSBAudioDevice::_HW_GetChannelNames() {
  // ChannelsBeforeNA calls this with the state mutex already held, which keeps to the order of
  // state before IO.
  CAMutex::Locker io(mIOMutex);
  CFDictionaryRef names = nullptr;
  mEngine.CopyProperty_CFDictionary(CFSTR("IOAudioEngineChannelNames"), names);
  return names;
}

UInt32 VQUSBAudioDevice::_HW_GetVirtualNumChannels(bool inIsInput) {
  return ChannelsBeforeNA(inIsInput, 0);
}

// With 8 channels and inFirstChannel 2, 6 are available and names 3 to 8 are looked up. If channel
// 6 is the first one named "NA", the loop stops at i = 3 and 3 is the answer. An engine without
// names yields all 6, and a first channel past the end yields 0. The nested lock in
// _HW_GetNumChannels relies on the mutex letting its owner in again.
UInt32 VQUSBAudioDevice::ChannelsBeforeNA(bool inIsInput, UInt32 inFirstChannel) {
  CAMutex::Locker state(mStateMutex);
  const UInt32 channels = _HW_GetNumChannels(inIsInput);
  if (inFirstChannel >= channels) return 0;
  const UInt32 available = channels - inFirstChannel;
  CACFDictionary names(_HW_GetChannelNames());
  if (!names.GetCFDictionary()) return available;
  for (UInt32 i = 0; i < available; ++i) {
    // Names are numbered from 1 and inFirstChannel from 0, hence the added 1.
    CFStringRef name = VQUSBAudioDeviceProperties::ChannelName(names.GetCFDictionary(), inIsInput,
                                                               inFirstChannel + i + 1);
    if (name && CFStringCompare(name, CFSTR("NA"), 0) == kCFCompareEqualTo) return i;
  }
  return available;
}

// Only the input of one model is cut short at its first "NA" channel. Its output, and both
// directions of other models, announce what the registry says.
UInt32 VQUSBAudioDevice::StreamChannels(bool inIsInput) {
  if (inIsInput && mProductID == vqusbaudio::kVirtualInputModelID) {
    return _HW_GetVirtualNumChannels(true);
  }
  return _HW_GetNumChannels(inIsInput);
}

bool VQUSBAudioDevice::ListsOneIntegerFormatPerEntry() const {
  return vqusbaudio::IsAltFormatListModel(mProductID);
}

std::span<const VQUSBAudioDeviceProperties::Override> VQUSBAudioDevice::PropertyOverrides(
    VQUSBAudioDeviceProperties::Target) const {
  return {};
}

UInt32 VQUSBAudioDevice::_HW_GetTransferredOffset() const {
  return mStatusBlock ? LoadShared<UInt32>(mStatusBlock, kStatusInputWritePosition) : 0;
}

bool VQUSBAudioDevice::_HW_GetIsErrorFlagSet() const {
  return mStatusBlock && LoadShared<UInt8>(mStatusBlock, kStatusStreamingError) != 0;
}

// IO.

void VQUSBAudioDevice::StartIO() {
  CAMutex::Locker state(mStateMutex);
  // One more start would wrap the count to 0, and running hardware would then look stopped.
  if (mRunCount == UINT32_MAX) throw CAException(kAudioHardwareIllegalOperationError);
  if (mRunCount != 0) {
    ++mRunCount;
    return;
  }
  _HW_StartIO();
  // Set only after _HW_StartIO has returned. If that throws, the count stays 0 and the next
  // StartIO tries the hardware again.
  mRunCount = 1;
}

// Only the stop that matches the first start reaches the hardware. A surplus stop is ignored, so
// the count cannot drop below 0.
void VQUSBAudioDevice::StopIO() {
  CAMutex::Locker state(mStateMutex);
  if (mRunCount == 0) return;
  if (mRunCount > 1) {
    --mRunCount;
    return;
  }
  _HW_StopIO();
  mRunCount = 0;
}

VQUSBAudioRing VQUSBAudioDevice::MapRing(UInt32 inType, UInt32 inFrameBytes,
                                         UInt32 inExtensionBytes) {
  UInt32 size = 0;
  void* memory = mKernelDevice.MapMemory(inType, 0, size);
  {
    // The address is recorded before the size is checked, so that ReleaseRings unmaps it even when
    // the ring is turned down.
    CAMutex::Locker io(mIOMutex);
    (inType == kMemoryInput ? mInputRingMemory : mOutputRingMemory) = memory;
  }
  // For 16384 frames of 8 bytes and no extension the mapping must hold 131072 bytes; with less, an
  // empty ring is returned. The product is formed in 64 bits so that large values cannot wrap and
  // pass the test.
  const UInt32 frames = mRingFrames.load(std::memory_order_acquire);
  // A ring smaller than the registry says is never copied to or from.
  if (!memory || UInt64{frames} * inFrameBytes + inExtensionBytes > size) return {};
  return VQUSBAudioRing(static_cast<UInt8*>(memory), frames, inFrameBytes, inExtensionBytes);
}

// Emptying the rings and unmapping their memory share one hold of the IO mutex. A cycle in
// progress finishes its copy first, and the next one finds empty rings instead of pointers into
// unmapped memory.
void VQUSBAudioDevice::ReleaseRings() {
  CAMutex::Locker io(mIOMutex);
  mInputRing = {};
  mOutputRing = {};
  mKernelDevice.ReleaseMemory(mOutputRingMemory, kMemoryOutput);
  mKernelDevice.ReleaseMemory(mInputRingMemory, kMemoryInput);
  mOutputRingMemory = nullptr;
  mInputRingMemory = nullptr;
}

// Starts the kernel first, then reads the sizes and maps the rings. Whatever throws after the
// start is undone in the catch block, which releases the mappings and balances the start, so the
// caller sees either a complete start or none.
void VQUSBAudioDevice::_HW_StartIO() {
  const kern_return_t result = mKernelDevice.CallMethod(kMethodStartHardware, nullptr, 0, nullptr,
                                                        0, nullptr, nullptr, nullptr, nullptr);
  if (result != KERN_SUCCESS) {
    // The kernel counts a refused start too: balance it, map nothing.
    mKernelDevice.CallMethod(kMethodStopHardware, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr,
                             nullptr);
    throw CAException(result);
  }
  try {
    // The sizes are read again at each start, since the format may have changed while the device
    // was stopped. Two channels of 32 bits, for instance, make a frame of 2 * 32 / 8 = 8 bytes.
    _HW_GetRingBufferFrameSize();
    const UInt32 extension = _HW_GetExtendSampleBufferSize();
    const UInt32 width = _HW_GetBitWidth();
    const UInt32 inputFrameBytes = _HW_GetNumChannels(true) * width / 8;
    const UInt32 outputFrameBytes = _HW_GetNumChannels(false) * StreamBitWidth(false) / 8;
    VQUSBAudioRing input = MapRing(kMemoryInput, inputFrameBytes, 0);
    VQUSBAudioRing output = MapRing(kMemoryOutput, outputFrameBytes, extension);
    // The virtual model gets a slice narrower than its ring frame: 10 virtual channels of 32 bits
    // give 40 bytes. For other models 0 is passed, which stands for whole frames.
    const bool virtualInput = mProductID == vqusbaudio::kVirtualInputModelID;
    const Slices slices =
        _HW_ComputeSlices(virtualInput ? _HW_GetVirtualNumChannels(true) * width / 8 : 0);
    CAMutex::Locker io(mIOMutex);
    mInputRing = input;
    mOutputRing = output;
    mSlices = slices;
  } catch (...) {
    // MapRing has already stored the addresses, so this also unmaps a ring that was never
    // published to the IO thread.
    ReleaseRings();
    mKernelDevice.CallMethod(kMethodStopHardware, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr,
                             nullptr);
    throw;
  }
  NotifyPropertyChanged(GetObjectID(), kAudioDevicePropertyDeviceIsRunning);
}

// The input slice begins at the start of the frame and the output has none, so output is always
// copied as whole frames here.
VQUSBAudioDevice::Slices VQUSBAudioDevice::_HW_ComputeSlices(UInt32 inVirtualInputFrameBytes) {
  return {inVirtualInputFrameBytes, 0, 0, 0};
}

void VQUSBAudioDevice::_HW_StopIO() {
  NotifyPropertyChanged(GetObjectID(), kAudioDevicePropertyDeviceIsRunning);
  // The rings go before the hardware is stopped, so no cycle is still copying through them when
  // the kernel is told to stop.
  ReleaseRings();
  mKernelDevice.CallMethod(kMethodStopHardware, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr,
                           nullptr);
}

// Takes the lock word shared with the kernel, copies the two times and gives the word back.
// Without a status block all three results are 0. The seed is 0 in every case.
void VQUSBAudioDevice::GetZeroTimeStamp(Float64& outSampleTime, UInt64& outHostTime,
                                        UInt64& outSeed) {
  CAMutex::Locker io(mIOMutex);
  outSampleTime = 0;
  outHostTime = 0;
  outSeed = 0;
  if (!mStatusBlock) return;
  std::atomic_ref<UInt32> lock(*reinterpret_cast<UInt32*>(mStatusBlock + kStatusSpinLock));
  // A failed exchange overwrites this with the word it found, so the loop resets it before each
  // new try. Without that, the next exchange could match another holder's value and take the word
  // from it.
  UInt32 expected = kLockFree;
  for (UInt32 tries = 0;
       !lock.compare_exchange_strong(expected, mLockValue, std::memory_order_seq_cst); ++tries) {
    // Never spin on without a bound while holding the IO mutex.
    if (tries == kLockSpinLimit) throw CAException(kAudioHardwareUnspecifiedError);
    expected = kLockFree;
    Pause();
  }
  // Both times are read while the word is held, because the kernel stores them separately.
  // Otherwise a new sample time could be paired with the previous host time.
  const UInt64 sampleTime = LoadShared<UInt64>(mStatusBlock, kStatusSampleTime);
  const UInt64 hostTime = LoadShared<UInt64>(mStatusBlock, kStatusHostTime);
  // Only the kernel moves a held word, and only to free: one swap gives it back.
  expected = mLockValue;
  lock.compare_exchange_strong(expected, kLockFree, std::memory_order_seq_cst);
  outSampleTime = Float64(sampleTime);
  outHostTime = hostTime;
}

void VQUSBAudioDevice::WillDoIOOperation(UInt32 inOperationID, bool& outWillDo,
                                         bool& outWillDoInPlace) const {
  // Claims just the two operations DoIOOperation handles. Both work directly on the main buffer,
  // so they are declared in place and the secondary buffer is not used.
  outWillDo = inOperationID == kAudioServerPlugInIOOperationReadInput ||
              inOperationID == kAudioServerPlugInIOOperationWriteMix;
  outWillDoInPlace = true;
}

void VQUSBAudioDevice::BeginIOOperation(UInt32, UInt32, const AudioServerPlugInIOCycleInfo&) {}

void VQUSBAudioDevice::EndIOOperation(UInt32, UInt32, const AudioServerPlugInIOCycleInfo&) {}

void VQUSBAudioDevice::DoIOOperation(AudioObjectID, UInt32 inOperationID,
                                     UInt32 inIOBufferFrameSize,
                                     const AudioServerPlugInIOCycleInfo& inIOCycleInfo,
                                     void* ioMainBuffer, void*) {
  // There is one stream in each direction, so the operation alone picks the ring and the stream id
  // is not needed. Output is placed by the cycle's output time and input by its input time.
  if (inOperationID == kAudioServerPlugInIOOperationWriteMix) {
    WriteOutputData(inIOBufferFrameSize, inIOCycleInfo.mOutputTime.mSampleTime, ioMainBuffer);
  } else if (inOperationID == kAudioServerPlugInIOOperationReadInput) {
    ReadInputData(inIOBufferFrameSize, inIOCycleInfo.mInputTime.mSampleTime, ioMainBuffer);
  }
}

// Copies one window of input, waiting briefly if the kernel has not yet filled it. When muted,
// without a rate, or with a ring that is empty or smaller than the request, it returns with
// outBuffer untouched. After the last wait it copies whatever the ring holds.
void VQUSBAudioDevice::ReadInputData(UInt32 inFrameCount, Float64 inSampleTime, void* outBuffer) {
  if (!outBuffer || !mMuteTimer.isTimeout()) return;
  const UInt32 rate = UInt32(GetSampleRateShadow());
  if (rate == 0) return;
  UInt32 ringFrames = 0;
  UInt32 missing = 0;
  bool late = false;
  // One hold of the IO mutex reads the window and the kernel's position and
  // copies when the frames are there, as they are in nearly every cycle;
  // it is given up only for the sleeps.
  for (UInt32 tries = 0;;) {
    {
      CAMutex::Locker io(mIOMutex);
      if (tries == 0) {
        // Kept from the first pass, so that later passes can tell whether the ring was taken away
        // or replaced during a sleep.
        ringFrames = mInputRing.GetFrames();
        if (ringFrames == 0 || inFrameCount > ringFrames) return;
      } else if (mInputRing.GetFrames() != ringFrames) {
        // Stopped or restarted while waiting: the window is no longer this ring's.
        return;
      }
      const UInt32 start = mInputRing.StartFrame(inSampleTime);
      // Once late is set the count is no longer updated, and this pass copies regardless, so the
      // wait cannot go on past its limit.
      if (!late) missing = MissingInputFrames(start, inFrameCount, ringFrames);
      if (late || missing == 0) {
        CopyFromInputRing(start, inFrameCount, outBuffer);
        return;
      }
    }
    // Sleeping outside the IO mutex lets a stop release the rings and lets output and time stamps
    // go ahead.
    platform::clock::sleepFor(kInputWaitSleepNanos);
    // Worked out only here: nearly every cycle copies without a wait.
    const UInt32 bound =
        UInt32(std::min<UInt64>(UInt64{inFrameCount} * 7000 / rate, kInputWaitMaxTries));
    // The limit is about seven eighths of the buffer's duration, counted in sleeps of 125
    // microseconds. At 48000 Hz, 32 frames give 32 * 7000 / 48000 = 4 sleeps, while 512 frames
    // give 74, cut to 7. A limit of 0 still allows the one sleep already made.
    if (++tries >= bound) {
      syslog(LOG_NOTICE, "[* U %d, %d, %d *]\n", int(missing), int(inFrameCount), int(rate));
      late = true;
    }
  }
}

// The window is missing frames when the kernel's write position lies strictly inside it. In a ring
// of 1000 frames, start 100 and count 50 with position 120 leave 150 - 120 = 30 to come.
UInt32 VQUSBAudioDevice::MissingInputFrames(UInt32 inStart, UInt32 inFrameCount,
                                            UInt32 inRingFrames) const {
  const UInt32 position = _HW_GetTransferredOffset();
  const UInt32 end = inStart + inFrameCount;
  if (end <= inRingFrames) return inStart < position && position < end ? end - position : 0;
  // From here on the window wraps: start 900 and count 200 in a ring of 1000 give end 1100. At
  // position 950, 1100 - 950 = 150 frames are missing.
  if (position > inStart) return end - position;
  // The position has wrapped too and is in the window's second part. In the same example, position
  // 40 is below 1100 - 1000 = 100, so 60 frames are missing; position 500 is outside the window
  // and leaves none.
  if (position < end - inRingFrames) return end - inRingFrames - position;
  return 0;
}

void VQUSBAudioDevice::CopyFromInputRing(UInt32 inStart, UInt32 inFrameCount, void* outBuffer) {
  // A slice of 0 bytes stands for whole frames, so ordinary models take the plain copy below.
  if (mSlices.mInputBytes != 0) {
    mInputRing.ReadSlices(inStart, inFrameCount, mSlices.mInputOffset, mSlices.mInputBytes,
                          outBuffer);
  } else {
    mInputRing.ReadFrames(inStart, inFrameCount, outBuffer);
  }
}

void VQUSBAudioDevice::CopyToOutputRing(UInt32 inStart, UInt32 inFrameCount, const void* inBuffer) {
  mOutputRing.WriteFrames(inStart, inFrameCount, inBuffer);
}

void VQUSBAudioDevice::WriteOutputData(UInt32 inFrameCount, Float64 inSampleTime,
                                       const void* inBuffer) {
  if (!inBuffer) return;
  CAMutex::Locker io(mIOMutex);
  // Tested before the mute timer, so the open-ended mute is set again in each cycle while the flag
  // is up, even if a configuration change has just shortened it.
  if (_HW_GetIsErrorFlagSet()) {
    setMute(kMuteUntilNextChange);
    return;
  }
  if (!mMuteTimer.isTimeout()) return;
  CopyToOutputRing(mOutputRing.StartFrame(inSampleTime), inFrameCount, inBuffer);
}

// One timer silences both directions, since ReadInputData and WriteOutputData both test it. It is
// set from the IO thread, the observer thread and configuration changes.
void VQUSBAudioDevice::setMute(UInt32 inMilliseconds) {
  mMuteTimer.setTimeoutMS(inMilliseconds);
}

// Configuration changes.

void VQUSBAudioDevice::RequestConfigChange(UInt64 inAction, ChangeKind inKind,
                                           bool inDelivered) const {
  // The block captures the id and not this object, so it does not depend on the device still being
  // there when the queue gets to it.
  const AudioObjectID device = GetObjectID();
  CADispatchQueue::GetGlobalSerialQueue().Dispatch(inDelivered, [device, inAction, inKind] {
    AudioServerPlugInHostRef host = VQUSBAudioPlugIn::sHost;
    if (!host) return;
    // The kind travels as the value of the info pointer, not as an address. PerformConfigChange
    // casts it back, and nothing has to be allocated or freed.
    host->RequestDeviceConfigurationChange(host, device, inAction,
                                           reinterpret_cast<void*>(uintptr_t{inKind}));
  });
}

void VQUSBAudioDevice::NotifyPropertyChanged(AudioObjectID inObjectID,
                                             AudioObjectPropertySelector inSelector) {
  // Queued without waiting, because _HW_StartIO and _HW_StopIO call this with the state mutex held
  // and the host may answer by asking for properties that need the same mutex.
  CADispatchQueue::GetGlobalSerialQueue().Dispatch(false, [inObjectID, inSelector] {
    AudioServerPlugInHostRef host = VQUSBAudioPlugIn::sHost;
    if (!host) return;
    const AudioObjectPropertyAddress address{inSelector, kAudioObjectPropertyScopeGlobal,
                                             kAudioObjectPropertyElementMain};
    host->PropertiesChanged(host, inObjectID, 1, &address);
  });
}

void VQUSBAudioDevice::NotifyFormatsChanged() const {
  for (AudioObjectID stream : {mOutputStreamID, mInputStreamID}) {
    CADispatchQueue::GetGlobalSerialQueue().Dispatch(false, [stream] {
      AudioServerPlugInHostRef host = VQUSBAudioPlugIn::sHost;
      if (!host) return;
      const AudioObjectPropertyAddress addresses[] = {
          {kAudioStreamPropertyPhysicalFormat, kAudioObjectPropertyScopeGlobal,
           kAudioObjectPropertyElementMain},
          {kAudioStreamPropertyVirtualFormat, kAudioObjectPropertyScopeGlobal,
           kAudioObjectPropertyElementMain}};
      host->PropertiesChanged(host, stream, 2, addresses);
    });
  }
}

// The host calls this when it is ready for the change that RequestConfigChange asked for. A throw
// from the sample rate or clock source case leaves before the mute at the end is set.
void VQUSBAudioDevice::PerformConfigChange(UInt64 inChangeAction, void* inChangeInfo) {
  CAMutex::Locker state(mStateMutex);
  switch (UInt32(reinterpret_cast<uintptr_t>(inChangeInfo))) {
    case kChangeSampleRate: {
      const UInt64 inputs[] = {kControlSampleRate, inChangeAction};
      const kern_return_t result = mKernelDevice.CallMethod(
          kMethodSetControlValue, inputs, 2, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
      // Announced before the result is checked, so the host reads the formats again after a
      // refusal as well.
      NotifyFormatsChanged();
      if (result != KERN_SUCCESS) throw CAException(result);
      break;
    }
    case kChangeClockSource: {
      const UInt64 inputs[] = {kControlClockSource, UInt32(inChangeAction)};
      const kern_return_t result = mKernelDevice.CallMethod(
          kMethodSetControlValue, inputs, 2, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
      if (result != KERN_SUCCESS) throw CAException(result);
      break;
    }
    case kChangeKernelFormat:
      // With a shadow rate of 48000, a message carrying 48000 changes nothing and only the mute
      // follows. A message carrying 0 names no rate: the rate is not read again, but latencies and
      // formats are.
      if (inChangeAction != 0 && inChangeAction == GetSampleRateShadow()) break;
      // The registry's rate wins over the message's.
      if (inChangeAction != 0) ReadRateShadow();
      ReadLatencies();
      NotifyFormatsChanged();
      break;
    case kChangeMixability:
      mMixable = inChangeAction == 1;
      NotifyFormatsChanged();
      break;
    // kChangeStreamingResumed ends up here. Its whole effect is the setMute below, which replaces
    // the open-ended mute with one of 2000 milliseconds.
    default:
      break;
  }
  setMute(kConfigChangeMuteMS);
}

// Nothing is altered before PerformConfigChange runs, so an aborted request leaves nothing to
// undo.
void VQUSBAudioDevice::AbortConfigChange(UInt64, void*) {}

// The notification thread.

void VQUSBAudioDevice::StartObserverThread() {
  CAMutex::Locker state(mStateMutex);
  if (mObserverThread.IsRunning()) return;
  // Taken before the thread starts. The thread needs this guard to notify, so it cannot do so
  // until Wait below has released it, and the wake-up cannot be lost.
  CAMutex::Locker guard(mObserverStartGuard);
  mObserverStop = false;
  CFRunLoopSourceContext context{};
  context.info = this;
  context.perform = ObserverThreadRunLoopStopCallback;
  mObserverStopSource = CFRunLoopSourceCreate(nullptr, 0, &context);
  // Without the source a running thread could not be woken to stop, so none is started. The
  // notification port then stays null and Activate does not hand one to the kernel.
  if (!mObserverStopSource) return;
  mObserverRunning = true;
  mObserverThread.Start();
  mObserverStartGuard.Wait();
}

// Wakes the observer thread and waits until it has released its port and sources. The guard is
// held before the signal, so the thread's closing notification cannot come before the wait begins.
void VQUSBAudioDevice::StopObserverThread() {
  CAMutex::Locker state(mStateMutex);
  if (!mObserverRunning) return;
  CAMutex::Locker guard(mObserverStopGuard);
  if (mObserverStopSource && mObserverRunLoop) {
    CFRunLoopSourceSignal(mObserverStopSource);
    // Signalling only marks the source as ready. A run loop asleep on another thread has to be
    // woken before it looks.
    CFRunLoopWakeUp(mObserverRunLoop);
  }
  mObserverStopGuard.Wait();
  mObserverRunning = false;
}

void* VQUSBAudioDevice::ObserverThreadEntry(void* inDevice) {
  static_cast<VQUSBAudioDevice*>(inDevice)->ObserverThreadRun();
  return nullptr;
}

// Sets up the run loop under the start guard, serves it until the stop flag is set, then tears
// everything down under the stop guard. The port and both sources are created for one run and
// released at its end, so a later StartObserverThread begins afresh.
void VQUSBAudioDevice::ObserverThreadRun() {
  {
    CAMutex::Locker guard(mObserverStartGuard);
    mObserverRunLoop = CFRunLoopGetCurrent();
    if (!mNotificationPort) {
      CFMachPortContext context{};
      context.info = this;
      mNotificationPort = CFMachPortCreate(nullptr, KextMsgCallback, &context, nullptr);
    }
    if (mNotificationPort && !mNotificationPortSource) {
      mNotificationPortSource = CFMachPortCreateRunLoopSource(nullptr, mNotificationPort, 0);
    }
    if (mNotificationPortSource &&
        !CFRunLoopContainsSource(mObserverRunLoop, mNotificationPortSource,
                                 kCFRunLoopDefaultMode)) {
      CFRunLoopAddSource(mObserverRunLoop, mNotificationPortSource, kCFRunLoopDefaultMode);
    }
    if (!CFRunLoopContainsSource(mObserverRunLoop, mObserverStopSource, kCFRunLoopDefaultMode)) {
      CFRunLoopAddSource(mObserverRunLoop, mObserverStopSource, kCFRunLoopDefaultMode);
    }
    // Sent only when the run loop, the port and the stop source are in place, since the starting
    // thread goes on to use the port and may later signal the source.
    mObserverStartGuard.Notify();
  }
  // The last argument makes the call return after each source it handles, so the flag is checked
  // right after the stop callback. With nothing to handle it comes round every 60 seconds.
  while (!mObserverStop.load(std::memory_order_acquire)) {
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, kObserverRunSeconds, true);
  }
  CAMutex::Locker guard(mObserverStopGuard);
  // Sources are invalidated before they are released, which takes them off the run loop. The port
  // follows its own source, and the notification comes after all of it, so StopObserverThread
  // returns with nothing left to call back into this object.
  if (mNotificationPortSource) CFRunLoopSourceInvalidate(mNotificationPortSource);
  CFRunLoopSourceInvalidate(mObserverStopSource);
  if (mNotificationPortSource) CFRelease(mNotificationPortSource);
  mNotificationPortSource = nullptr;
  if (mNotificationPort) {
    CFMachPortInvalidate(mNotificationPort);
    CFRelease(mNotificationPort);
    mNotificationPort = nullptr;
  }
  CFRelease(mObserverStopSource);
  mObserverStopSource = nullptr;
  mObserverRunLoop = nullptr;
  mObserverStopGuard.Notify();
}

// Runs on the observer thread, called by its run loop once the stop source is signalled. Setting
// the flag is enough, as the loop tests it when this pass returns.
void VQUSBAudioDevice::ObserverThreadRunLoopStopCallback(void* inInfo) {
  static_cast<VQUSBAudioDevice*>(inInfo)->mObserverStop.store(true, std::memory_order_release);
}

void VQUSBAudioDevice::KextMsgCallback(CFMachPortRef, void* inMessage, CFIndex inSize,
                                       void* inInfo) {
  // A message too short to hold a type and a value says nothing.
  if (!inInfo || !inMessage || inSize < kMessageBytes) return;
  UInt32 type = 0;
  UInt32 value = 0;
  // Copied out bytewise, so the message buffer does not have to be aligned for a UInt32.
  std::memcpy(&type, static_cast<const UInt8*>(inMessage) + kMessageType, sizeof type);
  std::memcpy(&value, static_cast<const UInt8*>(inMessage) + kMessageValue, sizeof value);
  static_cast<VQUSBAudioDevice*>(inInfo)->HandleKernelMessage(type, value);
}

// Runs on the observer thread and waits for nothing. Power state 0 mutes until the next setMute.
// Any other value requests a change whose only effect is the shorter mute that ends it, so sound
// returns once that has run out.
void VQUSBAudioDevice::HandleKernelMessage(UInt32 inType, UInt32 inValue) {
  if (inType == kMessageConfigurationChanged) {
    RequestConfigChange(inValue, kChangeKernelFormat);
  } else if (inType == kMessagePowerState) {
    if (inValue == 0) {
      setMute(kMuteUntilNextChange);
    } else {
      RequestConfigChange(inValue, kChangeStreamingResumed);
    }
  }
}

// Properties: answered from the tables.

bool VQUSBAudioDevice::HasProperty(AudioObjectID inObjectID, pid_t inClientPID,
                                   const AudioObjectPropertyAddress& inAddress) const {
  // A short-lived table object is built for each call, with the id telling it whether the device,
  // a stream or the clock control is meant. It takes the device as non-const, because accessors
  // such as StreamBitWidth are not const members, hence the cast here and in the other read
  // operations.
  return VQUSBAudioDeviceProperties(*const_cast<VQUSBAudioDevice*>(this), inObjectID)
      .Has(inClientPID, inAddress);
}

bool VQUSBAudioDevice::IsPropertySettable(AudioObjectID inObjectID, pid_t inClientPID,
                                          const AudioObjectPropertyAddress& inAddress) const {
  return VQUSBAudioDeviceProperties(*const_cast<VQUSBAudioDevice*>(this), inObjectID)
      .IsSettable(inClientPID, inAddress);
}

UInt32 VQUSBAudioDevice::GetPropertyDataSize(AudioObjectID inObjectID, pid_t inClientPID,
                                             const AudioObjectPropertyAddress& inAddress,
                                             UInt32 inQualifierDataSize,
                                             const void* inQualifierData) const {
  return VQUSBAudioDeviceProperties(*const_cast<VQUSBAudioDevice*>(this), inObjectID)
      .Size(inClientPID, inAddress, inQualifierDataSize, inQualifierData);
}

void VQUSBAudioDevice::GetPropertyData(AudioObjectID inObjectID, pid_t inClientPID,
                                       const AudioObjectPropertyAddress& inAddress,
                                       UInt32 inQualifierDataSize, const void* inQualifierData,
                                       UInt32 inDataSize, UInt32& outDataSize,
                                       void* outData) const {
  VQUSBAudioDeviceProperties(*const_cast<VQUSBAudioDevice*>(this), inObjectID)
      .Get(inClientPID, inAddress, inQualifierDataSize, inQualifierData, inDataSize, outDataSize,
           outData);
}

void VQUSBAudioDevice::SetPropertyData(AudioObjectID inObjectID, pid_t inClientPID,
                                       const AudioObjectPropertyAddress& inAddress,
                                       UInt32 inQualifierDataSize, const void* inQualifierData,
                                       UInt32 inDataSize, const void* inData) {
  // No mutex is taken at this level, here or in the read operations above. The accessors the
  // tables call, such as _HW_GetNumChannels, take the state mutex themselves.
  VQUSBAudioDeviceProperties(*this, inObjectID)
      .Set(inClientPID, inAddress, inQualifierDataSize, inQualifierData, inDataSize, inData);
}
