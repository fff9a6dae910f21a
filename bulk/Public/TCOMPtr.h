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
    if (object != object_) {
      if (object) object->AddRef();
      T* old = object_;
      object_ = nullptr;
      if (old) old->Release();
      object_ = object;
    }
    return *this;
  }
  TCOMPtr& operator=(const TCOMPtr& other) { return *this = other.object_; }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};
