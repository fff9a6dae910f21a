/*
 * Replaces the shared reads of name, UIDs and channel names for the stereo DAW slice, through a
 * static table consulted at each property lookup.
 */
#include "VQUSBAudioDeviceD.h"

#include <CoreFoundation/CFString.h>

std::span<const VQUSBAudioDeviceProperties::Override> VQUSBAudioDeviceD::PropertyOverrides(
    Target inTarget) const {
  // Element names still need the shared table's test to pass, since these entries bring none.
  static const Override device[] = {
      {kAudioObjectPropertyName, nullptr,
       [](const Request& r, Value& v) {
         VQUSBAudioDeviceProperties::PutCF(v, CopyNamed(r.mDevice, CFSTR("%@ DAW")));
       },
       nullptr},
      {kAudioDevicePropertyDeviceUID, nullptr,
       [](const Request& r, Value& v) {
         VQUSBAudioDeviceProperties::PutCF(v, CopyUID(r.mDevice, CFSTR("%@:ASIO")));
       },
       nullptr},
      {kAudioDevicePropertyModelUID, nullptr, ReadModelUID, nullptr},
      {kAudioObjectPropertyElementName, nullptr, ReadSliceChannelName, nullptr},
  };
  return ForTarget(inTarget, device, IntegerFormatStreams(false));
}
