#pragma once
#include <QObject>
#include <cstdint>
#include <vector>

class ICommandEngine;

// Builds the request and change messages of the firmware update and decodes
// the replies that are not bulk messages.
class ParameterChange : public QObject {
  Q_OBJECT

 public:
  explicit ParameterChange(ICommandEngine* owner);

  // Sends the request or change message of command id; the payload, when
  // given, follows the code bytes for the commands that carry one. Commands
  // without such a message send nothing.
  bool convertToSysEx(int id, const std::vector<uint8_t>* payload);
  // Frame a payload as a request or a change and send it; an empty payload
  // sends nothing and gives false.
  bool convertRequestData(const std::vector<uint8_t>& payload);
  bool convertPrmData(const std::vector<uint8_t>& payload);

  // F0, maker id, status 1n or 3n, 3E, 14 00 70: a reply that is not a bulk
  // message. isRequest tells the 3n status.
  static bool checkHeader(const uint8_t* message, int length, bool* isRequest);
  // Hands a reply of an accepted code to the engine; false when dropped.
  bool convertFromSysEx(const uint8_t* message, int length);

 private:
  bool send(std::vector<uint8_t> message, const std::vector<uint8_t>& payload);

  ICommandEngine* owner_;
};
