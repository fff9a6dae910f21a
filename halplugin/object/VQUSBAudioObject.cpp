/*
 * Answers the four properties common to all objects from the ids fixed at construction, and
 * refuses other selectors with a CAException. Only the selector decides; scope, element, client
 * and qualifier are ignored. The size and the data calls must agree: 4 bytes for a class or owner
 * id, none for the owned objects, which are an empty list here.
 */
#include "VQUSBAudioObject.h"

#include <CAException.h>

#include <cstring>

VQUSBAudioObject::VQUSBAudioObject(AudioObjectID inObjectID, AudioClassID inClassID,
                                   AudioClassID inBaseClassID, AudioObjectID inOwnerObjectID)
    : mObjectID(inObjectID),
      mClassID(inClassID),
      mBaseClassID(inBaseClassID),
      mOwnerObjectID(inOwnerObjectID) {}

// Only the flag changes; the property methods below answer the same whether the object is active
// or not.
void VQUSBAudioObject::Activate() {
  mIsActive = true;
}

void VQUSBAudioObject::Deactivate() {
  mIsActive = false;
}

bool VQUSBAudioObject::HasProperty(AudioObjectID, pid_t,
                                   const AudioObjectPropertyAddress& inAddress) const {
  switch (inAddress.mSelector) {
    case kAudioObjectPropertyBaseClass:
    case kAudioObjectPropertyClass:
    case kAudioObjectPropertyOwner:
    case kAudioObjectPropertyOwnedObjects:
      return true;
    default:
      return false;
  }
}

bool VQUSBAudioObject::IsPropertySettable(AudioObjectID inObjectID, pid_t inClientPID,
                                          const AudioObjectPropertyAddress& inAddress) const {
  // Qualified so that a derived class's HasProperty is not consulted. A selector that only the
  // derived class knows throws here instead of being reported as present but not settable.
  if (!VQUSBAudioObject::HasProperty(inObjectID, inClientPID, inAddress)) {
    throw CAException(kAudioHardwareUnknownPropertyError);
  }
  return false;
}

UInt32 VQUSBAudioObject::GetPropertyDataSize(AudioObjectID inObjectID, pid_t inClientPID,
                                             const AudioObjectPropertyAddress& inAddress, UInt32,
                                             const void*) const {
  if (!VQUSBAudioObject::HasProperty(inObjectID, inClientPID, inAddress)) {
    throw CAException(kAudioHardwareUnknownPropertyError);
  }
  return inAddress.mSelector == kAudioObjectPropertyOwnedObjects ? 0 : sizeof(UInt32);
}

void VQUSBAudioObject::GetPropertyData(AudioObjectID, pid_t,
                                       const AudioObjectPropertyAddress& inAddress, UInt32,
                                       const void*, UInt32 inDataSize, UInt32& outDataSize,
                                       void* outData) const {
  UInt32 value = 0;
  switch (inAddress.mSelector) {
    case kAudioObjectPropertyBaseClass:
      value = mBaseClassID;
      break;
    case kAudioObjectPropertyClass:
      value = mClassID;
      break;
    case kAudioObjectPropertyOwner:
      value = mOwnerObjectID;
      break;
    case kAudioObjectPropertyOwnedObjects:
      // Returns ahead of the buffer check, so an empty list succeeds with a zero-length buffer and
      // leaves outData untouched.
      outDataSize = 0;
      return;
    default:
      throw CAException(kAudioHardwareUnknownPropertyError);
  }
  // Checked before the copy: 3 bytes throw and leave outDataSize as it was, while 16 bytes receive
  // 4 and outDataSize says so.
  if (inDataSize < sizeof(UInt32)) throw CAException(kAudioHardwareBadPropertySizeError);
  std::memcpy(outData, &value, sizeof value);
  outDataSize = sizeof value;
}

void VQUSBAudioObject::SetPropertyData(AudioObjectID, pid_t, const AudioObjectPropertyAddress&,
                                       UInt32, const void*, UInt32, const void*) {
  throw CAException(kAudioHardwareUnknownPropertyError);
}
