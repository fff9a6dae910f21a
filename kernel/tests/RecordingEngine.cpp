/*
 * Stands in for the audio engine below the device: start, stop, rate and format requests become
 * text events in one shared log, and scripted answers come from one shared script. A test sets the
 * script first, lets the device create and start an engine, then compares the logged words in
 * order. Plain queries such as the sample rate check log nothing. Log and script outlive the
 * engines, so events stay until they are cleared.
 */
#include "RecordingEngine.h"

#include <mutex>

#include "VelmorUSBAudioDevice3.h"

OSDefineMetaClassAndStructors(RecordingEngine, IOService)

namespace {

struct Record {
  std::mutex mutex;
  std::vector<std::string> events;
  // Atomic, so the count is read and changed without the mutex, which guards only the events.
  std::atomic<int> live{0};
};

Record& record() {
  static Record* state = new Record;  // used until exit
  return *state;
}

void note(const std::string& event) {
  std::lock_guard<std::mutex> lock(record().mutex);
  record().events.push_back(event);
}

// The device's own class, reached through its virtual functions only.
VelmorUSBAudioDevice3* asDevice(IOService* service) {
  return static_cast<VelmorUSBAudioDevice3*>(service);
}

}  // namespace

RecordingEngine::Script& RecordingEngine::script() {
  static Script* state = new Script;  // used until exit
  return *state;
}

std::vector<std::string> RecordingEngine::events() {
  std::lock_guard<std::mutex> lock(record().mutex);
  return record().events;
}

void RecordingEngine::clearEvents() {
  std::lock_guard<std::mutex> lock(record().mutex);
  record().events.clear();
}

int RecordingEngine::liveEngines() {
  return record().live.load();
}

VelmorUSBAudioEngineControl* RecordingEngine::create(void*) {
  RecordingEngine* engine = new RecordingEngine;
  if (!engine->init()) {
    engine->release();
    return nullptr;
  }
  // The script's rate is read once here, so changing it later reaches only engines created
  // afterwards.
  engine->rate_ = script().initialRate.load();
  ++record().live;
  return engine;
}

bool RecordingEngine::start(IOService* provider) {
  note("start");
  // The event is already logged, so a scripted failure still shows "start" but leaves device_
  // unset and hands the device no rings.
  if (script().failServiceStart || !IOService::start(provider)) return false;
  device_ = provider;
  asDevice(provider)->setSampleBufferUSD(script().inputRing, kIODirectionIn);
  asDevice(provider)->setSampleBufferUSD(script().outputRing, kIODirectionOut);
  return true;
}

void RecordingEngine::stop(IOService* provider) {
  note("stop");
  // Undoes start(): the device is given null rings before the base class stops.
  asDevice(provider)->setSampleBufferUSD(nullptr, kIODirectionIn);
  asDevice(provider)->setSampleBufferUSD(nullptr, kIODirectionOut);
  device_ = nullptr;
  IOService::stop(provider);
}

OSString* RecordingEngine::getGlobalUniqueID() {
  return OSString::withCString("VelmorUSBAudioEngine2:test");
}

IOReturn RecordingEngine::performAudioEngineStart() {
  note("engineStart");
  return script().engineStartResult.load();
}

IOReturn RecordingEngine::performAudioEngineStop() {
  note("engineStop");
  return kIOReturnSuccess;
}

IOReturn RecordingEngine::startAudioEngineOneShot(UInt32 runMs, UInt32 holdMs) {
  note("oneShot " + std::to_string(runMs) + " " + std::to_string(holdMs));
  return kIOReturnSuccess;
}

// Differs from performSampleRateChange() only in the word logged and in having no result; both
// store the rate that getSampleRate() returns.
void RecordingEngine::setSampleRate(UInt32 rate) {
  note("setSampleRate " + std::to_string(rate));
  rate_ = rate;
}

IOReturn RecordingEngine::performSampleRateChange(UInt32 rate) {
  note("rateChange " + std::to_string(rate));
  rate_ = rate;
  return kIOReturnSuccess;
}

bool RecordingEngine::isAvailableSampleRate(UInt32 rate) {
  return rate == 44100 || rate == 48000 || rate == 96000;
}

IOReturn RecordingEngine::limitAvailableFormats(UInt32 rate) {
  note("limitFormats " + std::to_string(rate));
  return kIOReturnSuccess;
}

// Logs the rate without storing it, so getSampleRate() keeps its old value.
IOReturn RecordingEngine::performFormatChange(UInt32 rate) {
  note("formatChange " + std::to_string(rate));
  return kIOReturnSuccess;
}

void RecordingEngine::performUpdateChannelNames() {
  note("channelNames");
}

void RecordingEngine::performUpdateSampleOffsets() {
  note("sampleOffsets");
}

void RecordingEngine::free() {
  --record().live;
  IOService::free();
}
