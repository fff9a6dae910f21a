#pragma once
// One model plug-in bundle of the stage tree, loaded as a host loads it:
// CFPlugIn opens the bundle, its factory for the IMemAPI type makes an
// instance, and the instance is asked for IMemAPI and created.

#include <CoreFoundation/CoreFoundation.h>
#include <ModelLib/IMemAPI.h>

#include <string>

class ModelPlugIn {
 public:
  explicit ModelPlugIn(const std::string& name);
  ~ModelPlugIn();
  ModelPlugIn(const ModelPlugIn&) = delete;
  ModelPlugIn& operator=(const ModelPlugIn&) = delete;

  bool loaded() const { return plugIn_ != nullptr; }
  // A new instance from the bundle's own factory, queried for IMemAPI but not
  // created; null when any step fails. The caller releases it.
  IMemAPI* newInstance() const;
  CFBundleRef bundle() const { return plugIn_ ? CFPlugInGetBundle(plugIn_) : nullptr; }
  // The bundle's executable as the dynamic loader holds it, for dlsym.
  void* handle() const { return handle_; }

 private:
  std::string executable_;
  CFPlugInRef plugIn_ = nullptr;
  void* handle_ = nullptr;
};
