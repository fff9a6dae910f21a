#pragma once
// The COM-style conventions every plug-in boundary of the system follows:
// identifiers, result codes, IUnknown, reference counting, aggregation, and
// the helpers that create plug-in instances through CFPlugIn.
//
// This one source is compiled into several deliverables; the build picks the
// variant with one of these definitions (see bulk/CMakeLists.txt):
//   COM_VARIANT_MODEL       model plug-ins
//   COM_VARIANT_CONTROLLER  controller application
//   COM_VARIANT_DIRECT      bulk plug-in and control panel

#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>
#include <cstdint>

#if defined(COM_VARIANT_MODEL) + defined(COM_VARIANT_CONTROLLER) + defined(COM_VARIANT_DIRECT) != 1
#error "define exactly one of COM_VARIANT_MODEL, COM_VARIANT_CONTROLLER, COM_VARIANT_DIRECT"
#endif

typedef int32_t HRESULT;
typedef uint32_t ULONG;
typedef void* LPVOID;
typedef CFUUIDBytes REFIID;
typedef char16_t OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80000001);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x80000002);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80000003);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80000004);
constexpr HRESULT E_POINTER = HRESULT(0x80000005);
constexpr HRESULT E_FAIL = HRESULT(0x80000008);
constexpr HRESULT E_PENDING = HRESULT(0x8000000A);

constexpr bool SUCCEEDED(HRESULT result) {
  return result >= 0;
}
constexpr bool FAILED(HRESULT result) {
  return result < 0;
}

// An interface, type or factory identifier: the 16 UUID bytes in the order of
// the identifier's text, handed to Core Foundation unchanged.
struct V_GUID {
  uint8_t bytes[16];

  // From the identifier's text, "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"; a
  // malformed text does not compile.
  static consteval V_GUID fromString(const char (&text)[37]);

  // The field form: the first three numbers are stored in the processor's
  // little-endian order, so the bytes differ from the identifier's text form.
  // Only the exported class-identifier statics are built this way.
  static constexpr V_GUID fromFields(uint32_t data1, uint16_t data2, uint16_t data3,
                                     const uint8_t (&data4)[8]);

  CFUUIDBytes cfBytes() const;
  // A new CFUUID of these bytes; the caller releases it.
  CFUUIDRef createCFUUID() const;
  bool operator==(const V_GUID&) const = default;
};

consteval V_GUID V_GUID::fromString(const char (&text)[37]) {
  auto nibble = [](char c) -> uint8_t {
    if (c >= '0' && c <= '9') return uint8_t(c - '0');
    if (c >= 'A' && c <= 'F') return uint8_t(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return uint8_t(c - 'a' + 10);
    throw "identifier: not a hex digit";
  };
  V_GUID guid{};
  int out = 0;
  for (int i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') throw "identifier: '-' expected";
      ++i;
      continue;
    }
    guid.bytes[out++] = uint8_t(nibble(text[i]) << 4 | nibble(text[i + 1]));
    i += 2;
  }
  return guid;
}

constexpr V_GUID V_GUID::fromFields(uint32_t data1, uint16_t data2, uint16_t data3,
                                    const uint8_t (&data4)[8]) {
  V_GUID guid{};
  for (int i = 0; i < 4; ++i) guid.bytes[i] = uint8_t(data1 >> (8 * i));
  for (int i = 0; i < 2; ++i) guid.bytes[4 + i] = uint8_t(data2 >> (8 * i));
  for (int i = 0; i < 2; ++i) guid.bytes[6 + i] = uint8_t(data3 >> (8 * i));
  for (int i = 0; i < 8; ++i) guid.bytes[8 + i] = data4[i];
  return guid;
}

constexpr V_GUID IID_IUnknown = V_GUID::fromString("00000000-0000-0000-C000-000000000046");

// The first three operations of every interface.
class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, LPVOID* ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};

// Atomic with a full barrier; Increment and Decrement return the new value,
// ExchangeAdd the value before the addition.
int32_t InterlockedIncrement(int32_t* counter);
int32_t InterlockedDecrement(int32_t* counter);
int32_t InterlockedExchangeAdd(int32_t* counter, int32_t addend);

// Number of 16-bit units before the terminating 0; 0 for null.
int32_t wideStrLen(LPCOLESTR text);
// A new string of the first `length` units of text and a terminating 0, from
// malloc; the caller frees it. Null text counts as empty; a negative length is
// refused with null. When memory runs out the model plug-ins and the direct
// variant stop the process on the assertion "oleStr", the controller returns null.
LPOLESTR CreateOLEString(LPCOLESTR text, int32_t length);
LPOLESTR CreateOLEString(LPCOLESTR text);

// A new instance (one reference) of the type made by the factory, or null.
IUnknown* CreateIUnknown(const V_GUID& typeID, const V_GUID& factoryID);
#if !defined(COM_VARIANT_DIRECT)
// The interface of the first instance of the type that a factory of the bundle
// makes, or null; the result owns the reference its query took.
IUnknown* CreateIUnknown(const V_GUID& interfaceID, const V_GUID& typeID, CFBundleRef bundle);
#endif

// Whether a CF identifier equals one of ours.
bool IsEqualID(CFUUIDRef uuid, const V_GUID& guid);
