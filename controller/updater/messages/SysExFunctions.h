#pragma once
#include <cstdint>
#include <vector>

// 7-bit encodings of the firmware-update messages. Numbers go most significant
// 7-bit group first: 8-bit values in 2 bytes, 16-bit in 3, 32-bit in 5.

void translateUint8(std::vector<uint8_t>& out, uint8_t value);
void translateUint16(std::vector<uint8_t>& out, uint16_t value);
void translateUint32(std::vector<uint8_t>& out, uint32_t value);

// Read one number at *cursor, advance it and decrease *remaining; false, with
// nothing changed, when fewer bytes remain than the encoding takes.
bool getUint8(const uint8_t** cursor, int* remaining, uint8_t* value);
bool getUint16(const uint8_t** cursor, int* remaining, uint16_t* value);
bool getUint32(const uint8_t** cursor, int* remaining, uint32_t* value);

// 8-to-7 packing: each group of 7 bytes (the last padded with zeros) becomes
// their low 7 bits followed by one byte of their top bits, the first byte's in
// bit 6. Appends ceil(count / 7) * 8 bytes; false for an empty source.
bool convertTo7bit(const uint8_t* source, int count, std::vector<uint8_t>& destination);

// (-(sum of bytes first..last)) & 0x7F; 0 for a range outside the vector.
uint8_t calcCheckSum(const std::vector<uint8_t>& bytes, int first, int last);

// Message headers: F0, maker id, status, 0x3E.
void setRequestHeader(std::vector<uint8_t>& out);
void setHeader(std::vector<uint8_t>& out);
void setBulkHeader(std::vector<uint8_t>& out);
// The address bytes 0x14, 0x00, 0x70.
void setAddress(std::vector<uint8_t>& out);
