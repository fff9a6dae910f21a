# The maker's USB vendor id and the model product ids, defined once for the
# whole build. VelmorDeviceIds.h carries them to C++; Info.plist templates
# take the decimal forms below.

set(VELMOR_USB_VENDOR_ID 0x2F5A)
set(VELMOR_QK10_PRODUCT_ID 0x0101)
set(VELMOR_QK20_PRODUCT_ID 0x0102)

foreach(name USB_VENDOR_ID QK10_PRODUCT_ID QK20_PRODUCT_ID)
  math(EXPR VELMOR_${name}_DECIMAL "${VELMOR_${name}}" OUTPUT_FORMAT DECIMAL)
endforeach()

set(VELMOR_DEVICE_IDS_DIR ${CMAKE_BINARY_DIR}/generated/device-ids)
configure_file(${CMAKE_CURRENT_LIST_DIR}/VelmorDeviceIds.h.in
               ${VELMOR_DEVICE_IDS_DIR}/VelmorDeviceIds.h @ONLY)
add_library(VelmorDeviceIds INTERFACE)
target_include_directories(VelmorDeviceIds INTERFACE ${VELMOR_DEVICE_IDS_DIR})
