#pragma once
// Temporary folders for the tests, removed afterwards; one of them can be the
// simulated computer's root.

#include <PlatformRoot/SimulatedRoot.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CFTestSupport.h"

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmor-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  // Empty when the folder could not be made.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class TemporaryRoot : public TemporaryFolder {
 public:
  TemporaryRoot() { platform::setSimulatedRoot(path()); }
  ~TemporaryRoot() { platform::setSimulatedRoot(""); }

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

  // Copies a host file or folder, whole, to a system path below the root.
  void copyIn(const std::string& from, const std::string& systemPath) const {
    const std::filesystem::path target = platform::hostPath(systemPath);
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy(from, target, std::filesystem::copy_options::recursive);
  }
};

// A root for the whole test process, for rigs whose loaded plug-ins keep the
// root they were first opened under: it is never destroyed, so its folder is
// removed when the process exits.
inline TemporaryRoot* newProcessRoot() {
  static std::vector<std::string> folders;
  // Registered after the list is made, so it runs before the list goes.
  static const bool removedAtExit = std::atexit([] {
                                      std::error_code error;
                                      for (const std::string& folder : folders)
                                        std::filesystem::remove_all(folder, error);
                                    }) == 0;
  (void)removedAtExit;
  auto* root = new TemporaryRoot;
  if (!root->path().empty()) folders.push_back(root->path());
  return root;
}

// A property-list document around the given XML body.
inline std::string plistXML(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body +
         "\n</plist>\n";
}

inline CFURLRef folderURL(const std::string& path) {
  CFStringRef text =
      CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8);
  CFURLRef url =
      CFURLCreateWithFileSystemPath(kCFAllocatorDefault, text, kCFURLPOSIXPathStyle, true);
  CFRelease(text);
  return url;
}
