#pragma once
// A bundle with a "Contents/PlugIns" folder in a temporary folder, filled by a
// test: plug-ins that only declare ids and types (nothing can be made from
// them), and model plug-ins with a copy of the real QK10 executable under a
// factory identifier of their own. The host bundle is opened, so that its
// identifier finds it.

#include <CoreFoundation/CoreFoundation.h>

#include <filesystem>
#include <string>
#include <vector>

class PlugInTree {
 public:
  PlugInTree();
  ~PlugInTree();
  PlugInTree(const PlugInTree&) = delete;
  PlugInTree& operator=(const PlugInTree&) = delete;

  const std::string& identifier() const { return identifier_; }
  std::filesystem::path plugInsFolder() const { return host_ / "Contents" / "PlugIns"; }

  // relative: the bundle's path below "Contents/PlugIns". ids: the
  // "TargetVenderProductID" elements as plist XML ("<string>1,2</string>").
  void addDeclaringBundle(const std::string& relative, const std::string& idsXml);
  // A bundle whose type's factory makes a model plug-in instance.
  void addModelBundle(const std::string& relative, const std::vector<std::string>& ids);
  // Writes any Info.plist body (the text inside <dict>).
  void addBundle(const std::string& relative, const std::string& dictXml);

  // The host bundle, opened now.
  CFBundleRef open();

 private:
  std::filesystem::path root_;
  std::filesystem::path host_;
  std::string identifier_;
};

// The XML of one "<string>" element per text.
std::string stringElements(const std::vector<std::string>& texts);
// A new identifier nobody has registered.
std::string freshUuid();
