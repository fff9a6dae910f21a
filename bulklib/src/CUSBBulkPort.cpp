#include "CUSBBulkPort.h"

#include <CoreAudio/HostTime.h>
#include <PlatformClock/PlatformClock.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "CComSingleEvent.h"

namespace {

constexpr uint32_t kPieceBytes = 256;
// One packet of kPieceBytes with its list header.
constexpr size_t kPieceListBytes =
    offsetof(MIDIPacketList, packet) + offsetof(MIDIPacket, data) + kPieceBytes;
// The most one delivery holds.
constexpr uint32_t kReceiveBytes = 2048;

}  // namespace

CUSBBulkPort* CUSBBulkPort::Create() {
  auto* port = new (std::nothrow) CUSBBulkPort;
  if (port == nullptr) return nullptr;
  port->inFlight_.reset(new (std::nothrow) Message);
  port->pending_.reset(new (std::nothrow) Message);
  if (!port->inFlight_ || !port->pending_) {
    delete port;
    return nullptr;
  }
  port->sendThread_.SetUSBBulkPort(port);
  port->sendThread_.StartThread(true, nullptr);
  return port;
}

void CUSBBulkPort::Destroy() {
  // Released from inside one of its own callbacks: the send thread cannot
  // join itself and Core MIDI's receive thread cannot wait for its own
  // callback, so another thread closes the port once the callback returns.
  if (sendThread_.IsCurrentThread() || observers_.IsCalling()) {
    closing_ = true;
    try {
      platform::clock::startThread([this] { Close(); }).detach();
    } catch (const std::system_error&) {
      // Without a thread to close it the port stays closed and is lost, which
      // is better than freeing it under its running callback.
    }
    return;
  }
  Close();
}

void CUSBBulkPort::Close() {
  closing_ = true;
  while (inFlight_->length != 0) SleepMilliseconds(100);
  sendThread_.StopThread();
  DisposeMIDIPorts();
  if (client_ != 0) MIDIClientDispose(client_);
  observers_.Clear();
  delete this;
}

HRESULT CUSBBulkPort::RegisterObserver(uint32_t mask, IUsbBulkPortObserver* observer) {
  if (mask > 7 || observer == nullptr) return E_INVALIDARG;
  observers_.Register(mask, observer);
  return S_OK;
}

HRESULT CUSBBulkPort::SetUSBBulkPortInfoAndConnect(MIDIEntityRef entity,
                                                   MIDIClientRef libraryClient) {
  if (entity == 0) return E_INVALIDARG;
  if (!entitySet_) {
    entity_ = entity;
    entitySet_ = true;
  }
  sendThread_.SetMIDIEntity(entity_);
  const HRESULT resumed = sendThread_.ResumeThread();
  if (FAILED(resumed)) return resumed;
  // Gives the device time to take the greeting before the first message.
  SleepMilliseconds(500);
  if (libraryClient == 0) return E_FAIL;
  return Connect();
}

HRESULT CUSBBulkPort::Connect() {
  if (client_ == 0 &&
      MIDIClientCreate(CFSTR("MIDIClientMain"), nullptr, nullptr, &client_) != noErr) {
    client_ = 0;
    return E_FAIL;
  }
  SInt32 entityID = 0;
  MIDIObjectRef source = 0;
  MIDIObjectRef destination = 0;
  MIDIObjectType sourceType = kMIDIObjectType_Other;
  MIDIObjectType destinationType = kMIDIObjectType_Other;
  const bool connected =
      MIDIInputPortCreate(client_, CFSTR("Input port"), &ReceiveProc, this, &inputPort_) == noErr &&
      MIDIOutputPortCreate(client_, CFSTR("Output port"), &outputPort_) == noErr &&
      MIDIObjectGetIntegerProperty(entity_, kMIDIPropertyUniqueID, &entityID) == noErr &&
      MIDIObjectFindByUniqueID(entityID | 1, &source, &sourceType) == noErr &&
      sourceType == kMIDIObjectType_Source &&
      MIDIPortConnectSource(inputPort_, source, nullptr) == noErr &&
      MIDIObjectFindByUniqueID(entityID | 2, &destination, &destinationType) == noErr &&
      destination != 0 && destinationType == kMIDIObjectType_Destination;
  if (!connected) {
    DisposeMIDIPorts();
    return E_FAIL;
  }
  destination_ = destination;
  return S_OK;
}

void CUSBBulkPort::DisposeMIDIPorts() {
  if (outputPort_ != 0) MIDIPortDispose(outputPort_);
  if (inputPort_ != 0) MIDIPortDispose(inputPort_);
  outputPort_ = 0;
  inputPort_ = 0;
}

