#pragma once
#include <QEvent>
#include <cstdint>
#include <optional>

// A decoded reply, posted from the receive thread to the engine: the command
// it answers, its result and, where the reply names one, the packet or
// sector number it answers.
class NotifyEvent : public QEvent {
 public:
  static constexpr QEvent::Type kType = QEvent::Type(1000);

  NotifyEvent(int id, uint8_t result, std::optional<uint16_t> tag = {})
      : QEvent(kType), id_(id), result_(result), tag_(tag) {}

  int id() const { return id_; }
  uint8_t result() const { return result_; }
  std::optional<uint16_t> tag() const { return tag_; }

 private:
  int id_;
  uint8_t result_;
  std::optional<uint16_t> tag_;
};
