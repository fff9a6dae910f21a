/*
 * Runs a thread with its own Core MIDI client and output port, which greets the device and then
 * sleeps on wake_ until there is data to send or a stop to obey. The sending itself is done by the
 * port object, called back from the loop. The entity has to be set before the thread starts, since
 * the greeting is tried once per start.
 */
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
  // Has to happen here: the base destructor requests a stop but cannot set wake_, on which the
  // loop sleeps and which is gone by then.
  StopThread();
}

HRESULT CSendDataThread::StartThread(bool suspended, void* parameter) {
  if (suspended) {
    suspended_ = true;
    startParameter_ = parameter;
    return S_OK;
  }
  return CThread::StartThread(parameter);
}

HRESULT CSendDataThread::ResumeThread() {
  if (!suspended_) return S_OK;
  suspended_ = false;
  return CThread::StartThread(startParameter_);
}

HRESULT CSendDataThread::StopThread() {
  if (IsRunning()) {
    // The request precedes the wake-up so that the woken loop finds it. Called on the send thread
    // itself, Join refuses, and the request is withdrawn so that the loop carries on.
    RequestStop(true);
    wake_.SetEvent();
    if (!Join()) {
      RequestStop(false);
      return E_FAIL;
    }
  }
  suspended_ = false;
  return S_OK;
}

HRESULT CSendDataThread::SetMIDIEntity(MIDIEntityRef entity) {
  if (entity == 0) return E_INVALIDARG;
  entity_ = entity;
  return S_OK;
}

void CSendDataThread::SendActiveSense(MIDIPortRef port) {
  SInt32 entityID = 0;
  if (MIDIObjectGetIntegerProperty(entity_, kMIDIPropertyUniqueID, &entityID) != noErr) return;
  MIDIObjectRef destination = 0;
  MIDIObjectType type = kMIDIObjectType_Other;
  // The destination's id is the entity's with bit 1 set, so 0x10 leads to 0x12.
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
  if (client != 0 && port != 0 && self->entity_ != 0) self->SendActiveSense(port);
  // Signalled even when no client or port could be made, because StartThread waits for it without
  // a limit.
  self->SignalStarted();
  for (;;) {
    const int waited = self->wake_.Wait(CComSingleEvent::kInfinite);
    // Reset before the work, so a wake-up during the send leaves the event set for another round.
    // Several wake-ups before this line count as one.
    self->wake_.ResetEvent();
    if (self->IsRelease()) break;
    if (waited == 0 && self->port_ != nullptr) self->port_->SendDataToPort();
  }
  if (port != 0) MIDIPortDispose(port);
  if (client != 0) MIDIClientDispose(client);
  return nullptr;
}
