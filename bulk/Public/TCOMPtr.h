#pragma once
// Holds one reference to a COM-style object; aggregating objects keep their
// inner objects in it.

template <class T>
class TCOMPtr {
 public:
  TCOMPtr() = default;
  TCOMPtr(const TCOMPtr&) = delete;
  ~TCOMPtr() { *this = nullptr; }

  TCOMPtr& operator=(T* object) {
    if (object != m_object) {
      if (object) object->AddRef();
      T* old = m_object;
      m_object = nullptr;
      if (old) old->Release();
      m_object = object;
    }
    return *this;
  }
  TCOMPtr& operator=(const TCOMPtr& other) { return *this = other.m_object; }

  T* get() const { return m_object; }
  T* operator->() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  T* m_object = nullptr;
};
