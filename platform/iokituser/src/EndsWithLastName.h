#pragma once
// An object that ends something when its last name reference goes (a
// notification ends its registration); called without the names' lock.

namespace platform::iokit {

class EndsWithLastName {
 public:
  virtual void lastNameReleased() = 0;

 protected:
  ~EndsWithLastName() = default;
};

}  // namespace platform::iokit
