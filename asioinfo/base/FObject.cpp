/*
 * Gives derived objects working defaults: an atomic count that ends in deletion, an interface
 * query that hands out counted pointers, and a class-name check by string comparison. The update,
 * dependent and change calls have empty bodies here.
 */
#include "FObject.h"

#include <cstring>

#include "FAtomic.h"

namespace Quenhardt {

namespace {

FUID generatedId() {
  FUID id;
  id.generate();
  return id;
}

// Marks an object whose last reference is gone, so a late release is seen
// for what it is in a debugger.
constexpr int32_t kDestroyedCount = -1000;

}  // namespace

const FUID FObject::iid = generatedId();

Result FObject::queryInterface(const uint8_t* iid, void** object) {
  if (object == nullptr) return Results::kNoInterface;
  // The parameter hides the static member of the same name, so each identifier is spelled with its
  // class.
  if (FUnknown::iid.matches(iid) || IDependent::iid.matches(iid) || FObject::iid.matches(iid)) {
    addRef();
    *object = static_cast<IDependent*>(this);
    return Results::kSuccess;
  }
  *object = nullptr;
  return Results::kNoInterface;
}

uint32_t FObject::addRef() {
  return uint32_t(Atomic::increment(refCount_));
}

uint32_t FObject::release() {
  // The decremented value is kept, since rereading the field could show another thread's change.
  const int32_t remaining = Atomic::decrement(refCount_);
  if (remaining == 0) {
    refCount_ = kDestroyedCount;
    delete this;
    return 0;
  }
  return uint32_t(remaining);
}

void FObject::update(FUnknown*, int32_t) {}

const char* FObject::className() const {
  return kClassName;
}

bool FObject::isClass(const char* name) const {
  return isTypeOf(name, false);
}

bool FObject::isTypeOf(const char* name, bool) const {
  return name != nullptr && std::strcmp(name, kClassName) == 0;
}

void FObject::addDependent(IDependent*) {}

void FObject::removeDependent(IDependent*) {}

void FObject::updateDone(int32_t) {}

void FObject::changed(int32_t) {}

void FObject::deferUpdate(int32_t) {}

}  // namespace Quenhardt
