#pragma once

#include "VXSystemEventAbstractImpl.h"

// Placeholder: answers every sent event with a fixed series of test signals.
class VXSystemEventImpl_Template : public VXSystemEventAbstractImpl {
  Q_OBJECT

 public:
  explicit VXSystemEventImpl_Template(QObject* parent = nullptr);

  bool sendEvent(VXSystemEventID::ID eventID, const QVariantMap& options) override;
  VXApplicationMode::ApplicationMode status() const override {
    return VXApplicationMode::InvalidApplicationMode;
  }
};
