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
  port->m_inFlight.reset(new (std::nothrow) Message);
  port->m_pending.reset(new (std::nothrow) Message);
  if (!port->m_inFlight || !port->m_pending) {
    delete port;
    return nullptr;
  }
  port->m_sendThread.SetUSBBulkPort(port);
  port->m_sendThread.StartThread(true, nullptr);
  return port;
}

void CUSBBulkPort::Destroy() {
  // Released from inside one of its own callbacks: the send thread cannot
  // join itself and Core MIDI's receive thread cannot wait for its own
  // callback, so another thread closes the port once the callback returns.
  if (m_sendThread.IsCurrentThread() || m_observers.IsCalling()) {
    m_closing = true;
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
  m_closing = true;
  while (m_inFlight->length != 0) SleepMilliseconds(100);
  m_sendThread.StopThread();
  DisposeMIDIPorts();
  if (m_client != 0) MIDIClientDispose(m_client);
  m_observers.Clear();
  delete this;
}

HRESULT CUSBBulkPort::RegisterObserver(uint32_t mask, IUsbBulkPortObserver* observer) {
  if (mask > 7 || observer == nullptr) return E_INVALIDARG;
  m_observers.Register(mask, observer);
  return S_OK;
}

HRESULT CUSBBulkPort::SetUSBBulkPortInfoAndConnect(MIDIEntityRef entity,
                                                   MIDIClientRef libraryClient) {
  if (entity == 0) return E_INVALIDARG;
  if (!m_entitySet) {
    m_entity = entity;
    m_entitySet = true;
  }
  m_sendThread.SetMIDIEntity(m_entity);
  const HRESULT resumed = m_sendThread.ResumeThread();
  if (FAILED(resumed)) return resumed;
  // Gives the device time to take the greeting before the first message.
  SleepMilliseconds(500);
  if (libraryClient == 0) return E_FAIL;
  return Connect();
}

HRESULT CUSBBulkPort::Connect() {
  if (m_client == 0 &&
      MIDIClientCreate(CFSTR("MIDIClientMain"), nullptr, nullptr, &m_client) != noErr) {
    m_client = 0;
    return E_FAIL;
  }
  SInt32 entityID = 0;
  MIDIObjectRef source = 0;
  MIDIObjectRef destination = 0;
  MIDIObjectType sourceType = kMIDIObjectType_Other;
  MIDIObjectType destinationType = kMIDIObjectType_Other;
  const bool connected =
      MIDIInputPortCreate(m_client, CFSTR("Input port"), &ReceiveProc, this, &m_inputPort) ==
          noErr &&
      MIDIOutputPortCreate(m_client, CFSTR("Output port"), &m_outputPort) == noErr &&
      MIDIObjectGetIntegerProperty(m_entity, kMIDIPropertyUniqueID, &entityID) == noErr &&
      MIDIObjectFindByUniqueID(entityID | 1, &source, &sourceType) == noErr &&
      sourceType == kMIDIObjectType_Source &&
      MIDIPortConnectSource(m_inputPort, source, nullptr) == noErr &&
      MIDIObjectFindByUniqueID(entityID | 2, &destination, &destinationType) == noErr &&
      destination != 0 && destinationType == kMIDIObjectType_Destination;
  if (!connected) {
    DisposeMIDIPorts();
    return E_FAIL;
  }
  m_destination = destination;
  return S_OK;
}

void CUSBBulkPort::DisposeMIDIPorts() {
  if (m_outputPort != 0) MIDIPortDispose(m_outputPort);
  if (m_inputPort != 0) MIDIPortDispose(m_inputPort);
  m_outputPort = 0;
  m_inputPort = 0;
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
    m_lock.Enter();
    if (m_pending->length == 0) {
      m_pending->kind = kind;
      m_pending->cookie = cookie;
      std::memcpy(m_pending->bytes, bytes, length);
      m_pending->length = length;
      const bool inFlight = m_inFlight->length != 0;
      m_lock.Leave();
      m_sendThread.StartSendingData();
      return inFlight ? E_PENDING : S_OK;
    }
    m_lock.Leave();
    // From a send-done observer: only this thread frees the slot, so waiting
    // for it would never end.
    if (m_sendThread.IsCurrentThread()) return E_FAIL;
    SleepMilliseconds(10);
  }
}

void CUSBBulkPort::SendDataToPort() {
  Message& message = *m_inFlight;
  m_lock.Enter();
  const uint32_t length = m_pending->length;
  message.kind = m_pending->kind;
  message.cookie = m_pending->cookie;
  std::memcpy(message.bytes, m_pending->bytes, length);
  message.length = length;
  m_pending->length = 0;
  m_lock.Leave();

  bool sent = false;
  if (!m_closing) {
    sent = SendPieces(message.bytes, length);
    if (sent) SleepMilliseconds(1);
  }
  if (message.kind == OUTPUT_ASYNC_NOTIFY) {
    const unsigned long cookie = message.cookie;
    m_observers.Notify(USBBULKPORT_EVENT_SEND_DONE, [&](IUsbBulkPortObserver* observer) {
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
  m_sendLock.Enter();
  bool sent = true;
  for (uint32_t at = 0; sent && at < length; at += kPieceBytes) {
    const uint32_t piece = length - at < kPieceBytes ? length - at : kPieceBytes;
    MIDIPacket* packet = MIDIPacketListInit(list);
    packet = MIDIPacketListAdd(list, sizeof storage, packet, AudioGetCurrentHostTime(), piece,
                               bytes + at);
    sent = packet != nullptr && MIDISend(m_outputPort, m_destination, list) == noErr;
  }
  m_sendLock.Leave();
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
      m_observers.Notify(USBBULKPORT_EVENT_RECEIVE_ERROR, [&](IUsbBulkPortObserver* observer) {
        observer->Event(this, USBBULKPORT_EVENT_RECEIVE_ERROR, 0, 0);
      });
      return;
    }
    std::memcpy(buffer + total, packet->data, packet->length);
    total += packet->length;
    packet = MIDIPacketNext(packet);
  }
  if (m_closing) return;
  tagUBPDATA data{total, buffer};
  m_observers.Notify(USBBULKPORT_EVENT_DATA_RECEIVED, [&](IUsbBulkPortObserver* observer) {
    observer->Event(this, USBBULKPORT_EVENT_DATA_RECEIVED, reinterpret_cast<unsigned long>(&data),
                    0);
  });
}
