#pragma once
// One message port of a device: system-exclusive messages out, received
// bytes in.

#include <CrossPlatformCOM.h>
#include <USBBulk/UsbBulkRecords.h>

constexpr V_GUID IID_IUsbBulkPort = V_GUID::fromString("36941B20-05BC-4CFA-A2CC-AB9A6C615D44");
constexpr V_GUID IID_IUsbBulkPortObserver =
    V_GUID::fromString("D134A96A-1848-4723-A26E-42287F9407CB");

// What Output does with a message.
enum : uint32_t {
  OUTPUT_SYNC = 1,          // sent on the caller's thread
  OUTPUT_ASYNC = 2,         // handed to the port's send thread
  OUTPUT_ASYNC_NOTIFY = 3,  // as 2, then USBBULKPORT_EVENT_SEND_DONE with the cookie
};

// The longest message Output takes.
constexpr uint32_t kUsbBulkMaxMessage = 65536;

class IUsbBulkPort;

enum _USBBULKPORT_EVENT : uint32_t {
  USBBULKPORT_EVENT_DATA_RECEIVED = 1,  // first: tagUBPDATA* valid during the call
  USBBULKPORT_EVENT_RECEIVE_ERROR = 2,  // a packet list above 2048 bytes was dropped
  USBBULKPORT_EVENT_SEND_DONE = 4,      // first: 1 when every byte went out; second: cookie
};

// Implemented by clients; called on Core MIDI's receive thread and on the
// port's send thread. The mask bits are the event values.
class IUsbBulkPortObserver : public IUnknown {
 public:
  static constexpr V_GUID kInterfaceID = IID_IUsbBulkPortObserver;
  virtual HRESULT Event(IUsbBulkPort* port, _USBBULKPORT_EVENT event, unsigned long first,
                        unsigned long second) = 0;
};

class IUsbBulkPort : public IUnknown {
 public:
  static constexpr V_GUID kInterfaceID = IID_IUsbBulkPort;
  // Mask 0 to 7; 0 removes.
  virtual HRESULT RegisterObserver(uint32_t mask, IUsbBulkPortObserver* observer) = 0;
  virtual HRESULT Output(uint32_t kind, uint32_t length, uint8_t* bytes, unsigned long cookie) = 0;
  // Not implemented.
  virtual HRESULT Reset(uint32_t unused) = 0;
  virtual ~IUsbBulkPort() = default;
};
