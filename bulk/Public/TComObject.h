#pragma once
// The layout and reference counting that every COM-style object shares, and
// the aggregation of inner objects under an outer one.

#include "CrossPlatformCOM.h"

// What every COM-style object holds after its table of operations.
struct ComObjectCore {
  using NonDelegatingQuery = HRESULT (*)(IUnknown* self, REFIID iid, LPVOID* ppv);

  int32_t cRef_ = 1;
  IUnknown* pOuter_ = nullptr;              // the aggregating object; null at top level
  NonDelegatingQuery pNonDelegatingQuery_;  // lets an outer object query past the delegation
  CFUUIDRef factoryID_ = nullptr;           // the factory the instance counts itself in with
};

// Derived implements Interface, which names its identifier as Interface::kInterfaceID.
// Derived may hide Destroy() to free its resources before it is deleted, and may
// define HRESULT AggrQueryInterface(CFUUIDRef, LPVOID*) to answer for inner objects.
template <class Derived, class Interface>
class TComObject : public Interface, public ComObjectCore {
 public:
  HRESULT QueryInterface(REFIID iid, LPVOID* ppv) override {
    if (pOuter_) return pOuter_->QueryInterface(iid, ppv);
    return pNonDelegatingQuery_(this, iid, ppv);
  }

  ULONG AddRef() override {
    if (pOuter_) return pOuter_->AddRef();
    return ULONG(InterlockedIncrement(&cRef_));
  }

  ULONG Release() override {
    // While the outer object lives, a reference to an inner interface is one to
    // the aggregate; once the outer count is 0 the outer is being destroyed and
    // releases its inner objects, which then count down their own.
    if (pOuter_ && outerCount() != 0) return pOuter_->Release();
    int32_t count = InterlockedDecrement(&cRef_);
    if (count == 0) {
      CFUUIDRef factory = factoryID_;
      static_cast<Derived*>(this)->Destroy();
      if (factory) {
        CFPlugInRemoveInstanceForFactory(factory);
        CFRelease(factory);
      }
    }
    return ULONG(count);
  }

  static HRESULT NonDelegatingQueryInterface(IUnknown* self, REFIID iid, LPVOID* ppv) {
    if (ppv == nullptr) return E_POINTER;
    auto* object = static_cast<Derived*>(self);
    CFUUIDRef uuid = CFUUIDCreateFromUUIDBytes(kCFAllocatorDefault, iid);
    HRESULT result = E_NOINTERFACE;
    *ppv = nullptr;
    if (IsEqualID(uuid, IID_IUnknown) || IsEqualID(uuid, Interface::kInterfaceID)) {
      object->AddRef();
      *ppv = static_cast<Interface*>(object);
      result = S_OK;
    } else if constexpr (requires { object->AggrQueryInterface(uuid, ppv); }) {
      if (object->AggrQueryInterface(uuid, ppv) == S_OK)
        result = S_OK;
      else
        *ppv = nullptr;
    }
    CFRelease(uuid);
    return result;
  }

 protected:
  explicit TComObject(IUnknown* outer = nullptr) {
    pOuter_ = outer;
    pNonDelegatingQuery_ = &NonDelegatingQueryInterface;
  }
  virtual ~TComObject() = default;

  void Destroy() { delete static_cast<Derived*>(this); }

  // Counts the instance in with its factory; the last Release counts it out.
  void RegisterWithFactory(CFUUIDRef factoryID) {
    factoryID_ = static_cast<CFUUIDRef>(CFRetain(factoryID));
    CFPlugInAddInstanceForFactory(factoryID);
  }

  // Asks the inner objects past their delegation, in order; a null one is
  // passed over. E_FAIL when none answers.
  template <class... Inner>
  static HRESULT QueryInnerObjects(CFUUIDRef uuid, LPVOID* ppv, Inner*... inners) {
    CFUUIDBytes iid = CFUUIDGetUUIDBytes(uuid);
    HRESULT result = E_FAIL;
    auto ask = [&](auto* inner) {
      if (result != S_OK && inner && inner->pNonDelegatingQuery_(inner, iid, ppv) == S_OK)
        result = S_OK;
    };
    (ask(inners), ...);
    return result;
  }

 private:
  int32_t outerCount() const {
    auto* outer = dynamic_cast<const ComObjectCore*>(pOuter_);
    return outer ? __atomic_load_n(&outer->cRef_, __ATOMIC_SEQ_CST) : 1;
  }
};
