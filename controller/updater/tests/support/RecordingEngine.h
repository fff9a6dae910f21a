#pragma once
// A command engine that keeps what the message builders send and the replies
// the decoders hand over.
#include <cstdint>
#include <vector>

#include "ICommandEngine.h"

class RecordingEngine : public ICommandEngine {
 public:
  struct Reply {
    int id;
    std::vector<uint8_t> message;
  };

  bool output(const std::vector<uint8_t>& message) override {
    sent.push_back(message);
    return outputResult;
  }
  void notify(int id, const uint8_t* message, uint32_t length) override {
    replies.push_back({id, std::vector<uint8_t>(message, message + length)});
  }

  bool outputResult = true;
  std::vector<std::vector<uint8_t>> sent;
  std::vector<Reply> replies;
};
