/*
 * Builds a throwaway host application bundle on disk and fills it with plug-in bundles. The
 * constructor makes the temporary folder, the host's Info.plist and the empty plug-ins folder. The
 * methods that add a bundle all end in writePlist, and open hands the finished host to Core
 * Foundation. The destructor deletes the whole folder again.
 */
#include "PlugInTree.h"

#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr const char* kMemApiType = "1F12DB7C-61F4-497B-9FB6-9ADCD452AF92";

// The XML goes in as it is, so callers must escape special characters themselves. The temporary
// stream closes at the end of the statement, so the file is complete on return.
void writePlist(const fs::path& bundle, const std::string& dictXml) {
  fs::create_directories(bundle / "Contents");
  std::ofstream(bundle / "Contents" / "Info.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
      << dictXml << "</dict>\n</plist>\n";
}

}  // namespace

std::string stringElements(const std::vector<std::string>& texts) {
  std::string xml;
  for (const std::string& text : texts) xml += "<string>" + text + "</string>";
  return xml;
}

std::string freshUuid() {
  CFUUIDRef uuid = CFUUIDCreate(kCFAllocatorDefault);
  CFStringRef text = CFUUIDCreateString(kCFAllocatorDefault, uuid);
  // A UUID text has 36 characters and a terminator, so 40 bytes are enough.
  char buffer[40] = {};
  CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8);
  CFRelease(text);
  CFRelease(uuid);
  return buffer;
}

PlugInTree::PlugInTree() {
  // mkdtemp writes the final name over the six X characters, so this must be a writable array.
  char pattern[] = "/tmp/device-plugins-XXXXXX";
  root_ = mkdtemp(pattern);
  host_ = root_ / "Host.app";
  // The random folder name keeps the identifiers of several trees in one process apart.
  identifier_ = "com.velmor.tests.device-host." + root_.filename().string();
  writePlist(host_, "<key>CFBundleIdentifier</key><string>" + identifier_ + "</string>\n");
  fs::create_directories(plugInsFolder());
}

PlugInTree::~PlugInTree() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void PlugInTree::addBundle(const std::string& relative, const std::string& dictXml) {
  writePlist(plugInsFolder() / relative, dictXml);
}

// The type names a factory identifier that no CFPlugInFactories entry defines, so the bundle can
// be found but makes nothing.
void PlugInTree::addDeclaringBundle(const std::string& relative, const std::string& idsXml) {
  addBundle(relative, std::string("<key>CFPlugInTypes</key><dict><key>") + kMemApiType +
                          "</key><array><string>" + freshUuid() +
                          "</string></array></dict>\n<key>TargetVenderProductID</key><array>" +
                          idsXml + "</array>\n");
}

void PlugInTree::addModelBundle(const std::string& relative, const std::vector<std::string>& ids) {
  const fs::path bundle = plugInsFolder() / relative;
  // The same identifier must stand under both the factories and the type, since it links the type
  // to the function that makes it.
  const std::string factory = freshUuid();
  addBundle(relative,
            "<key>CFBundleExecutable</key><string>Model</string>\n"
            "<key>CFPlugInFactories</key><dict><key>" +
                factory + "</key><string>MyFactoryFunction</string></dict>\n" +
                "<key>CFPlugInTypes</key><dict><key>" + kMemApiType + "</key><array><string>" +
                factory + "</string></array></dict>\n" + "<key>TargetVenderProductID</key><array>" +
                stringElements(ids) + "</array>\n");
  fs::create_directories(bundle / "Contents" / "MacOS");
  // The copy must bear the name given as CFBundleExecutable. copy_file throws if the target
  // exists, so a path can take a model bundle only once.
  fs::copy_file(MEMAPI_QK10_EXECUTABLE, bundle / "Contents" / "MacOS" / "Model");
}

CFBundleRef PlugInTree::open() {
  const std::string path = host_.string();
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.data()), CFIndex(path.size()), true);
  CFBundleRef bundle = CFBundleCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  // The registry keeps the bundle for the rest of the process.
  if (bundle) CFRelease(bundle);
  // The caller gets a borrowed pointer, null if no bundle could be made, and must not release it.
  return bundle;
}
