/*
 * Converts sample rates to and from dictionaries and corrects the input sample count to a given
 * frame. For the correction it reads counters that completions update and asks the first input
 * stream how much to take off or add.
 */
#include "VelmorUSBAudioStreamEngine.h"

#include <IOKit/IOLib.h>
#include <IOKit/audio/IOAudioEngine.h>
#include <libkern/c++/OSNumber.h>

#include "VelmorUSBAudioStreamControl.h"

OSDictionary* VelmorUSBAudioStreamEngine::createDictionaryFromSampleRate(
    const IOAudioSampleRate* rate, OSDictionary* dictionary) {
  return IOAudioEngine::createDictionaryFromSampleRate(rate, dictionary);
}

IOAudioSampleRate* VelmorUSBAudioStreamEngine::createSampleRateFromDictionary(
    const OSDictionary* dictionary, IOAudioSampleRate* rate) {
  if (!dictionary) return nullptr;
  IOAudioSampleRate* target =
      rate ? rate : static_cast<IOAudioSampleRate*>(IOMalloc(sizeof(IOAudioSampleRate)));
  if (!target) return nullptr;
  auto* whole = OSDynamicCast(OSNumber, dictionary->getObject("IOAudioSampleRateWholeNumber"));
  auto* fraction = OSDynamicCast(OSNumber, dictionary->getObject("IOAudioSampleRateFraction"));
  target->whole = whole ? whole->unsigned32BitValue() : 0;
  target->fraction = fraction ? fraction->unsigned32BitValue() : 0;
  return target;
}

UInt64 VelmorUSBAudioStreamEngine::adjustedInputSamples(VelmorUSBAudioStreamControl* firstInput,
                                                        UInt64 frame) const {
  UInt64 samples = inputSamples_;
  if (!firstInput) return samples;
  // One copy serves both comparisons, since a completion may write the field in between. With
  // equal frames neither branch runs and the count is returned as it was.
  const UInt64 last = lastInputFrame_;
  if (last > frame) {
    samples -= firstInput->getProcessedSamples(frame);
  } else if (last < frame) {
    samples += firstInput->getUnprocessedSamples(frame);
  }
  return samples;
}
