/*
 * Presents the THRU slice as an input device that merely tolerates output. PropertyOverrides
 * supplies replacement reads for its names, UIDs and rate list, while DoIOOperation drops mixed
 * output before the base class sees it.
 */
#include "VQUSBAudioDeviceI.h"

#include <CoreFoundation/CFString.h>

void VQUSBAudioDeviceI::DoIOOperation(AudioObjectID inStreamObjectID, UInt32 inOperationID,
                                      UInt32 inIOBufferFrameSize,
                                      const AudioServerPlugInIOCycleInfo& inIOCycleInfo,
                                      void* ioMainBuffer, void* ioSecondaryBuffer) {
  // Returning early leaves the output buffer unread; the other operations, input among them, go on
  // to the base class.
  if (inOperationID == kAudioServerPlugInIOOperationWriteMix) return;
  VQUSBAudioSubDevice::DoIOOperation(inStreamObjectID, inOperationID, inIOBufferFrameSize,
                                     inIOCycleInfo, ioMainBuffer, ioSecondaryBuffer);
}

std::span<const VQUSBAudioDeviceProperties::Override> VQUSBAudioDeviceI::PropertyOverrides(
    Target inTarget) const {
  static const Override device[] = {
      {kAudioObjectPropertyName, nullptr,
       [](const Request& r, Value& v) {
         VQUSBAudioDeviceProperties::PutCF(v, CopyNamed(r.mDevice, CFSTR("%@ THRU")));
       },
       nullptr},
      {kAudioDevicePropertyDeviceUID, nullptr,
       [](const Request& r, Value& v) {
         VQUSBAudioDeviceProperties::PutCF(v, CopyUID(r.mDevice, CFSTR("%@:System")));
       },
       nullptr},
      {kAudioDevicePropertyModelUID, nullptr, ReadModelUID, nullptr},
      {kAudioDevicePropertyAvailableNominalSampleRates, nullptr, ReadCurrentRate, nullptr},
      {kAudioObjectPropertyElementName, nullptr,
       [](const Request& r, Value& v) {
         // Input channels have names from the slice, but the output stream has no slice channels
         // behind it.
         if (r.mAddress.mScope == kAudioObjectPropertyScopeInput) {
           ReadSliceChannelName(r, v);
           return;
         }
         // Only output scope gets here, because the shared table offers this property in input and
         // output scope alone.
         VQUSBAudioDeviceProperties::PutCF(
             v, CFStringCreateWithCString(nullptr, "N/A", kCFStringEncodingUTF8));
       },
       nullptr},
  };
  return ForTarget(inTarget, device, IntegerFormatStreams(true));
}
