// Stream creation through the shared walk, and the safety offsets and
// latencies the family takes for the rate.
#include "VelmorUSBAudioDevice2.h"
#include "VelmorUSBAudioEngine2.h"
#include "VelmorUSBAudioEngine2Creation.h"
#include "VelmorUSBAudioSampleOffsets.h"
#include "VelmorUSBAudioStreamCreation.h"

// One adapter serves as both the engine side and the device side of the walk. It lives on the
// stack, so nothing may keep a pointer to it after the call returns.
IOReturn VelmorUSBAudioEngine2::createAudioStreams(VelmorUSBAudioDevice2* owner) {
  VelmorUSBAudioEngine2Creation hooks(this, owner);
  return VelmorUSBAudioStreamCreation(&hooks, &hooks).createAudioStreams();
}

IOReturn VelmorUSBAudioEngine2::createAudioStreamsADCV2(VelmorUSBAudioDevice2* owner) {
  VelmorUSBAudioEngine2Creation hooks(this, owner);
  return VelmorUSBAudioStreamCreation(&hooks, &hooks).createAudioStreamsADCV2();
}

// Without a device no rate counts as available. The adapter is made afresh, so only streams
// already added to the engine can be found through it.
bool VelmorUSBAudioEngine2::isAvailableSampleRate(UInt32 rate) {
  VelmorUSBAudioDevice2* owner = device();
  if (!owner) return false;
  VelmorUSBAudioEngine2Creation hooks(this, owner);
  return VelmorUSBAudioStreamCreation(&hooks, &hooks).isAvailableSampleRate(rate);
}

IOReturn VelmorUSBAudioEngine2::limitAvailableFormats(UInt32 rate) {
  VelmorUSBAudioDevice2* owner = device();
  if (!owner) return kIOReturnError;
  VelmorUSBAudioEngine2Creation hooks(this, owner);
  return VelmorUSBAudioStreamCreation(&hooks, &hooks).limitAvailableFormats(rate);
}

// The device's latency table is not used in this front-end.
void VelmorUSBAudioEngine2::updateSampleOffsets(UInt32 rate) {
  VelmorUSBAudioDevice2* owner = device();
  if (!owner) return;
  // The four values are in sample frames, so they have to be worked out again when the rate
  // changes: 1 ms is 48 frames at 48000 but 96 at 96000. performFormatChange calls this when the
  // whole rate differs from the old one.
  const VelmorUSBAudioSampleOffsets offsets =
      VelmorUSBAudioSampleOffsets::forRate(owner, rate, owner->isFullSpeedBehindHighSpeedHub());
  setOutputSampleOffset(offsets.outputOffset);
  setInputSampleOffset(offsets.inputOffset);
  setOutputSampleLatency(offsets.outputLatency);
  setInputSampleLatency(offsets.inputLatency);
}
