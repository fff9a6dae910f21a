/*
 * Represents one opened device through a private copy of its list entry, so it does not depend on
 * later rebuilds of the list. Port count and audio listeners are set up on first need, by the
 * calls that go through InitializeWhenNeeded. Audio changes arrive on Core Audio's thread and are
 * passed to the observers under the library's callback guard. Ports are found by computing their
 * entity's unique id from the device's.
 */
#include "CUSBBulkDev.h"

#include <algorithm>
#include <cstring>

#include "AudioFormat.h"
#include "CComSingleEvent.h"
#include "CUSBBulk.h"
#include "CUSBBulkPort.h"

namespace {

// Entity ids keep the port number + 1 in 4 bits.
constexpr SInt32 kMostPorts = 15;

constexpr AudioObjectPropertyAddress kChangedAddress = {kAudioDevicePropertyDeviceHasChanged,
                                                        kAudioObjectPropertyScopeGlobal,
                                                        kAudioObjectPropertyElementMain};

}  // namespace

// A plain pointer is enough for the library, which destroys its device objects before itself.
CUSBBulkDev::CUSBBulkDev(CUSBBulk* library) : TComObject(library), library_(library) {}

void CUSBBulkDev::Destroy() {
  // Listeners go first, since they carry this object as their context and would otherwise call
  // into deleted memory.
  RemoveListeners();
  observers_.Clear();
  delete this;
}

HRESULT CUSBBulkDev::SetUSBBulkDeviceInfo(const _DEVICE_INFO* entry) {
  if (entry == nullptr) return E_INVALIDARG;
  midiDevice_ = entry->midiDevice;
  audioDevice_ = entry->audioDevice;
  uniqueID_ = entry->uniqueID;
  info_ = entry->info;
  infoSet_ = true;
  return S_OK;
}

MIDIClientRef CUSBBulkDev::GetMIDIClient() const {
  return library_->GetMIDIClient();
}

HRESULT CUSBBulkDev::Initialize() {
  if (!infoSet_) return E_FAIL;
  SInt32 ports = 0;
  // Without a readable port count the object stays uninitialised, and the next call that needs it
  // tries again.
  if (MIDIObjectGetIntegerProperty(midiDevice_, CFSTR("BulkPorts"), &ports) != noErr) {
    return E_FAIL;
  }
  if (audioDevice_ != 0 && !AddListeners()) {
    // Forgotten, so the next call initialises without listeners.
    audioDevice_ = 0;
    return E_FAIL;
  }
  // The driver's count is outside data: a negative one counts no port, and
  // beyond 15 the port number no longer fits the entity id.
  portCount_ = static_cast<uint32_t>(std::clamp(ports, SInt32{0}, kMostPorts));
  initialised_ = true;
  return S_OK;
}

bool CUSBBulkDev::AddListeners() {
  if (AudioObjectAddPropertyListener(audioDevice_, &kChangedAddress, &ParameterChanged, this) !=
      noErr) {
    return false;
  }
  if (AudioObjectAddPropertyListener(audioDevice_, &bulklib::kRunningSomewhereAddress,
                                     &ParameterChanged, this) != noErr) {
    // Takes the first listener back, so that listening_ being false means neither is installed and
    // RemoveListeners has nothing to do.
    AudioObjectRemovePropertyListener(audioDevice_, &kChangedAddress, &ParameterChanged, this);
    return false;
  }
  listening_ = true;
  return true;
}

void CUSBBulkDev::RemoveListeners() {
  if (!listening_) return;
  AudioObjectRemovePropertyListener(audioDevice_, &kChangedAddress, &ParameterChanged, this);
  AudioObjectRemovePropertyListener(audioDevice_, &bulklib::kRunningSomewhereAddress,
                                    &ParameterChanged, this);
  listening_ = false;
}

OSStatus CUSBBulkDev::ParameterChanged(AudioObjectID, UInt32, const AudioObjectPropertyAddress*,
                                       void* device) {
  auto* self = static_cast<CUSBBulkDev*>(device);
  // The listeners are installed before initialised_ is set, so a change reported in between is
  // dropped.
  if (!self->initialised_) return noErr;
  // An observer may release the last reference to the library inside Event. RunCallback delays the
  // destruction until Notify has finished, but it may then delete this device too, so self must
  // not be used after this call.
  self->library_->RunCallback([self] {
    self->observers_.Notify(USBBULKDEV_EVENT_PARAMETER_CHANGED, [](IUsbBulkDevObserver* observer) {
      observer->Event(USBBULKDEV_EVENT_PARAMETER_CHANGED);
    });
  });
  return noErr;
}

