#pragma once
// The bulk plug-in's library object: the device list and hot-plug events.

#include <CrossPlatformCOM.h>
#include <USBBulk/UsbBulkRecords.h>

class IUsbBulkDev;

// Also the plug-in type the factory answers.
constexpr V_GUID IID_IUsbBulk = V_GUID::fromString("EC3FF018-843A-492D-BEEA-6C4E8C047F2E");
// The factory clients create the library object with.
constexpr V_GUID CLSID_UsbBulk = V_GUID::fromString("909CF5D1-593F-4919-A9EA-9B4E1C0A9D84");
constexpr V_GUID IID_IUsbBulkObserver = V_GUID::fromString("7F139712-DB9F-48AB-BED3-CC950E76ED22");

enum _USBBULK_EVENT : uint32_t {
  USBBULK_EVENT_DEVICE_CHANGED = 1,  // a device of a listed model arrived or left
};

// Implemented by clients; the plug-in calls it by slot and ignores the result.
class IUsbBulkObserver : public IUnknown {
 public:
  static constexpr V_GUID kInterfaceID = IID_IUsbBulkObserver;
  virtual HRESULT Event(_USBBULK_EVENT event) = 0;
};

class IUsbBulk : public IUnknown {
 public:
  static constexpr V_GUID kInterfaceID = IID_IUsbBulk;
  // Rediscovers; E_FAIL with count 0 and null when no device is listed.
  virtual HRESULT GetDevs(tagUBDEVDATA* data) = 0;
  // A new device object for entry index of the list as last built.
  virtual HRESULT OpenDev(uint32_t index, IUsbBulkDev** device) = 0;
  // Mask 1 registers (one reference kept), 0 removes.
  virtual HRESULT RegisterObserver(uint32_t mask, IUsbBulkObserver* observer) = 0;
  virtual ~IUsbBulk() = default;
};
