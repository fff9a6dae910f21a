#pragma once
// The fixed bytes of the mixer protocol. The maker id is configuration.

#include <MakerConfig.h>

#include <cstdint>

namespace mixer_protocol {

inline constexpr uint8_t kMakerId = model_config::kMakerMidiId;
static_assert(kMakerId < 0x80, "a manufacturer id byte is a MIDI data byte");

inline constexpr uint8_t kSysExStart = 0xF0;
inline constexpr uint8_t kSysExEnd = 0xF7;
inline constexpr uint8_t kModelGroup = 0x3E;
inline constexpr uint8_t kModelByte = 0x14;

// High four bits of the status byte (offset 2).
inline constexpr uint8_t kStatusBulkDump = 0x0;
inline constexpr uint8_t kStatusParameterChange = 0x1;
inline constexpr uint8_t kStatusBulkDumpRequest = 0x2;
inline constexpr uint8_t kStatusParameterRequest = 0x3;
inline constexpr uint8_t kStatusBulkDumpLarge = 0x4;

// Category byte (offset 5) of parameter messages.
inline constexpr uint8_t kCategorySystem = 0x00;
inline constexpr uint8_t kCategoryMemory = 0x01;
inline constexpr uint8_t kCategoryStatus = 0x02;
inline constexpr uint8_t kCategoryFunction = 0x03;

inline constexpr uint8_t header_parameterChange[] = {kSysExStart, kMakerId, 0x10, kModelGroup,
                                                     kModelByte};
inline constexpr uint8_t header_parameterChangeRequest[] = {kSysExStart, kMakerId, 0x30,
                                                            kModelGroup, kModelByte};
inline constexpr uint8_t header_bulkDumpRequest[] = {kSysExStart, kMakerId, 0x20, kModelGroup,
                                                     kModelByte};
// The count goes at offsets 4-5 (small) or 4-8 (large).
inline constexpr uint8_t header_bulkDump[] = {kSysExStart, kMakerId, 0x00,      kModelGroup,
                                              0x00,        0x00,     kModelByte};
inline constexpr uint8_t header_bulkDumpLarge[] = {
    kSysExStart, kMakerId, 0x40, kModelGroup, 0x00, 0x00, 0x00, 0x00, 0x00, kModelByte};
inline constexpr uint8_t header_VELMOR[] = {kSysExStart, kMakerId};

// Offsets of the count inside the bulk dump headers.
inline constexpr int kBulkCountOffset = 4;
inline constexpr int kBulkCountGroupsSmall = 2;
inline constexpr int kBulkCountGroupsLarge = 5;
// From this count on a bulk dump takes the large header.
inline constexpr uint32_t kBulkLargeCount = 0x4000;
// The bytes of a bulk dump's count besides its data: the fixed 01, the form
// byte and the five groups of the chunk id (and the request id in form 02).
inline constexpr uint32_t kBulkFixedCount = 7;
inline constexpr uint8_t kBulkFixed = 0x01;
inline constexpr uint8_t kBulkFormPlain = 0x01;
inline constexpr uint8_t kBulkFormWithRequestId = 0x02;

inline constexpr uint8_t METER_START = 0x7F;
inline constexpr uint8_t METER_STOP = 0x00;
// Data bits in one byte of a number.
inline constexpr int SHIFT_BIT = 7;

}  // namespace mixer_protocol
