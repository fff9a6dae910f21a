#pragma once
// The facade through which the containers and text conversions reach one
// device's model plug-in: its memory and its model information, neither owned.

#include <ModelLib/IMemAPI.h>
#include <ModelLib/IModelInfo.h>

class Hardware {
 public:
  Hardware(IMemAPI* mem, IModelInfo* info) : mem_(mem), info_(info) {}
  Hardware(const Hardware&) = delete;
  Hardware& operator=(const Hardware&) = delete;

  // Null when there is none.
  IMemAPI* mem() const { return mem_; }
  IModelInfo* info() const { return info_; }

 private:
  IMemAPI* mem_;
  IModelInfo* info_;
};
