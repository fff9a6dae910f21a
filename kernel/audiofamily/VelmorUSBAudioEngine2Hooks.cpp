#include "VelmorUSBAudioEngine2Hooks.h"

#include <kern/clock.h>

#include "VelmorUSBAudioDevice2.h"
#include "VelmorUSBAudioEngine2.h"

VelmorUSBAudioStreamDevice* VelmorUSBAudioEngine2Hooks::streamDevice() const {
  return OSDynamicCast(VelmorUSBAudioDevice2, m_engine->getProvider());
}

void VelmorUSBAudioEngine2Hooks::setStopping(bool stopping) {
  if (stopping) {
    __atomic_or_fetch(&m_flags, kVelmorEngineStopping, __ATOMIC_SEQ_CST);
  } else {
    __atomic_and_fetch(&m_flags, ~UInt32{kVelmorEngineStopping}, __ATOMIC_SEQ_CST);
  }
}

void VelmorUSBAudioEngine2Hooks::resetForStart() {
  m_lastInputFrame = 0;
  m_inputSamples = 0;
  m_outputSamplesPrepared = 0;
  m_outputSamplesCompleted = 0;
  setStopping(false);
}

const IOAudioSampleRate* VelmorUSBAudioEngine2Hooks::getSampleRate() {
  return m_engine->getSampleRate();
}

void VelmorUSBAudioEngine2Hooks::setSampleRate(const IOAudioSampleRate* rate) {
  m_engine->setSampleRate(rate);
}

void VelmorUSBAudioEngine2Hooks::takeTimeStamp(bool wrapped, UInt64 frame, UInt32 position,
                                               UInt32 units) {
  auto* owner = OSDynamicCast(VelmorUSBAudioDevice2, m_engine->getProvider());
  if (!owner) return;
  AbsoluteTime time = 0;
  nanoseconds_to_absolutetime(owner->calcTimeStamp(frame, position, units), &time);
  m_engine->takeTimeStamp(wrapped, &time);
}

void VelmorUSBAudioEngine2Hooks::stopAudioEngineOneShot() {
  m_engine->stopAudioEngineOneShot();
}
