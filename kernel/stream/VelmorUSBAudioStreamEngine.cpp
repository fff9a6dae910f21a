#include "VelmorUSBAudioStreamEngine.h"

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
