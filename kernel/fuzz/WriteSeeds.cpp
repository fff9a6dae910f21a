// Writes the simulated devices' configuration descriptors as fuzz seeds:
// one file per configuration, the first byte picking the maker's vendor id.
#include <filesystem>
#include <fstream>
#include <string>

#include "sim/AudioDeviceSets.h"

namespace {

// Each configuration gives two files with the same descriptor bytes, for instance a name ending in
// "-0-maker" that begins with byte 1 and one ending in "-0-other" that begins with byte 0.
void write(const std::filesystem::path& folder, const std::string& name,
           const sim::UsbDeviceProfile& profile) {
  for (size_t i = 0; i < profile.configurations.size(); ++i) {
    for (char vendor : {'\1', '\0'}) {
      std::ofstream out(folder / (name + "-" + std::to_string(i) + (vendor ? "-maker" : "-other")),
                        std::ios::binary);
      // The fuzzer strips this byte and tests its lowest bit; the descriptor has to follow
      // directly.
      out.put(vendor);
      out.write(reinterpret_cast<const char*>(profile.configurations[i].data()),
                static_cast<std::streamsize>(profile.configurations[i].size()));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  // The bound names one enumerator, so a variant numbered after it would get no seeds until the
  // bound is moved. The same holds for the second loop.
  for (int v = 0; v <= static_cast<int>(sim::AudioClass1Variant::RateListLongerThanDescriptor);
       ++v) {
    const auto variant = static_cast<sim::AudioClass1Variant>(v);
    write(folder, "ac1-" + sim::variantName(variant), sim::audioClass1Device(variant, 0));
  }
  for (int v = 0; v <= static_cast<int>(sim::AudioClass2Variant::VendorClassDisguise); ++v) {
    const auto variant = static_cast<sim::AudioClass2Variant>(v);
    write(folder, "ac2-" + sim::variantName(variant), sim::audioClass2Device(variant, 0));
  }
  return 0;
}
