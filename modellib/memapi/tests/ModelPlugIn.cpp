/*
 * Opens a plug-in bundle by name and makes IMemAPI objects from its first factory. The constructor
 * loads the executable and takes a loader handle to it. The destructor gives the handle back
 * before it releases the plug-in.
 */
#include "ModelPlugIn.h"

#include <dlfcn.h>

ModelPlugIn::ModelPlugIn(const std::string& name) {
  const std::string bundle = std::string(MEMAPI_BUNDLE_FOLDER) + "/" + name + ".plugin";
  executable_ = bundle + "/Contents/MacOS/" + name;
  CFStringRef path =
      CFStringCreateWithCString(kCFAllocatorDefault, bundle.c_str(), kCFStringEncodingUTF8);
  CFURLRef url =
      CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path, kCFURLPOSIXPathStyle, true);
  plugIn_ = CFPlugInCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  CFRelease(path);
  if (plugIn_ && CFBundleLoadExecutable(CFPlugInGetBundle(plugIn_))) {
    // RTLD_NOLOAD only takes a reference to the image the bundle has just loaded; it stays null if
    // that path is not loaded.
    handle_ = dlopen(executable_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  }
}

ModelPlugIn::~ModelPlugIn() {
  if (handle_) dlclose(handle_);
  if (plugIn_) CFRelease(plugIn_);
}

IMemAPI* ModelPlugIn::newInstance() const {
  if (!plugIn_) return nullptr;
  CFUUIDRef type = IMemAPI::kInterfaceID.createCFUUID();
  CFArrayRef factories = CFPlugInFindFactoriesForPlugInTypeInPlugIn(type, plugIn_);
  IMemAPI* memApi = nullptr;
  if (factories && CFArrayGetCount(factories) > 0) {
    auto factory = static_cast<CFUUIDRef>(CFArrayGetValueAtIndex(factories, 0));
    auto* instance =
        static_cast<IUnknown*>(CFPlugInInstanceCreate(kCFAllocatorDefault, factory, type));
    if (instance) {
      LPVOID answer = nullptr;
      if (instance->QueryInterface(IMemAPI::kInterfaceID.cfBytes(), &answer) == S_OK) {
        memApi = static_cast<IMemAPI*>(answer);
      }
      // QueryInterface has added a reference for the caller, so the factory's own one is dropped
      // here.
      instance->Release();
    }
  }
  if (factories) CFRelease(factories);
  CFRelease(type);
  return memApi;
}
