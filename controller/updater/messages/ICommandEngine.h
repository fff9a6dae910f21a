#pragma once
#include <cstdint>
#include <vector>

// What the message builders and decoders need of the command engine: it sends
// the messages they build and takes the replies they recognise.
class ICommandEngine {
 public:
  virtual bool output(const std::vector<uint8_t>& message) = 0;
  // A reply for command id; the bytes are valid during the call.
  virtual void notify(int id, const uint8_t* message, uint32_t length) = 0;

 protected:
  ~ICommandEngine() = default;
};
