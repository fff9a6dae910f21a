/*
 * Supplies the answers by which a stereo pair differs from the property tables: its name, UID,
 * model UID, nominal rates, channel names and clock items. PropertyOverrides hands ForTarget one
 * set of overrides each for device, streams and control. The readers capture nothing, so they
 * reach the pair through the request's device and cast it down to this class; these tables
 * therefore suit only requests made for such a pair.
 */
#include "VQUSBAudioDeviceS.h"

#include <CoreFoundation/CFString.h>

#include <iterator>

#include "VQUSBAudioModelGroups.h"

// The product group is tested first, then the pair index picks from that group's list. An index
// past the list gets the bare "%@": with two names, index 1 gives "%@ Voice" and index 2 gives
// "%@".
CFStringRef VQUSBAudioDeviceS::NameFormat() const {
  const UInt32 product = GetProductID();
  const UInt32 pair = GetIndex();
  if (vqusbaudio::IsStreamVoiceModel(product)) {
    const CFStringRef names[] = {CFSTR("%@ Streaming/Music"), CFSTR("%@ Voice")};
    return pair < std::size(names) ? names[pair] : CFSTR("%@");
  }
  if (vqusbaudio::IsStreamVoiceAuxModel(product)) {
    const CFStringRef names[] = {CFSTR("%@ Streaming / CH3-4"), CFSTR("%@ Voice / CH5-6"),
                                 CFSTR("%@ AUX / CH7-8")};
    return pair < std::size(names) ? names[pair] : CFSTR("%@");
  }
  if (vqusbaudio::IsGameVoiceModel(product)) return CFSTR("%@ Voice");
  return CFSTR("%@ 2TR");
}

std::span<const VQUSBAudioDeviceProperties::Override> VQUSBAudioDeviceS::PropertyOverrides(
    Target inTarget) const {
  // Static because the caller receives a span, which must not point into this call's stack.
  static const Override device[] = {
      {kAudioObjectPropertyName, nullptr,
       [](const Request& r, Value& v) {
         auto& pair = static_cast<VQUSBAudioDeviceS&>(r.mDevice);
         VQUSBAudioDeviceProperties::PutCF(v, CopyNamed(pair, pair.NameFormat()));
       },
       nullptr},
      {kAudioDevicePropertyDeviceUID, nullptr,
       [](const Request& r, Value& v) {
         auto& pair = static_cast<VQUSBAudioDeviceS&>(r.mDevice);
         // The first pair carries no number: index 0 ends in ":System", index 1 in ":System:1".
         VQUSBAudioDeviceProperties::PutCF(
             v, pair.GetIndex() == 0 ? CopyUID(pair, CFSTR("%@:System"))
                                     : CopyUID(pair, CFSTR("%@:System:%d"), pair.GetIndex()));
       },
       nullptr},
      {kAudioDevicePropertyModelUID, nullptr, ReadModelUID, nullptr},
      {kAudioDevicePropertyAvailableNominalSampleRates, nullptr, ReadCurrentRate, nullptr},
      {kAudioObjectPropertyElementName, nullptr,
       [](const Request& r, Value& v) {
         const UInt32 product = r.mDevice.GetProductID();
         if (vqusbaudio::IsStreamVoiceModel(product) ||
             vqusbaudio::IsStreamVoiceAuxModel(product) || vqusbaudio::IsGameVoiceModel(product)) {
           ReadSliceChannelName(r, v);
           return;
         }
         // Outside the named groups the pair is the computer's loop-back.
         const bool isInput = r.mAddress.mScope == kAudioObjectPropertyScopeInput;
         // Elements other than 1 and 2 keep "NA", the main element 0 included. Any scope but input
         // takes the output names, so element 1 in the global scope reads "PC OUT L".
         const char* name = "NA";
         if (r.mAddress.mElement == 1) name = isInput ? "LOOPBACK L" : "PC OUT L";
         if (r.mAddress.mElement == 2) name = isInput ? "LOOPBACK R" : "PC OUT R";
         VQUSBAudioDeviceProperties::PutCF(
             v, CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
       },
       nullptr},
  };
  static const Override control[] = {
      {kAudioSelectorControlPropertyAvailableItems, nullptr,
       [](const Request& r, Value& v) {
         const UInt32 items[] = {static_cast<VQUSBAudioDeviceS&>(r.mDevice).ReadClockSource()};
         VQUSBAudioDeviceProperties::PutList<UInt32>(v, items);
       },
       // Products whose pairs offer no clock item announce none, though a
       // read still hands out the current one.
       [](const Request& r) -> UInt32 {
         return vqusbaudio::IsNoClockItemsModel(r.mDevice.GetProductID()) ? 0 : sizeof(UInt32);
       }},
  };
  return ForTarget(inTarget, device, IntegerFormatStreams(true), control);
}