HRESULT CUSBBulkDev::GetPorts(uint32_t* count) {
  if (count == nullptr) return E_POINTER;
  const HRESULT initialised = InitializeWhenNeeded();
  if (FAILED(initialised)) return initialised;
  *count = portCount_;
  return S_OK;
}

HRESULT CUSBBulkDev::OpenPort(uint32_t index, IUsbBulkPort** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // portCount_ comes from Initialize, which is not called here, so a call such as GetPorts has to
  // come first.
  if (index >= portCount_) return E_INVALIDARG;
  CUSBBulkPort* port = CUSBBulkPort::Create();
  if (port == nullptr) return E_OUTOFMEMORY;
  MIDIObjectRef entity = 0;
  MIDIObjectType type = kMIDIObjectType_Other;
  // Port number + 1 goes into bits 4 to 7: index 2 adds 0x30 and index 14, the last possible, adds
  // 0xF0. The device's own id must have these bits clear.
  const MIDIUniqueID entityID = static_cast<MIDIUniqueID>((index + 1) << 4) | uniqueID_;
  // Unique ids are shared by all kinds of Core MIDI objects, so the type is checked as well.
  if (MIDIObjectFindByUniqueID(entityID, &entity, &type) != noErr || entity == 0 ||
      type != kMIDIObjectType_Entity) {
    // Drops the reference that came with Create; on success that same reference passes to the
    // caller, without an AddRef.
    port->Release();
    return E_FAIL;
  }
  const HRESULT connected = port->SetUSBBulkPortInfoAndConnect(entity, GetMIDIClient());
  if (FAILED(connected)) {
    port->Release();
    return connected;
  }
  *out = port;
  return S_OK;
}

HRESULT CUSBBulkDev::Reset(uint32_t) {
  // Needs no initialisation, because audioDevice_ comes with the list entry; it is 0 for a device
  // without audio.
  if (audioDevice_ == 0) return E_FAIL;
  AudioStreamBasicDescription format;
  if (!bulklib::ReadStreamFormat(audioDevice_, kAudioDevicePropertyScopeInput, format)) {
    return E_FAIL;
  }
  // Together with the pause after the write, this holds the caller's thread for 300 ms.
  SleepMilliseconds(100);
  // The audio server takes only the non-mixable flag and the rate from it.
  format.mChannelsPerFrame = 0;
  if (!bulklib::WriteStreamFormat(audioDevice_, kAudioDevicePropertyScopeInput, format)) {
    return E_FAIL;
  }
  SleepMilliseconds(200);
  return S_OK;
}

HRESULT CUSBBulkDev::GetDevInfo(tagUBDEVINFO* info) {
  if (info == nullptr) return E_POINTER;
  const HRESULT initialised = InitializeWhenNeeded();
  if (FAILED(initialised)) return initialised;
  // Cleared first, so a device without audio reports zeros instead of the values copied from the
  // list.
  info_.audioActive = 0;
  info_.sampleRate = 0;
  info_.inputChannels = 0;
  info_.outputChannels = 0;
  if (audioDevice_ != 0) {
    AudioStreamBasicDescription input;
    AudioStreamBasicDescription output;
    uint32_t running = 0;
    if (!bulklib::ReadStreamFormat(audioDevice_, kAudioDevicePropertyScopeInput, input)) {
      return E_FAIL;
    }
    // The input format supplies the rate for the whole record; the output format adds only its
    // channels.
    info_.sampleRate = bulklib::WholeRate(input.mSampleRate);
    info_.inputChannels = input.mChannelsPerFrame;
    if (!bulklib::ReadStreamFormat(audioDevice_, kAudioDevicePropertyScopeOutput, output)) {
      return E_FAIL;
    }
    info_.outputChannels = output.mChannelsPerFrame;
    if (!bulklib::ReadRunningSomewhere(audioDevice_, running)) return E_FAIL;
    info_.audioActive = running != 0 ? 1 : 0;
  }
  // The client's record is written only here, so a read that fails midway leaves it untouched,
  // although info_ may already be partly renewed.
  std::memcpy(info, &info_, sizeof info_);
  return S_OK;
}

HRESULT CUSBBulkDev::RegisterObserver(uint32_t mask, IUsbBulkDevObserver* observer) {
  const HRESULT initialised = InitializeWhenNeeded();
  if (FAILED(initialised)) return initialised;
  // An observer is required for mask 0 too, so a removal passes the observer it concerns.
  if (mask > 1 || observer == nullptr) return E_INVALIDARG;
  observers_.Register(mask, observer);
  return S_OK;
}
