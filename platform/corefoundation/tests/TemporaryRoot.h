#pragma once
// A temporary folder as the simulated computer's root, removed afterwards.

#include <CoreFoundation/CoreFoundation.h>
#include <PlatformRoot/SimulatedRoot.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TemporaryRoot {
public:
  TemporaryRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmor-root-XXXXXX").string();
    m_path = mkdtemp(pattern.data());
    platform::setSimulatedRoot(m_path);
  }
  ~TemporaryRoot() {
    platform::setSimulatedRoot("");
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
  }

  const std::string& path() const { return m_path; }

  // Writes a file at a system path ("/Library/...") below the root.
  void write(const std::string& systemPath, const std::string& contents) const {
    std::filesystem::path file = platform::hostPath(systemPath);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << contents;
  }

  std::string read(const std::string& systemPath) const {
    std::ifstream in(platform::hostPath(systemPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void makeFolder(const std::string& systemPath) const {
    std::filesystem::create_directories(platform::hostPath(systemPath));
  }

private:
  std::string m_path;
};

// A property-list document around the given XML body.
inline std::string plistXML(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

inline CFURLRef folderURL(const std::string& path) {
  CFStringRef text = CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8);
  CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, text, kCFURLPOSIXPathStyle, true);
  CFRelease(text);
  return url;
}

inline std::string utf8Of(CFStringRef string) {
  char buffer[1024];
  return string && CFStringGetCString(string, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "<null>";
}
