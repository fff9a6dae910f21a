#include "VelmorUSBAudioStreamEngine.h"

#include <IOKit/IOLib.h>
#include <libkern/c++/OSNumber.h>

#include <utility>

OSDictionary* VelmorUSBAudioStreamEngine::createDictionaryFromSampleRate(
    const IOAudioSampleRate* rate, OSDictionary* dictionary) {
  if (!rate) return nullptr;
  OSDictionary* target = dictionary;
  if (!target) {
    target = OSDictionary::withCapacity(2);
    if (!target) return nullptr;
  }
  for (auto [key, value] :
       {std::pair<const char*, UInt32>{"IOAudioSampleRateWholeNumber", rate->whole},
        {"IOAudioSampleRateFraction", rate->fraction}}) {
    OSNumber* number = OSNumber::withNumber(value, 32);
    if (!number) continue;
    target->setObject(key, number);
    number->release();
  }
  return target;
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
