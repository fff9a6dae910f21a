#pragma once
// The records that cross the bulk plug-in's boundary; their layout is part of
// the interface (little-endian, offsets fixed below).

#include <cstddef>
#include <cstdint>

// A text of at most 255 UTF-16 characters; count is characters + 1, or 0 for
// a text shorter than 2 characters (then nothing is stored).
struct tagUBSTRING {
  uint16_t count;
  uint16_t chars[256];
};

// One device of the list.
struct tagUBDEVINFO {
  uint32_t audioActive;     // 1 while the Core Audio device runs somewhere
  uint32_t sampleRate;      // nominal rate of the input format, cut to an integer
  uint32_t inputChannels;   // channels per frame of the input format
  uint32_t outputChannels;  // channels per frame of the output format
  uint16_t vendorID;
  uint16_t productID;
  uint16_t bcdDevice;  // the device's release number (firmware version)
  tagUBSTRING modelName;
  tagUBSTRING serialNumber;
  tagUBSTRING deviceUID;  // the identifier the Core Audio device is found by
};

// The device list; devices is a malloc block of count records the client frees.
struct tagUBDEVDATA {
  uint32_t count;
  tagUBDEVINFO* devices;
};

// Bytes a port received, valid during the observer's call.
struct tagUBPDATA {
  uint32_t length;
  uint8_t* data;
};

static_assert(sizeof(tagUBSTRING) == 514);
static_assert(offsetof(tagUBDEVINFO, vendorID) == 16);
static_assert(offsetof(tagUBDEVINFO, productID) == 18);
static_assert(offsetof(tagUBDEVINFO, bcdDevice) == 20);
static_assert(offsetof(tagUBDEVINFO, modelName) == 22);
static_assert(offsetof(tagUBDEVINFO, serialNumber) == 536);
static_assert(offsetof(tagUBDEVINFO, deviceUID) == 1050);
static_assert(sizeof(tagUBDEVINFO) == 1564);
static_assert(offsetof(tagUBDEVDATA, devices) == 8 && sizeof(tagUBDEVDATA) == 16);
static_assert(offsetof(tagUBPDATA, data) == 8 && sizeof(tagUBPDATA) == 16);
