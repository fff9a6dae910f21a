#pragma once
// The layout and reference counting that every COM-style object shares, and
// the aggregation of inner objects under an outer one.

#include "CrossPlatformCOM.h"

// What every COM-style object holds after its table of operations.
struct ComObjectCore {
  using NonDelegatingQuery = HRESULT (*)(IUnknown* self, REFIID iid, LPVOID* ppv);

  int32_t m_cRef = 1;
  IUnknown* m_pOuter = nullptr;              // the aggregating object; null at top level
  NonDelegatingQuery m_pNonDelegatingQuery;  // lets an outer object query past the delegation
  CFUUIDRef m_factoryID = nullptr;           // the factory the instance counts itself in with
};

// Derived implements Interface, which names its identifier as Interface::kInterfaceID.
// Derived may hide Destroy() to free its resources before it is deleted, and may
// define HRESULT AggrQueryInterface(CFUUIDRef, LPVOID*) to answer for inner objects.
template <class Derived, class Interface>
class TComObject : public Interface, public ComObjectCore {
 public:
  HRESULT QueryInterface(REFIID iid, LPVOID* ppv) override {
    if (m_pOuter) return m_pOuter->QueryInterface(iid, ppv);
    return m_pNonDelegatingQuery(this, iid, ppv);
  }

  ULONG AddRef() override {
    if (m_pOuter) return m_pOuter->AddRef();
    return ULONG(InterlockedIncrement(&m_cRef));
  }

  ULONG Release() override {
    // While the outer object lives, a reference to an inner interface is one to
    // the aggregate; once the outer count is 0 the outer is being destroyed and
    // releases its inner objects, which then count down their own.
    if (m_pOuter && outerCount() != 0) return m_pOuter->Release();
    int32_t count = InterlockedDecrement(&m_cRef);
    if (count == 0) {
      CFUUIDRef factory = m_factoryID;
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
    m_pOuter = outer;
    m_pNonDelegatingQuery = &NonDelegatingQueryInterface;
  }
  virtual ~TComObject() = default;

  void Destroy() { delete static_cast<Derived*>(this); }

  // Counts the instance in with its factory; the last Release counts it out.
  void RegisterWithFactory(CFUUIDRef factoryID) {
    m_factoryID = static_cast<CFUUIDRef>(CFRetain(factoryID));
    CFPlugInAddInstanceForFactory(factoryID);
  }

  // Asks the inner objects past their delegation, in order; a null one is
  // passed over. E_FAIL when none answers.
  template <class... Inner>
  static HRESULT QueryInnerObjects(CFUUIDRef uuid, LPVOID* ppv, Inner*... inners) {
    CFUUIDBytes iid = CFUUIDGetUUIDBytes(uuid);
    HRESULT result = E_FAIL;
    auto ask = [&](auto* inner) {
      if (result != S_OK && inner && inner->m_pNonDelegatingQuery(inner, iid, ppv) == S_OK)
        result = S_OK;
    };
    (ask(inners), ...);
    return result;
  }

 private:
  int32_t outerCount() const {
    auto* outer = dynamic_cast<const ComObjectCore*>(m_pOuter);
    return outer ? __atomic_load_n(&outer->m_cRef, __ATOMIC_SEQ_CST) : 1;
  }
};
