#pragma once
// A host object that the model plug-in tells about parameter changes. The
// plug-in neither counts nor deletes it; it must outlive its registration.

#include <cstdint>

class IPrmObserver {
 public:
  // A registered (id, channel) changed; text is the value's display text, at
  // most 255 characters. Called on the writer's thread with the plug-in's lock
  // held, so the observer may call back into the same object.
  virtual int prmUpdate(uint16_t id, uint16_t channel, int32_t value, const char* text) = 0;
  virtual int prmPropertyUpdate(uint16_t id, uint16_t channel, int32_t minimum, int32_t maximum,
                                int32_t defaultValue, bool valid, const char* name) = 0;

 protected:
  ~IPrmObserver() = default;
};
