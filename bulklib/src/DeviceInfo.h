#pragma once
// The plug-in's own record of one listed device; it never leaves the plug-in.

#include <CoreAudio/CoreAudio.h>
#include <CoreMIDI/CoreMIDI.h>
#include <USBBulk/UsbBulkRecords.h>

struct _DEVICE_INFO {
  MIDIDeviceRef midiDevice;
  AudioObjectID audioDevice;  // 0 when none was found
  int32_t uniqueID;           // the Core MIDI device's
  tagUBDEVINFO info;
};
