#pragma once
// What a simulated USB device is: its identity, speed, place on the bus,
// strings and configuration descriptor bytes.

#include <string>

#include "sim/ConfigurationBuilder.h"

namespace sim {

struct UsbDeviceProfile {
  uint16_t vendorID = 0;
  uint16_t productID = 0;
  uint16_t releaseNumber = 0x0100;
  uint8_t deviceClass = 0;
  uint8_t deviceSubClass = 0;
  uint8_t deviceProtocol = 0;
  uint8_t speed = 1;  // 0 low, 1 full, 2 high, 3 SuperSpeed
  uint32_t locationID = 0x14100000;
  std::string manufacturer;
  std::string product;
  std::string serialNumber;
  std::vector<Bytes> configurations;
  // The configuration value the host sets at plug time; 0: unconfigured.
  uint8_t initialConfiguration = 0;

  // The 18-byte device descriptor; string indexes 1, 2, 3 when present.
  Bytes deviceDescriptor() const;
  // A string descriptor of UTF-16 code units, little endian.
  static Bytes stringDescriptor(const std::u16string& text);
  static Bytes stringDescriptor(const std::string& utf8);
  // A hub of the given speed.
  static UsbDeviceProfile hub(uint8_t speed, uint32_t locationID);
};

}  // namespace sim
