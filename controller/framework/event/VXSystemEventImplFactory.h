#pragma once

class VXSystemEventAbstractImpl;

// Makes the system event implementation; null when allocation fails.
class VXSystemEventImplFactory {
 public:
  virtual ~VXSystemEventImplFactory() = default;

  static VXSystemEventAbstractImpl* createVXImpl();
};
