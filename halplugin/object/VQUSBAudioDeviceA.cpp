/*
 * Renames the multichannel slice by product family, gives it its own UID and labels its channels
 * for the preferred layout. PropertyOverrides hands a static table of replacement reads to the
 * shared property code, which looks a selector up there after finding it in its own table. The
 * product ID, read at each request, decides name and labels.
 */
#include "VQUSBAudioDeviceA.h"

#include <CoreFoundation/CFString.h>

#include <iterator>

#include "VQUSBAudioModelGroups.h"

namespace {

// The layout label of slice channel i: the game mixers' surround order,
// unknown for every other product.
UInt32 ChannelLabel(UInt32 inProductID, UInt32 inChannel) {
  if (!vqusbaudio::IsGameVoiceModel(inProductID)) return kAudioChannelLabel_Unknown;
  // Left, right, centre, LFE, rear surround left and right, left and right
  // surround.
  constexpr UInt32 kSurround[] = {1, 2, 3, 4, 33, 34, 5, 6};
  // Past the eighth channel the label is the channel number counted from 1: index 8 gives 9.
  return inChannel < std::size(kSurround) ? kSurround[inChannel] : inChannel + 1;
}

}  // namespace

bool VQUSBAudioDeviceA::ListsOneIntegerFormatPerEntry() const {
  return vqusbaudio::IsGameVoiceModel(GetProductID());
}

std::span<const VQUSBAudioDeviceProperties::Override> VQUSBAudioDeviceA::PropertyOverrides(
    Target inTarget) const {
  // No entry brings an availability test, so the shared table's tests still decide when each
  // property exists.
  static const Override device[] = {
      {kAudioObjectPropertyName, nullptr,
       [](const Request& r, Value& v) {
         const UInt32 product = r.mDevice.GetProductID();
         CFStringRef format = CFSTR("%@");
         if (vqusbaudio::IsStreamVoiceModel(product) ||
             vqusbaudio::IsStreamVoiceAuxModel(product)) {
           format = CFSTR("%@ DAW");
         } else if (vqusbaudio::IsGameVoiceModel(product)) {
           format = CFSTR("%@ Game");
         }
         VQUSBAudioDeviceProperties::PutCF(v, CopyNamed(r.mDevice, format));
       },
       nullptr},
      {kAudioDevicePropertyDeviceUID, nullptr,
       [](const Request& r, Value& v) {
         VQUSBAudioDeviceProperties::PutCF(v, CopyUID(r.mDevice, CFSTR("%@:ASIO")));
       },
       nullptr},
      {kAudioObjectPropertyElementName, nullptr, ReadSliceChannelName, nullptr},
      {kAudioDevicePropertyPreferredChannelLayout, nullptr,
       [](const Request& r, Value& v) {
         // The cast holds because the shared code takes this table from the same device it puts in
         // the request.
         auto& multichannel = static_cast<VQUSBAudioDeviceA&>(r.mDevice);
         const UInt32 product = multichannel.GetProductID();
         VQUSBAudioDeviceProperties::PutChannelLayout(
             v, multichannel.SliceChannels(r.mAddress.mScope == kAudioObjectPropertyScopeInput),
             [product](UInt32 i) { return ChannelLabel(product, i); });
       },
       nullptr},
  };
  return ForTarget(inTarget, device);
}
