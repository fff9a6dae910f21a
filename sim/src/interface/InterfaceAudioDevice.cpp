/*
 * Presents one stereo device by filling a property table in the constructor and forwarding
 * property and IO calls to it. The exception is a write of the input stream format, which is
 * reduced to one bit and goes through setMixable. Mixability has no field of its own: isMixable
 * reads it back from the stored input format. setRunning and setMixable write the table first and
 * then notify through the shared registry, which needs the object id that setObjectID supplies
 * after construction.
 */
#include "InterfaceAudioDevice.h"

#include <CoreAudio/CoreAudio.h>
#include <CoreFoundation/CoreFoundation.h>
#include <PlatformCF/CFText.h>
#include <PlatformCoreAudio/AudioObjectRegistry.h>
#include <sys/types.h>

#include <cstring>

namespace sim {

namespace {

// Input and output formats share a selector and differ in scope, so the table can hold a
// non-mixable input beside a float output.
constexpr AudioObjectPropertyAddress kInputFormat = {kAudioDevicePropertyStreamFormat,
                                                     kAudioDevicePropertyScopeInput, 0};
constexpr AudioObjectPropertyAddress kOutputFormat = {kAudioDevicePropertyStreamFormat,
                                                      kAudioDevicePropertyScopeOutput, 0};
constexpr AudioObjectPropertyAddress kHogMode = {kAudioDevicePropertyHogMode,
                                                 kAudioObjectPropertyScopeGlobal, 0};
constexpr AudioObjectPropertyAddress kRunning = {kAudioDevicePropertyDeviceIsRunningSomewhere,
                                                 kAudioObjectPropertyScopeGlobal, 0};
// The flags the server shows: float when mixable, integer non-mixable otherwise.
constexpr UInt32 kMixableFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked;
// isMixable and setPropertyData test the non-mixable bit alone; the integer flag only goes along
// with it.
constexpr UInt32 kNonMixableFlags =
    kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonMixable;

// Both variants have the same frame size, two channels of 32 bits or 2 × 4 = 8 bytes, so switching
// between them changes nothing but the flags.
AudioStreamBasicDescription format(UInt32 flags) {
  AudioStreamBasicDescription description{};
  description.mSampleRate = 48000;
  description.mFormatID = kAudioFormatLinearPCM;
  description.mFormatFlags = flags;
  description.mFramesPerPacket = 1;
  description.mChannelsPerFrame = 2;
  description.mBitsPerChannel = 32;
  description.mBytesPerFrame = description.mBytesPerPacket = 8;
  return description;
}

}  // namespace

InterfaceAudioDevice::InterfaceAudioDevice(const std::string& uid, const std::string& name) {
  table_.setObject({kAudioDevicePropertyDeviceUID, kAudioObjectPropertyScopeGlobal, 0},
                   platform::cf::makeString(uid).get());
  table_.setObject({kAudioObjectPropertyName, kAudioObjectPropertyScopeGlobal, 0},
                   platform::cf::makeString(name).get());
  // writeInputFormat is used here rather than setMixable because there is no id to notify under
  // yet.
  writeInputFormat(true);
  table_.setSettable(kInputFormat, true);
  // The output format is written as float here, and setMixable leaves it alone.
  const AudioStreamBasicDescription output = format(kMixableFlags);
  table_.setBytes(kOutputFormat, &output, sizeof output);
  // The property is a UInt32, so the stored size is four bytes; a bool would give readers the
  // wrong size.
  const UInt32 idle = 0;
  table_.setBytes(kRunning, &idle, sizeof idle);
  setHogModeOwner(-1);
}

// Writes the table without calling changed, so the constructor can use it too; a reader finds a
// new owner on its next read.
void InterfaceAudioDevice::setHogModeOwner(pid_t owner) {
  table_.setBytes(kHogMode, &owner, sizeof owner);
}

void InterfaceAudioDevice::writeInputFormat(bool mixable) {
  const AudioStreamBasicDescription input = format(mixable ? kMixableFlags : kNonMixableFlags);
  table_.setBytes(kInputFormat, &input, sizeof input);
}

// Sends the specific selector and the general "device has changed" in one call, so a listener
// registered for either one hears of it. Call it after the table is written.
void InterfaceAudioDevice::changed(AudioObjectPropertySelector selector) {
  // Before setObjectID has run there is no published object to name, so the change stays in the
  // table only.
  if (id_ == kAudioObjectUnknown) return;
  const AudioObjectPropertyAddress addresses[] = {
      {selector, kAudioObjectPropertyScopeGlobal, 0},
      {kAudioDevicePropertyDeviceHasChanged, kAudioObjectPropertyScopeGlobal, 0}};
  platform::coreaudio::AudioObjectRegistry::shared().propertiesChanged(id_, addresses);
}

// The value is stored before the notification, so a listener that reads the property in response
// finds the new state. Setting the same state again notifies again.
void InterfaceAudioDevice::setRunning(bool running) {
  const UInt32 value = running ? 1 : 0;
  table_.setBytes(kRunning, &value, sizeof value);
  changed(kAudioDevicePropertyDeviceIsRunningSomewhere);
}

void InterfaceAudioDevice::setMixable(bool mixable) {
  writeInputFormat(mixable);
  changed(kAudioDevicePropertyStreamFormat);
}

// A failed read counts as not mixable.
bool InterfaceAudioDevice::isMixable() const {
  AudioStreamBasicDescription input{};
  UInt32 size = sizeof input;
  if (table_.getPropertyData(kInputFormat, 0, nullptr, size, &input) != noErr) return false;
  return (input.mFormatFlags & kAudioFormatFlagIsNonMixable) == 0;
}

bool InterfaceAudioDevice::hasProperty(const AudioObjectPropertyAddress& address) const {
  return table_.hasProperty(address);
}

OSStatus InterfaceAudioDevice::isPropertySettable(const AudioObjectPropertyAddress& address,
                                                  Boolean& settable) const {
  return table_.isPropertySettable(address, settable);
}

OSStatus InterfaceAudioDevice::getPropertyDataSize(const AudioObjectPropertyAddress& address,
                                                   UInt32 qualifierSize, const void* qualifier,
                                                   UInt32& dataSize) const {
  return table_.getPropertyDataSize(address, qualifierSize, qualifier, dataSize);
}

OSStatus InterfaceAudioDevice::getPropertyData(const AudioObjectPropertyAddress& address,
                                               UInt32 qualifierSize, const void* qualifier,
                                               UInt32& ioDataSize, void* data) const {
  return table_.getPropertyData(address, qualifierSize, qualifier, ioDataSize, data);
}

OSStatus InterfaceAudioDevice::setPropertyData(const AudioObjectPropertyAddress& address,
                                               UInt32 qualifierSize, const void* qualifier,
                                               UInt32 dataSize, const void* data) {
  // The element is not compared, so an input stream format write lands here whatever its element.
  // The same selector in another scope goes to the table.
  if (address.mSelector != kAudioDevicePropertyStreamFormat ||
      address.mScope != kAudioDevicePropertyScopeInput) {
    return table_.setPropertyData(address, qualifierSize, qualifier, dataSize, data);
  }
  // The size must match exactly, not just be large enough, and null data returns the same error.
  if (dataSize != sizeof(AudioStreamBasicDescription) || data == nullptr)
    return kAudioHardwareBadPropertySizeError;
  // Only the non-mixable flag of a written format counts.
  AudioStreamBasicDescription written{};
  // Copied instead of cast, since the caller's pointer need not be aligned for the structure.
  std::memcpy(&written, data, sizeof written);
  // A write of 44100 Hz with the flag set thus leaves 48000 Hz, 32-bit integer, non-mixable in the
  // table, and still returns noErr.
  setMixable((written.mFormatFlags & kAudioFormatFlagIsNonMixable) == 0);
  return noErr;
}

OSStatus InterfaceAudioDevice::createIOProcID(AudioObjectID device, AudioDeviceIOProc proc,
                                              void* clientData, AudioDeviceIOProcID& procId) {
  return table_.createIOProcID(device, proc, clientData, procId);
}

OSStatus InterfaceAudioDevice::destroyIOProcID(AudioDeviceIOProcID procId) {
  return table_.destroyIOProcID(procId);
}

// Does not call setRunning: this class itself writes the running property only in its constructor
// and in setRunning.
OSStatus InterfaceAudioDevice::start(AudioDeviceIOProcID procId) {
  return table_.start(procId);
}

OSStatus InterfaceAudioDevice::stop(AudioDeviceIOProcID procId) {
  return table_.stop(procId);
}

}  // namespace sim
