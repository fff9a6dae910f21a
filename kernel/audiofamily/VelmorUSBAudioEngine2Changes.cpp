// The changes the device announces or its status poll finds: a new rate
// and new channel names.
#include <libkern/c++/OSDictionary.h>

#include "VelmorUSBAudioDevice2.h"
#include "VelmorUSBAudioEngine2.h"
#include "VelmorUSBAudioInputStream.h"
#include "VelmorUSBAudioOutputStream.h"

// The change goes through the stream's own setFormat, with the rate carried in the dictionary, so
// the family checks the pair and comes back to performFormatChange. Only the whole part of the
// rate is compared, and without an output stream the call fails.
IOReturn VelmorUSBAudioEngine2::performSampleRateChange(UInt32 rate) {
  if (rate == getSampleRate()->whole) return kIOReturnSuccess;
  VelmorUSBAudioOutputStream* stream = firstOutputStream();
  const IOAudioStreamFormat* format = stream ? stream->getFormat() : nullptr;
  if (!format) return kIOReturnError;
  const IOAudioSampleRate pair{rate, 0};
  OSDictionary* dictionary = IOAudioStream::createDictionaryFromFormat(format, nullptr);
  OSDictionary* rateDictionary = createDictionaryFromSampleRate(&pair);
  // Either one may have been made without the other, so both are released here.
  if (!dictionary || !rateDictionary) {
    OSSafeReleaseNULL(dictionary);
    OSSafeReleaseNULL(rateDictionary);
    return kIOReturnError;
  }
  dictionary->setObject("IOAudioSampleRate", rateDictionary);
  // The outer dictionary holds its own reference now.
  rateDictionary->release();
  // A copy, because format points at the stream's own record, which setFormat may rewrite while it
  // still reads its argument.
  const IOAudioStreamFormat current = *format;
  const IOReturn result = stream->setFormat(&current, nullptr, dictionary, true);
  dictionary->release();
  if (result == kIOReturnSuccess) setSampleRate(&pair);
  return result;
}

void VelmorUSBAudioEngine2::updateChannelNames() {
  VelmorUSBAudioDevice2* owner = device();
  OSDictionary* names = owner ? OSDictionary::withCapacity(8) : nullptr;
  if (!names) return;
  // The stream list is walked once for each direction, so the inputs' names are added before the
  // outputs' whatever order the engine holds them in.
  for (IOAudioStreamDirection direction :
       {kIOAudioStreamDirectionInput, kIOAudioStreamDirectionOutput}) {
    for (UInt32 i = 0; i < getNumAudioStreams(); ++i) {
      IOAudioStream* stream = getAudioStream(i);
      const IOAudioStreamFormat* format = stream ? stream->getFormat() : nullptr;
      if (!format || stream->getDirection() != direction) continue;
      owner->requests().addChannelNames(direction == kIOAudioStreamDirectionInput,
                                        format->fNumChannels, names);
    }
  }
  // When no names were found, the property published earlier stays as it is.
  if (names->getCount() > 0) setProperty("IOAudioEngineChannelNames", names);
  names->release();
}

void VelmorUSBAudioEngine2::performUpdateChannelNames() {
  VelmorUSBAudioInputStream* input = nullptr;
  for (UInt32 i = 0; i < getNumAudioStreams() && !input; ++i) {
    input = OSDynamicCast(VelmorUSBAudioInputStream, getAudioStream(i));
  }
  const IOAudioSampleRate rate = *getSampleRate();
  // The format goes in unchanged; setting it again is what runs the change path, where the channel
  // count can be worked out anew.
  if (input && input->getVirtualNumChannels() != input->getFormat()->fNumChannels) {
    const IOAudioStreamFormat current = *input->getFormat();
    OSDictionary* dictionary = IOAudioStream::createDictionaryFromFormat(&current, nullptr);
    OSDictionary* rateDictionary = createDictionaryFromSampleRate(&rate);
    if (dictionary && rateDictionary) {
      dictionary->setObject("IOAudioSampleRate", rateDictionary);
      input->setFormat(&current, nullptr, dictionary, true);
    }
    OSSafeReleaseNULL(dictionary);
    OSSafeReleaseNULL(rateDictionary);
  }
  // The names are published whether or not a format was set above, but not before the engine has a
  // rate.
  if (rate.whole) updateChannelNames();
}
