/*
 * Builds get and set messages for a device's items, sends them through the bulk port and decodes
 * the replies. SetIUsbBulkPort() must supply a port and product first, as requests fail without a
 * port or for an item the model does not carry. Replies do not come back through Send(): the
 * caller passes their bytes to GetIndex().
 */
#include "CBulkRequest.h"

#include <cstring>

#include "ProductIdTables.h"
#include "RequestFormats.h"

namespace {

// Indexed by ERequest, so the order must follow that enum.
constexpr uint8_t kReplyMasks[kRequestCount] = {0x01, 0x01, 0x01, 0x01, 0x07, 0x03};
// The largest value a set may OR into its byte 12 without leaving the data range.
constexpr int kLargestSetValue = 15;

}  // namespace

CBulkRequest::~CBulkRequest() {
  if (pIUsbBulkPort_ != nullptr) pIUsbBulkPort_->Release();
}

void CBulkRequest::SetIUsbBulkPort(IUsbBulkPort* port, uint16_t productId) {
  if (port != pIUsbBulkPort_) {
    // The new port is retained before the old one is released, and the same port set again keeps
    // its single reference.
    if (port != nullptr) port->AddRef();
    if (pIUsbBulkPort_ != nullptr) pIUsbBulkPort_->Release();
    pIUsbBulkPort_ = port;
  }
  if (port == nullptr) {
    productId_ = kNoProduct;
  } else if (IsModelIn(DeviceViewModelID, productId)) {
    productId_ = productId;
  }
}

HRESULT CBulkRequest::RequestGet(ERequest item) {
  if (pIUsbBulkPort_ == nullptr || !ModelCarriesItem(productId_, item)) return E_FAIL;
  // Works on a copy, so the shared format stays unchanged for the next request.
  RequestMessage message = gGetDataFormat;
  SetRequestData(message.bytes, kRequestByte4, item);
  return Send(message.bytes);
}

HRESULT CBulkRequest::RequestSet(ERequest item, int value) {
  if (pIUsbBulkPort_ == nullptr || !ModelCarriesItem(productId_, item)) return E_FAIL;
  if (value < 0 || value > kLargestSetValue) return E_INVALIDARG;
  RequestMessage message = gSetDataFormat;
  SetRequestData(message.bytes, kRequestByte4, item);
  message.bytes[12] |= static_cast<uint8_t>(value);
  return Send(message.bytes);
}

HRESULT CBulkRequest::Send(uint8_t* message) {
  return pIUsbBulkPort_->Output(OUTPUT_SYNC, kRequestLength, message,
                                reinterpret_cast<unsigned long>(this));
}

bool CBulkRequest::IsIndexInfo(ERequest item, const uint8_t* data, uint32_t length) {
  if (data == nullptr || length != kRequestLength) return false;
  _REQUEST_HEADER_FORMAT expected = gReplyHeaderFormat;
  SetRequestData(expected.bytes, kReplyByte4, item);
  // The header must match the one expected for this item, and 0xF7 is the MIDI end-of-exclusive
  // byte.
  return std::memcmp(data, expected.bytes, sizeof expected.bytes) == 0 && data[13] == 0xF7;
}

HRESULT CBulkRequest::GetIndex(ERequest item, const uint8_t* data, uint32_t length, int* value) {
  // The check comes first, so a foreign reply leaves *value untouched. The mask then drops unused
  // bits: 0x0A under 0x07 gives 2.
  if (value == nullptr || !IsIndexInfo(item, data, length)) return E_FAIL;
  *value = data[12] & kReplyMasks[item];
  return S_OK;
}
