/*
 * Collects the plug-ins below a bundle's plug-ins folder and makes the model object for a device.
 * The constructor walks the folder once and keeps the descriptions; create then goes through them
 * in the order found, without touching the folder again. A factory whose walk failed stays usable
 * and answers null.
 */
#include "MemAPIFactory.h"

#include <CoreServices/CoreServices.h>

#include "PlugInLookup.h"

namespace {

// Appends every plug-in of the folder in iteration order, entering each
// subfolder as soon as it comes, bundles included. The end of the items and a
// denied access end a folder normally; any other error ends the whole walk.
OSErr walk(const FSRef& folder, std::vector<std::unique_ptr<TPlugDescription>>& plugIns) {
  FSIterator iterator = nullptr;
  OSErr result = FSOpenIterator(&folder, kFSIterateFlat, &iterator);
  if (result != noErr) return result;
  for (;;) {
    ItemCount actual = 0;
    FSCatalogInfo info{};
    FSRef item{};
    result = FSGetCatalogInfoBulk(iterator, 1, &actual, nullptr, kFSCatInfoNodeFlags, &info, &item,
                                  nullptr, nullptr);
    // The end of the items arrives here as errFSNoMoreItems, which the return below turns into
    // noErr.
    if (result != noErr || actual != 1) break;
    if (CFURLRef url = CFURLCreateFromFSRef(kCFAllocatorDefault, &item)) {
      // The description takes over the new plug-in reference, so only the URL is released here.
      if (CFPlugInRef plugIn = CFPlugInCreate(kCFAllocatorDefault, url))
        plugIns.push_back(std::make_unique<TPlugDescription>(plugIn));
      CFRelease(url);
    }
    if (info.nodeFlags & kFSNodeIsDirectoryMask) {
      // A subfolder that ended normally gives noErr and the loop goes on with the next item;
      // another error leaves through the break, so the iterator is still closed at each level.
      result = walk(item, plugIns);
      if (result != noErr) break;
    }
  }
  FSCloseIterator(iterator);
  return result == errFSNoMoreItems || result == afpAccessDenied ? OSErr(noErr) : result;
}

}  // namespace

MemAPIFactory::MemAPIFactory(const char* bundleIdentifier) {
  // The bundle reference is borrowed and not released; the copied URL is owned.
  CFBundleRef bundle = GetBundleRefByCString(bundleIdentifier);
  CFURLRef bundleURL = bundle ? CFBundleCopyBundleURL(bundle) : nullptr;
  if (bundleURL == nullptr) return;
  CFURLRef folderURL = CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, bundleURL,
                                                             CFSTR("Contents/PlugIns"), true);
  CFRelease(bundleURL);
  FSRef folder;
  const bool found = folderURL && CFURLGetFSRef(folderURL, &folder);
  if (folderURL) CFRelease(folderURL);
  if (!found) return;
  auto plugIns = std::make_unique<PlugIns>();
  // After a failed walk the plug-ins found so far are dropped with the local list, and plugIns_
  // stays null.
  if (walk(folder, *plugIns) == noErr) plugIns_ = std::move(plugIns);
}

MemAPIFactory::~MemAPIFactory() = default;

IMemAPI* MemAPIFactory::create(int vendor, int product, int& index) {
  if (!plugIns_) return nullptr;
  for (const auto& description : *plugIns_) {
    if (!description->testId(vendor, product, index)) continue;
    IUnknown* object = description->queryInterface();
    // The first match decides: a failure from here on gives null without trying the next
    // description.
    if (object == nullptr) return nullptr;
    LPVOID answer = nullptr;
    const HRESULT result = object->QueryInterface(IMemAPI::kInterfaceID.cfBytes(), &answer);
    // The answer holds its own reference, so the instance's first one is given back whether or not
    // the query succeeded.
    object->Release();
    if (result < 0 || answer == nullptr) return nullptr;
    auto* memApi = static_cast<IMemAPI*>(answer);
    memApi->Create();
    return memApi;
  }
  return nullptr;
}
