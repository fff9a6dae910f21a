#pragma once
// What the sub-device property tests share: the scopes they read and the
// channel and device names they expect.

#include <string>
#include <vector>

#include "SubDeviceFixture.h"

namespace halplugin_test {

constexpr UInt32 kGlobal = kAudioObjectPropertyScopeGlobal;
constexpr UInt32 kInput = kAudioObjectPropertyScopeInput;
constexpr UInt32 kOutput = kAudioObjectPropertyScopeOutput;

inline std::vector<std::string> Names(const char* inPrefix, int inNAChannel = 0) {
  std::vector<std::string> names;
  for (int channel = 1; channel <= 8; ++channel) {
    names.push_back(channel == inNAChannel ? "NA" : inPrefix + std::to_string(channel));
  }
  return names;
}

inline std::string Named(const char* inFormat, const std::string& inName) {
  std::string text = inFormat;
  const size_t at = text.find("%@");
  return at == std::string::npos ? text : text.replace(at, 2, inName);
}

}  // namespace halplugin_test
