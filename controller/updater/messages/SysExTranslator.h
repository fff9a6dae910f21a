#pragma once
#include <QObject>
#include <cstdint>
#include <memory>

#include "BulkDump.h"
#include "ParameterChange.h"

class ICommandEngine;

// Sends each received message of the mixer to the decoder of its form.
class SysExTranslator : public QObject {
  Q_OBJECT

 public:
  explicit SysExTranslator(ICommandEngine* owner);
  ~SysExTranslator() override;

  // Whether the message was recognised as a reply and handed to the engine.
  bool read(const uint8_t* message, int length);

 private:
  std::unique_ptr<ParameterChange> parameterChange_;
  std::unique_ptr<BulkDump> bulkDump_;
};
