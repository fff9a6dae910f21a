#pragma once
// A failure inside audio server plug-in code: one status, told apart from any
// other exception by its type.

#include <MacTypes.h>

class CAException {
 public:
  explicit CAException(OSStatus error) : mError(error) {}
  OSStatus GetError() const { return mError; }

 private:
  OSStatus mError;
};
