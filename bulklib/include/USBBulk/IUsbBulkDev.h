#pragma once
// One device of the list: its ports and its Core Audio state.

#include <CrossPlatformCOM.h>
#include <USBBulk/UsbBulkRecords.h>

class IUsbBulkPort;

constexpr V_GUID IID_IUsbBulkDev = V_GUID::fromString("2A06E957-2589-4AA7-8498-BB6B345AA452");
constexpr V_GUID IID_IUsbBulkDevObserver =
    V_GUID::fromString("F7A47003-A4C5-4A03-8C66-B3E1FFDA507C");

enum _USBBULKDEV_EVENT : uint32_t {
  USBBULKDEV_EVENT_PARAMETER_CHANGED = 1,  // the audio configuration or running state changed
};

// Implemented by clients; called on Core Audio's notification thread.
class IUsbBulkDevObserver : public IUnknown {
 public:
  static constexpr V_GUID kInterfaceID = IID_IUsbBulkDevObserver;
  virtual HRESULT Event(_USBBULKDEV_EVENT event) = 0;
};

class IUsbBulkDev : public IUnknown {
 public:
  static constexpr V_GUID kInterfaceID = IID_IUsbBulkDev;
  virtual HRESULT GetPorts(uint32_t* count) = 0;
  // The caller owns the port's one reference.
  virtual HRESULT OpenPort(uint32_t index, IUsbBulkPort** port) = 0;
  // Rewrites the input format with 0 channels per frame.
  virtual HRESULT Reset(uint32_t unused) = 0;
  virtual HRESULT GetDevInfo(tagUBDEVINFO* info) = 0;
  virtual HRESULT RegisterObserver(uint32_t mask, IUsbBulkDevObserver* observer) = 0;
  virtual ~IUsbBulkDev() = default;
};
