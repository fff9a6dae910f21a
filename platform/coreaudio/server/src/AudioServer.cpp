/*
 * Finds the driver bundles of a folder and keeps one HALPlugIn for each that loads, all publishing
 * into the same registry. loadPlugIns collects resolved paths, sorts them, skips those already in
 * loaded_ and hands the rest to HALPlugIn::load. Calls about one device ask the plug-ins in load
 * order until one recognises the published id; the shared pointer it returns keeps the device
 * alive for the call.
 */
#include <PlatformCoreAudio/AudioServer.h>
#include <PlatformRoot/SimulatedRoot.h>

#include <algorithm>
#include <filesystem>

#include "HALPlugIn.h"

namespace platform::coreaudio {

AudioServer::AudioServer(AudioObjectRegistry& registry) : registry_(registry) {}

// Defined here because destroying plugIns_ needs the complete HALPlugIn type, which the header
// only forward declares.
AudioServer::~AudioServer() = default;

int AudioServer::loadPlugIns(const std::string& folder) {
  const std::filesystem::path host = platform::hostPath(folder);
  std::error_code error;
  if (host.empty() || !std::filesystem::is_directory(host, error)) return 0;
  std::vector<std::filesystem::path> bundles;
  for (const auto& entry : std::filesystem::directory_iterator(host, error)) {
    if (entry.path().extension() != ".driver") continue;
    // A linked bundle is the bundle it links to: loaded once, by that path.
    const std::filesystem::path bundle = std::filesystem::canonical(entry.path(), error);
    if (!error) bundles.push_back(bundle);
  }
  // The folder's order is the file system's: load in name order instead.
  std::sort(bundles.begin(), bundles.end());
  int loaded = 0;
  for (const auto& bundle : bundles) {
    const std::string path = bundle.string();
    // A plug-in is initialised once: a second instance would publish its
    // devices twice.
    if (std::find(loaded_.begin(), loaded_.end(), path) != loaded_.end()) continue;
    platform::cf::CFOwned<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.c_str()), CFIndex(path.size()),
        true));
    if (!url) continue;
    std::unique_ptr<HALPlugIn> plugIn = HALPlugIn::load(url.get(), registry_);
    // A bundle that fails is not entered in loaded_, so a later call tries it again.
    if (!plugIn) continue;
    // load has already made the plug-in's devices, so the current mode is handed on here to reach
    // them too.
    plugIn->setManualCycles(manualCycles_);
    plugIns_.push_back(std::move(plugIn));
    loaded_.push_back(path);
    ++loaded;
  }
  return loaded;
}

void AudioServer::drain() {
  for (const auto& plugIn : plugIns_) plugIn->drain();
}

bool AudioServer::runIOCycle(AudioObjectID device) {
  for (const auto& plugIn : plugIns_) {
    if (auto found = plugIn->device(device)) return found->runIOCycle();
  }
  return false;
}

void AudioServer::useManualCycles(bool manual) {
  manualCycles_ = manual;
  for (const auto& plugIn : plugIns_) plugIn->setManualCycles(manual);
}

std::thread::id AudioServer::ioThread(AudioObjectID device) const {
  for (const auto& plugIn : plugIns_) {
    if (auto found = plugIn->device(device)) return found->ioThread();
  }
  return {};
}

}  // namespace platform::coreaudio
