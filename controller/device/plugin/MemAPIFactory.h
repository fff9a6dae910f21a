#pragma once
// The model plug-ins of one bundle's "Contents/PlugIns" folder, found once when
// the factory is made, and the instantiation of the one that serves a device.

#include <ModelLib/IMemAPI.h>

#include <memory>
#include <vector>

#include "TPlugDescription.h"

class MemAPIFactory {
 public:
  // A null or empty identifier names the main bundle.
  explicit MemAPIFactory(const char* bundleIdentifier);
  MemAPIFactory(const MemAPIFactory&) = delete;
  MemAPIFactory& operator=(const MemAPIFactory&) = delete;
  virtual ~MemAPIFactory();

  // A created IMemAPI with one reference for the caller, from the first plug-in
  // in folder order that declares the ids (no later one is tried); index
  // receives the position of the ids in its declaration. Null when none does
  // or it cannot be made.
  IMemAPI* create(int vendor, int product, int& index);

 private:
  using PlugIns = std::vector<std::unique_ptr<TPlugDescription>>;

  // Null when the folder cannot be read or the walk fails.
  std::unique_ptr<PlugIns> plugIns_;
};
