#include "CSendDataThread.h"

#include <MakerConfig.h>
#include <mach/mach_time.h>

#include "CUSBBulkPort.h"

namespace {

// The mixer protocol's change message for the system category's active sense
// with value 2; every device is sent it, mixer or not.
constexpr Byte kActiveSense[] = {
    0xF0, model_config::kMakerMidiId, 0x10, 0x3E, 0x14, 0x00, 0x04, 0x02, 0xF7};

}  // namespace

CSendDataThread::CSendDataThread() : CThread(&SendDataThreadProc, kInherit) {}

CSendDataThread::~CSendDataThread() {
  StopThread();
}

HRESULT CSendDataThread::StartThread(bool suspended, void* parameter) {
  if (suspended) {
    m_suspended = true;
    m_startParameter = parameter;
    return S_OK;
  }
  return CThread::StartThread(parameter);
}

HRESULT CSendDataThread::ResumeThread() {
  if (!m_suspended) return S_OK;
  m_suspended = false;
  return CThread::StartThread(m_startParameter);
}

HRESULT CSendDataThread::StopThread() {
  if (IsRunning()) {
    RequestStop(true);
    m_wake.SetEvent();
    if (!Join()) {
      RequestStop(false);
      return E_FAIL;
    }
  }
  m_suspended = false;
  return S_OK;
}

HRESULT CSendDataThread::SetMIDIEntity(MIDIEntityRef entity) {
  if (entity == 0) return E_INVALIDARG;
  m_entity = entity;
  return S_OK;
}

void CSendDataThread::SendActiveSense(MIDIPortRef port) {
  SInt32 entityID = 0;
  if (MIDIObjectGetIntegerProperty(m_entity, kMIDIPropertyUniqueID, &entityID) != noErr) return;
  MIDIObjectRef destination = 0;
  MIDIObjectType type = kMIDIObjectType_Other;
  if (MIDIObjectFindByUniqueID(entityID | 2, &destination, &type) != noErr || destination == 0 ||
      type != kMIDIObjectType_Destination) {
    return;
  }
  alignas(MIDIPacketList) Byte storage[64];
  auto* list = reinterpret_cast<MIDIPacketList*>(storage);
  MIDIPacket* packet = MIDIPacketListInit(list);
  MIDIPacketListAdd(list, sizeof storage, packet, mach_absolute_time(), sizeof kActiveSense,
                    kActiveSense);
  MIDISend(port, destination, list);
}

void* CSendDataThread::SendDataThreadProc(void* parameter) {
  auto* self = static_cast<CSendDataThread*>(parameter);
  MIDIClientRef client = 0;
  MIDIPortRef port = 0;
  if (MIDIClientCreate(CFSTR("DummyMIDIClient"), nullptr, nullptr, &client) == noErr) {
    MIDIOutputPortCreate(client, CFSTR("DummyOutputPort"), &port);
  }
  if (client != 0 && port != 0 && self->m_entity != 0) self->SendActiveSense(port);
  self->SignalStarted();
  for (;;) {
    const int waited = self->m_wake.Wait(CComSingleEvent::kInfinite);
    self->m_wake.ResetEvent();
    if (self->IsRelease()) break;
    if (waited == 0 && self->m_port != nullptr) self->m_port->SendDataToPort();
  }
  if (port != 0) MIDIPortDispose(port);
  if (client != 0) MIDIClientDispose(client);
  return nullptr;
}
