#pragma once
// The reference-counted base of the module's objects. The count starts at 1
// and changes atomically, so objects may be used from any host thread.

#include "IDependent.h"

namespace Quenhardt {

class FObject : public IDependent {
 public:
  FObject() = default;
  FObject(const FObject&) = delete;
  FObject& operator=(const FObject&) = delete;

  // Slot 0: the FUnknown, IDependent and FObject ids answer this object.
  Result queryInterface(const uint8_t* iid, void** object) override;
  uint32_t addRef() override;
  // Slot 2: the last release deletes the object through slot 5.
  uint32_t release() override;
  // Slot 3.
  void update(FUnknown* changedUnknown, int32_t message) override;
  // Slots 4 and 5.
  virtual ~FObject() = default;
  // Slot 6.
  virtual const char* className() const;
  // Slot 7: isTypeOf without the base classes.
  virtual bool isClass(const char* name) const;
  // Slot 8: a null name is false.
  virtual bool isTypeOf(const char* name, bool includeBaseClasses) const;
  // Slots 9 to 11. Dependents would reach an update handler, which this
  // module never installs, so these do nothing.
  virtual void addDependent(IDependent* dependent);
  virtual void removeDependent(IDependent* dependent);
  virtual void updateDone(int32_t message);

  // Change messages for the update handler; nothing without one.
  void changed(int32_t message);
  void deferUpdate(int32_t message);

  // Made afresh each time the module loads, so only this module's objects
  // answer to it.
  static const FUID iid;
  static constexpr const char* kClassName = "FObject";

 private:
  int32_t refCount_ = 1;
};

}  // namespace Quenhardt
