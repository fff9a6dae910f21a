#include "VelmorUSBAudioDevice2.h"

#include <libkern/c++/OSNumber.h>

#include "VelmorUSBAudioEngine2.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioDevice2, IOAudioDevice)

namespace {
constexpr UInt32 kErrorCheckTicks = 8;
}  // namespace

bool VelmorUSBAudioDevice2::init(OSDictionary* dictionary) {
  if (!IOAudioDevice::init(dictionary)) return false;
  auto* flags = OSDynamicCast(OSNumber, getProperty("RecoveryFlags"));
  m_recoveryFlags = flags ? flags->unsigned32BitValue() : 0;
  return true;
}

OSArray* VelmorUSBAudioDevice2::getSampleRateArray() const {
  return OSDynamicCast(OSArray, getProperty("SampleRates"));
}

VelmorUSBAudioEngine2* VelmorUSBAudioDevice2::getCurrentAudioEngine() const {
  for (unsigned int i = 0; audioEngines && i < audioEngines->getCount(); ++i) {
    if (auto* engine = OSDynamicCast(VelmorUSBAudioEngine2, audioEngines->getObject(i))) {
      return engine;
    }
  }
  return nullptr;
}

void VelmorUSBAudioDevice2::eraseInputSampleBuffer() {
  if (VelmorUSBAudioEngine2* engine = getCurrentAudioEngine()) engine->eraseInputSampleBuffer();
}

void VelmorUSBAudioDevice2::eraseOutputSampleBuffer() {
  if (VelmorUSBAudioEngine2* engine = getCurrentAudioEngine()) engine->eraseOutputSampleBuffer();
}

IOReturn VelmorUSBAudioDevice2::errorCheckTimerFired() {
  if (++m_errorCheckTicks < kErrorCheckTicks) return kIOReturnSuccess;
  m_errorCheckTicks = 0;
  const bool wasSet = __atomic_fetch_and(&m_errorWord, ~UInt64{1}, __ATOMIC_SEQ_CST) & 1;
  VelmorUSBAudioEngine2* engine = getCurrentAudioEngine();
  if (!wasSet || !engine) return kIOReturnSuccess;
  engine->pauseAudioEngine();
  engine->beginConfigurationChange();
  engine->completeConfigurationChange();
  engine->setMuteTimeoutMS(2000);
  return engine->resumeAudioEngine();
}