HRESULT CUSBBulkPort::Output(uint32_t kind, uint32_t length, uint8_t* bytes, unsigned long cookie) {
  if (length == 0) return S_OK;
  if (kind < OUTPUT_SYNC || kind > OUTPUT_ASYNC_NOTIFY || bytes == nullptr) return E_INVALIDARG;
  if (length > kUsbBulkMaxMessage) return E_FAIL;
  if (kind == OUTPUT_SYNC) {
    if (!SendPieces(bytes, length)) return E_FAIL;
    SleepMilliseconds(1);
    return S_OK;
  }
  // The free-slot check and the fill are one step under the lock, so two
  // writers never fill the slot together.
  for (;;) {
    lock_.Enter();
    if (pending_->length == 0) {
      pending_->kind = kind;
      pending_->cookie = cookie;
      std::memcpy(pending_->bytes, bytes, length);
      pending_->length = length;
      const bool inFlight = inFlight_->length != 0;
      lock_.Leave();
      sendThread_.StartSendingData();
      return inFlight ? E_PENDING : S_OK;
    }
    lock_.Leave();
    // From a send-done observer: only this thread frees the slot, so waiting
    // for it would never end.
    if (sendThread_.IsCurrentThread()) return E_FAIL;
    SleepMilliseconds(10);
  }
}

void CUSBBulkPort::SendDataToPort() {
  Message& message = *inFlight_;
  lock_.Enter();
  const uint32_t length = pending_->length;
  message.kind = pending_->kind;
  message.cookie = pending_->cookie;
  std::memcpy(message.bytes, pending_->bytes, length);
  message.length = length;
  pending_->length = 0;
  lock_.Leave();

  bool sent = false;
  if (!closing_) {
    sent = SendPieces(message.bytes, length);
    if (sent) SleepMilliseconds(1);
  }
  if (message.kind == OUTPUT_ASYNC_NOTIFY) {
    const unsigned long cookie = message.cookie;
    observers_.Notify(USBBULKPORT_EVENT_SEND_DONE, [&](IUsbBulkPortObserver* observer) {
      observer->Event(this, USBBULKPORT_EVENT_SEND_DONE, sent ? 1 : 0, cookie);
    });
  }
  message.kind = 0;
  message.length = 0;
}

bool CUSBBulkPort::SendPieces(const uint8_t* bytes, uint32_t length) {
  alignas(MIDIPacketList) Byte storage[kPieceListBytes];
  auto* list = reinterpret_cast<MIDIPacketList*>(storage);
  // A sync message from a client thread and the send thread's message would
  // otherwise mix their pieces in the device's stream.
  sendLock_.Enter();
  bool sent = true;
  for (uint32_t at = 0; sent && at < length; at += kPieceBytes) {
    const uint32_t piece = length - at < kPieceBytes ? length - at : kPieceBytes;
    MIDIPacket* packet = MIDIPacketListInit(list);
    packet = MIDIPacketListAdd(list, sizeof storage, packet, AudioGetCurrentHostTime(), piece,
                               bytes + at);
    sent = packet != nullptr && MIDISend(outputPort_, destination_, list) == noErr;
  }
  sendLock_.Leave();
  return sent;
}

void CUSBBulkPort::ReceiveProc(const MIDIPacketList* list, void* readRefCon, void*) {
  if (list != nullptr) static_cast<CUSBBulkPort*>(readRefCon)->Received(*list);
}

void CUSBBulkPort::Received(const MIDIPacketList& list) {
  uint8_t buffer[kReceiveBytes];
  uint32_t total = 0;
  const MIDIPacket* packet = &list.packet[0];
  for (UInt32 i = 0; i < list.numPackets; ++i) {
    if (packet->length > kReceiveBytes - total) {
      observers_.Notify(USBBULKPORT_EVENT_RECEIVE_ERROR, [&](IUsbBulkPortObserver* observer) {
        observer->Event(this, USBBULKPORT_EVENT_RECEIVE_ERROR, 0, 0);
      });
      return;
    }
    std::memcpy(buffer + total, packet->data, packet->length);
    total += packet->length;
    packet = MIDIPacketNext(packet);
  }
  if (closing_) return;
  tagUBPDATA data{total, buffer};
  observers_.Notify(USBBULKPORT_EVENT_DATA_RECEIVED, [&](IUsbBulkPortObserver* observer) {
    observer->Event(this, USBBULKPORT_EVENT_DATA_RECEIVED, reinterpret_cast<unsigned long>(&data),
                    0);
  });
}
