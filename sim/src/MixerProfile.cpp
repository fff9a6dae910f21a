/*
 * Holds the fixed data with which each simulated mixer model describes itself: numbers, firmware
 * records, port states and HDMI bytes. A lookup by exact model name returns a fresh copy, or
 * nothing for other names, which callers use to tell mixers from other devices.
 */
#include <ModelLib/ModelMeterKeys.h>
#include <sim/MixerProfile.h>

#include <string>

namespace sim {

namespace {

using namespace std::string_literals;

// Every meter value the controller reads: the last meter key's range ends it.
constexpr uint16_t kMeterCount =
    g_meterids[kMeterKeyCount - 1].start + g_meterids[kMeterKeyCount - 1].count;

// The state sits in the low three bits and the type above them: port(1, 2) is 1 + 16 = 17.
constexpr uint8_t port(uint8_t state, uint8_t type) {
  return uint8_t(state | type << 3);
}

}  // namespace

std::optional<MixerProfile> mixerProfile(std::string_view model) {
  if (model == "QK10") {
    // The s suffix on the firmware text keeps its zero bytes; as a plain C string it would end
    // after "BOOT".
    return MixerProfile{
        .name = "QK10",
        .modelNumber = 0,
        .modelId = 0,
        // 16-byte records, name then version, each field padded with 0 bytes.
        .firmwareVersion = "BOOT\0\0\0\0V1.00\0\0\0MAIN\0\0\0\0V1.20\0\0\0DICE\0\0\0\0V1.05\0\0\0"s,
        .portStatus = {{{port(1, 0), port(1, 1)}, {port(1, 0)}, {port(1, 0)}, {port(1, 2)}}},
        .hdmiInfo = {0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01},
        .meterCount = kMeterCount,
    };
  }
  if (model == "QK20") {
    return MixerProfile{
        .name = "QK20",
        .modelNumber = 1,
        .modelId = 0,
        .firmwareVersion = "BOOT\0\0\0\0V1.00\0\0\0MAIN\0\0\0\0V2.10\0\0\0DICE\0\0\0\0V1.12\0\0\0"s,
        .portStatus = {{{port(1, 0), port(1, 1), port(0, 1)},
                        {port(1, 0), port(1, 0)},
                        {port(1, 0), port(1, 1)},
                        {port(1, 2), port(0, 2)}}},
        .hdmiInfo = {0x01, 0x01, 0x03, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01},
        .meterCount = kMeterCount,
    };
  }
  return std::nullopt;
}

}  // namespace sim
