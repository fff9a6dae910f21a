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

CUSBBulkDev::CUSBBulkDev(CUSBBulk* library) : TComObject(library), m_library(library) {}

void CUSBBulkDev::Destroy() {
  RemoveListeners();
  m_observers.Clear();
  delete this;
}

HRESULT CUSBBulkDev::SetUSBBulkDeviceInfo(const _DEVICE_INFO* entry) {
  if (entry == nullptr) return E_INVALIDARG;
  m_midiDevice = entry->midiDevice;
  m_audioDevice = entry->audioDevice;
  m_uniqueID = entry->uniqueID;
  m_info = entry->info;
  m_infoSet = true;
  return S_OK;
}

MIDIClientRef CUSBBulkDev::GetMIDIClient() const {
  return m_library->GetMIDIClient();
}

HRESULT CUSBBulkDev::Initialize() {
  if (!m_infoSet) return E_FAIL;
  SInt32 ports = 0;
  if (MIDIObjectGetIntegerProperty(m_midiDevice, CFSTR("BulkPorts"), &ports) != noErr) {
    return E_FAIL;
  }
  if (m_audioDevice != 0 && !AddListeners()) {
    // Forgotten, so the next call initialises without listeners.
    m_audioDevice = 0;
    return E_FAIL;
  }
  // The driver's count is outside data: a negative one counts no port, and
  // beyond 15 the port number no longer fits the entity id.
  m_portCount = static_cast<uint32_t>(std::clamp(ports, SInt32{0}, kMostPorts));
  m_initialised = true;
  return S_OK;
}

bool CUSBBulkDev::AddListeners() {
  if (AudioObjectAddPropertyListener(m_audioDevice, &kChangedAddress, &ParameterChanged, this) !=
      noErr) {
    return false;
  }
  if (AudioObjectAddPropertyListener(m_audioDevice, &bulklib::kRunningSomewhereAddress,
                                     &ParameterChanged, this) != noErr) {
    AudioObjectRemovePropertyListener(m_audioDevice, &kChangedAddress, &ParameterChanged, this);
    return false;
  }
  m_listening = true;
  return true;
}

void CUSBBulkDev::RemoveListeners() {
  if (!m_listening) return;
  AudioObjectRemovePropertyListener(m_audioDevice, &kChangedAddress, &ParameterChanged, this);
  AudioObjectRemovePropertyListener(m_audioDevice, &bulklib::kRunningSomewhereAddress,
                                    &ParameterChanged, this);
  m_listening = false;
}

OSStatus CUSBBulkDev::ParameterChanged(AudioObjectID, UInt32, const AudioObjectPropertyAddress*,
                                       void* device) {
  auto* self = static_cast<CUSBBulkDev*>(device);
  if (!self->m_initialised) return noErr;
  self->m_library->RunCallback([self] {
    self->m_observers.Notify(USBBULKDEV_EVENT_PARAMETER_CHANGED, [](IUsbBulkDevObserver* observer) {
      observer->Event(USBBULKDEV_EVENT_PARAMETER_CHANGED);
    });
  });
  return noErr;
}

HRESULT CUSBBulkDev::GetPorts(uint32_t* count) {
  if (count == nullptr) return E_POINTER;
  const HRESULT initialised = InitializeWhenNeeded();
  if (FAILED(initialised)) return initialised;
  *count = m_portCount;
  return S_OK;
}

HRESULT CUSBBulkDev::OpenPort(uint32_t index, IUsbBulkPort** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (index >= m_portCount) return E_INVALIDARG;
  CUSBBulkPort* port = CUSBBulkPort::Create();
  if (port == nullptr) return E_OUTOFMEMORY;
  MIDIObjectRef entity = 0;
  MIDIObjectType type = kMIDIObjectType_Other;
  const MIDIUniqueID entityID = static_cast<MIDIUniqueID>((index + 1) << 4) | m_uniqueID;
  if (MIDIObjectFindByUniqueID(entityID, &entity, &type) != noErr || entity == 0 ||
      type != kMIDIObjectType_Entity) {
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
  if (m_audioDevice == 0) return E_FAIL;
  AudioStreamBasicDescription format;
  if (!bulklib::ReadStreamFormat(m_audioDevice, kAudioDevicePropertyScopeInput, format)) {
    return E_FAIL;
  }
  SleepMilliseconds(100);
  // The audio server takes only the non-mixable flag and the rate from it.
  format.mChannelsPerFrame = 0;
  if (!bulklib::WriteStreamFormat(m_audioDevice, kAudioDevicePropertyScopeInput, format)) {
    return E_FAIL;
  }
  SleepMilliseconds(200);
  return S_OK;
}

HRESULT CUSBBulkDev::GetDevInfo(tagUBDEVINFO* info) {
  if (info == nullptr) return E_POINTER;
  const HRESULT initialised = InitializeWhenNeeded();
  if (FAILED(initialised)) return initialised;
  m_info.audioActive = 0;
  m_info.sampleRate = 0;
  m_info.inputChannels = 0;
  m_info.outputChannels = 0;
  if (m_audioDevice != 0) {
    AudioStreamBasicDescription input;
    AudioStreamBasicDescription output;
    uint32_t running = 0;
    if (!bulklib::ReadStreamFormat(m_audioDevice, kAudioDevicePropertyScopeInput, input)) {
      return E_FAIL;
    }
    m_info.sampleRate = bulklib::WholeRate(input.mSampleRate);
    m_info.inputChannels = input.mChannelsPerFrame;
    if (!bulklib::ReadStreamFormat(m_audioDevice, kAudioDevicePropertyScopeOutput, output)) {
      return E_FAIL;
    }
    m_info.outputChannels = output.mChannelsPerFrame;
    if (!bulklib::ReadRunningSomewhere(m_audioDevice, running)) return E_FAIL;
    m_info.audioActive = running != 0 ? 1 : 0;
  }
  std::memcpy(info, &m_info, sizeof m_info);
  return S_OK;
}

HRESULT CUSBBulkDev::RegisterObserver(uint32_t mask, IUsbBulkDevObserver* observer) {
  const HRESULT initialised = InitializeWhenNeeded();
  if (FAILED(initialised)) return initialised;
  if (mask > 1 || observer == nullptr) return E_INVALIDARG;
  m_observers.Register(mask, observer);
  return S_OK;
}
