#pragma once
// The get and set messages of one device's switch items, sent through the
// device's first bulk port, and the checks and decoding of the replies.
// Main thread only.

#include <USBBulk/IUsbBulkPort.h>

#include <cstdint>

#include "ERequest.h"

class CBulkRequest {
 public:
  // The product id when no device is held.
  static constexpr uint16_t kNoProduct = 0xFFFF;

  CBulkRequest() = default;
  // Releases the held port.
  ~CBulkRequest();
  CBulkRequest(const CBulkRequest&) = delete;
  CBulkRequest& operator=(const CBulkRequest&) = delete;

  // Holds the port (one reference) and, for a listed model, its product id;
  // a null port clears both.
  void SetIUsbBulkPort(IUsbBulkPort* port, uint16_t productId);
  IUsbBulkPort* GetIUsbBulkPort() const { return pIUsbBulkPort_; }
  uint16_t GetProductID() const { return productId_; }

  // The item's get request (the six items' operations, by their ERequest
  // value): E_FAIL, sending nothing, without a port or for an item the
  // model lacks; otherwise what Output answers.
  HRESULT RequestGet(ERequest item);
  // As the get; a value outside 0 to 15, which would put a status byte
  // inside the message, is refused with E_INVALIDARG.
  HRESULT RequestSet(ERequest item, int value);

  // Whether the bytes are a reply for the item, for any model (one check
  // for the six items, by their ERequest value).
  static bool IsIndexInfo(ERequest item, const uint8_t* data, uint32_t length);
  // The reply's value masked for the item; E_FAIL for another reply or a null out.
  static HRESULT GetIndex(ERequest item, const uint8_t* data, uint32_t length, int* value);

  // The same, item by item.
  HRESULT RequestGetPMStateIndex() { return RequestGet(ePMState); }
  HRESULT RequestGetALStateIndex() { return RequestGet(eALState); }
  HRESULT RequestGetALModeIndex() { return RequestGet(eALMode); }
  HRESULT RequestGetSSModeIndex() { return RequestGet(eSSMode); }
  HRESULT RequestGetSRModeIndex() { return RequestGet(eSRMode); }
  HRESULT RequestGetCSModeIndex() { return RequestGet(eCSMode); }
  HRESULT RequestSetPMStateIndex(int value) { return RequestSet(ePMState, value); }
  HRESULT RequestSetALStateIndex(int value) { return RequestSet(eALState, value); }
  HRESULT RequestSetALModeIndex(int value) { return RequestSet(eALMode, value); }
  HRESULT RequestSetSSModeIndex(int value) { return RequestSet(eSSMode, value); }
  HRESULT RequestSetSRModeIndex(int value) { return RequestSet(eSRMode, value); }
  HRESULT RequestSetCSModeIndex(int value) { return RequestSet(eCSMode, value); }
  static bool IsPMStateIndexInfo(const uint8_t* data, uint32_t length) {
    return IsIndexInfo(ePMState, data, length);
  }
  static bool IsALStateIndexInfo(const uint8_t* data, uint32_t length) {
    return IsIndexInfo(eALState, data, length);
  }
  static bool IsALModeIndexInfo(const uint8_t* data, uint32_t length) {
    return IsIndexInfo(eALMode, data, length);
  }
  static bool IsSSModeIndexInfo(const uint8_t* data, uint32_t length) {
    return IsIndexInfo(eSSMode, data, length);
  }
  static bool IsSRModeIndexInfo(const uint8_t* data, uint32_t length) {
    return IsIndexInfo(eSRMode, data, length);
  }
  static bool IsCSModeIndexInfo(const uint8_t* data, uint32_t length) {
    return IsIndexInfo(eCSMode, data, length);
  }
  static HRESULT GetPMStateIndex(const uint8_t* data, uint32_t length, int* value) {
    return GetIndex(ePMState, data, length, value);
  }
  static HRESULT GetALStateIndex(const uint8_t* data, uint32_t length, int* value) {
    return GetIndex(eALState, data, length, value);
  }
  static HRESULT GetALModeIndex(const uint8_t* data, uint32_t length, int* value) {
    return GetIndex(eALMode, data, length, value);
  }
  static HRESULT GetSSModeIndex(const uint8_t* data, uint32_t length, int* value) {
    return GetIndex(eSSMode, data, length, value);
  }
  static HRESULT GetSRModeIndex(const uint8_t* data, uint32_t length, int* value) {
    return GetIndex(eSRMode, data, length, value);
  }
  static HRESULT GetCSModeIndex(const uint8_t* data, uint32_t length, int* value) {
    return GetIndex(eCSMode, data, length, value);
  }

 private:
  HRESULT Send(uint8_t* message);

  IUsbBulkPort* pIUsbBulkPort_ = nullptr;
  uint16_t productId_ = kNoProduct;
};
