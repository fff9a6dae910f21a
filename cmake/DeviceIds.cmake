# The maker's USB vendor id and the model product ids, defined once for the
# whole build. VelmorDeviceIds.h carries them to C++; Info.plist templates
# take the decimal forms below.

set(VELMOR_USB_VENDOR_ID 0x2F5A)
set(VELMOR_QK10_PRODUCT_ID 0x0101)
set(VELMOR_QK20_PRODUCT_ID 0x0102)
# The QK20 release that the kernel driver presents through the system's own
# audio layer instead of the audio server plug-in; no release the plug-in
# serves carries it.
set(VELMOR_QK20_AUDIOFAMILY_RELEASE 0x0001)
# The audio interfaces whose switch settings the control panel sets, by the
# view that shows them.
set(VELMOR_TK7Z_VIEW_PRODUCT_IDS 0x0121 0x0122 0x0123 0x0124)
set(VELMOR_TK3_PRODUCT_ID 0x0125)
set(VELMOR_TK5Y_PRODUCT_ID 0x0126)
set(VELMOR_TK9X_PRODUCT_ID 0x0127)
set(VELMOR_DJ7_AUDIO_VIEW_PRODUCT_IDS 0x0131 0x0132 0x0133 0x0134 0x0135 0x0136)
# The USB driver's preferences domain (the driver's bundle identifier), which
# the bulk plug-in, the control panel and the QK Controller read.
set(VELMOR_DRIVER_PREFERENCES_DOMAIN com.velmor.driver.USBAudio)
# The control panel's bundle identifier, which the audio devices name as
# their configuration application.
set(VELMOR_CONTROLPANEL_BUNDLE_ID com.velmor.VelmorQuenhardtUSBControlPanel2)
# The QK Controller's application name and bundle identifier; its bundle's
# plug-ins folder holds the model plug-ins.
set(VELMOR_QKCONTROLLER_NAME "Velmor QK Controller")
set(VELMOR_QKCONTROLLER_BUNDLE_ID com.velmor.VelmorQKController)
foreach(list TK7Z_VIEW DJ7_AUDIO_VIEW)
  string(REPLACE ";" ", " VELMOR_${list}_PRODUCT_IDS_TEXT "${VELMOR_${list}_PRODUCT_IDS}")
endforeach()

foreach(name USB_VENDOR_ID QK10_PRODUCT_ID QK20_PRODUCT_ID QK20_AUDIOFAMILY_RELEASE)
  math(EXPR VELMOR_${name}_DECIMAL "${VELMOR_${name}}" OUTPUT_FORMAT DECIMAL)
endforeach()

set(VELMOR_DEVICE_IDS_DIR ${CMAKE_BINARY_DIR}/generated/device-ids)
configure_file(${CMAKE_CURRENT_LIST_DIR}/VelmorDeviceIds.h.in
               ${VELMOR_DEVICE_IDS_DIR}/VelmorDeviceIds.h @ONLY)
add_library(VelmorDeviceIds INTERFACE)
target_include_directories(VelmorDeviceIds INTERFACE ${VELMOR_DEVICE_IDS_DIR})
