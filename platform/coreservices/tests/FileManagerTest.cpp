/*
 * Exercises the file-manager calls on real files in a temporary folder made for each test. refOf
 * and pathOf convert between paths and FSRefs by way of CFURLs, and list walks a folder with
 * one-item calls, returning the items and the code that ended the walk. Tests that need larger
 * batches, a change between opening and reading, or bad arguments call the API directly.
 */
#include <CoreServices/CoreServices.h>
#include <PlatformRoot/SimulatedRoot.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FileManager : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/coreservices-XXXXXX";
    // mkdtemp writes the final name over the X's, so the pattern must be a writable array and
    // holds the folder's path afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // The overloads that take an error code report failures there instead of throwing, so cleaning
    // up cannot fail a test.
    std::error_code ignored;
    fs::permissions(folder_, fs::perms::owner_all, ignored);
    fs::remove_all(folder_, ignored);
  }

  void touch(const std::string& relative) { std::ofstream(folder_ / relative) << "x"; }

  // The object must exist already. Otherwise the expectation fails with the path, and the returned
  // ref stays zeroed, which later calls reject because it has no marker.
  FSRef refOf(const fs::path& path, bool isFolder = true) {
    std::string text = path.string();
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(text.data()), CFIndex(text.size()), isFolder);
    FSRef ref{};
    EXPECT_TRUE(CFURLGetFSRef(url, &ref)) << text;
    CFRelease(url);
    return ref;
  }

  // Failures come back as bracketed words rather than as an empty string, so they show up plainly
  // in a failed comparison.
  static std::string pathOf(const FSRef& ref) {
    CFURLRef url = CFURLCreateFromFSRef(nullptr, &ref);
    if (url == nullptr) return "<null>";
    UInt8 buffer[4096];
    bool ok = CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer);
    CFRelease(url);
    return ok ? reinterpret_cast<const char*>(buffer) : "<long>";
  }

  // Every item of the folder, one call each: its name and node flags.
  struct Item {
    std::string name;
    UInt16 flags;
    bool operator==(const Item&) const = default;
  };
  // On return, end holds the code that stopped the walk: the error from opening, with no items, or
  // that of the last bulk call, which is errFSNoMoreItems after a complete walk.
  std::vector<Item> list(const fs::path& path, OSErr& end) {
    FSRef ref = refOf(path);
    FSIterator iterator = nullptr;
    std::vector<Item> items;
    end = FSOpenIterator(&ref, kFSIterateFlat, &iterator);
    if (end != noErr) return items;
    for (;;) {
      // Starts at a value no call here should leave, so the check for 0 proves that the count is
      // written even when the call ends with an error.
      ItemCount actual = 99;
      FSCatalogInfo info{};
      FSRef item{};
      end = FSGetCatalogInfoBulk(iterator, 1, &actual, nullptr, kFSCatInfoNodeFlags, &info, &item,
                                 nullptr, nullptr);
      if (end != noErr) {
        EXPECT_EQ(actual, 0u);
        break;
      }
      EXPECT_EQ(actual, 1u);
      items.push_back({fs::path(pathOf(item)).filename().string(), info.nodeFlags});
    }
    EXPECT_EQ(FSCloseIterator(iterator), noErr);
    return items;
  }

  fs::path folder_;
};

// The expected order follows the byte values: '.' is 0x2E, 'B' 0x42, 'a' 0x61 and 'b' 0x62, and
// "a" precedes "a.plugin" as its prefix. The temporary folder must be case-sensitive, since "b"
// and "B" have to be two files.
TEST_F(FileManager, ItemsComeInByteOrderOfTheirNamesWithFolderFlags) {
  touch("b");
  touch("B");
  fs::create_directory(folder_ / "a.plugin");
  touch("a");
  touch(".hidden");
  OSErr end = noErr;
  std::vector<Item> items = list(folder_, end);
  EXPECT_EQ(end, errFSNoMoreItems);
  std::vector<Item> expected = {
      {".hidden", 0}, {"B", 0}, {"a", 0}, {"a.plugin", kFSNodeIsDirectoryMask}, {"b", 0}};
  EXPECT_EQ(items, expected);
}

TEST_F(FileManager, SymbolicLinksAreNeverFolders) {
  fs::create_directory(folder_ / "real");
  // This link leads back to a folder above it, so a recursive caller that took it for a folder
  // would go round in a loop.
  fs::create_directory_symlink(folder_, folder_ / "real" / "loop");
  fs::create_directory_symlink(folder_ / "real", folder_ / "link");
  OSErr end = noErr;
  std::vector<Item> items = list(folder_, end);
  std::vector<Item> expected = {{"link", 0}, {"real", kFSNodeIsDirectoryMask}};
  EXPECT_EQ(items, expected);
  items = list(folder_ / "real", end);
  expected = {{"loop", 0}};
  EXPECT_EQ(items, expected);
}

TEST_F(FileManager, AnEmptyFolderEndsAtOnce) {
  OSErr end = noErr;
  EXPECT_TRUE(list(folder_, end).empty());
  EXPECT_EQ(end, errFSNoMoreItems);
}

TEST_F(FileManager, SeveralItemsPerCallStopAtTheEnd) {
  touch("1");
  touch("2");
  touch("3");
  FSRef ref = refOf(folder_);
  FSIterator iterator = nullptr;
  ASSERT_EQ(FSOpenIterator(&ref, kFSIterateFlat, &iterator), noErr);
  FSRef refs[2];
  ItemCount actual = 0;
  EXPECT_EQ(FSGetCatalogInfoBulk(iterator, 2, &actual, nullptr, kFSCatInfoNone, nullptr, refs,
                                 nullptr, nullptr),
            noErr);
  EXPECT_EQ(actual, 2u);
  // One of the three items is left. It goes to refs[0] and is counted although the call returns
  // the end code, so callers must use the count before they stop.
  EXPECT_EQ(FSGetCatalogInfoBulk(iterator, 2, &actual, nullptr, kFSCatInfoNone, nullptr, refs,
                                 nullptr, nullptr),
            errFSNoMoreItems);
  EXPECT_EQ(actual, 1u);
  EXPECT_EQ(fs::path(pathOf(refs[0])).filename(), "3");
  FSCloseIterator(iterator);
}

TEST_F(FileManager, AnItemRemovedAfterOpeningIsPassedOver) {
  touch("a");
  touch("b");
  FSRef ref = refOf(folder_);
  FSIterator iterator = nullptr;
  ASSERT_EQ(FSOpenIterator(&ref, kFSIterateFlat, &iterator), noErr);
  // The name "a" was already read at opening. The bulk call finds it gone and moves on to "b"
  // within the same call, so the caller sees no error or gap.
  fs::remove(folder_ / "a");
  FSRef item;
  ItemCount actual = 0;
  ASSERT_EQ(FSGetCatalogInfoBulk(iterator, 1, &actual, nullptr, kFSCatInfoNone, nullptr, &item,
                                 nullptr, nullptr),
            noErr);
  EXPECT_EQ(fs::path(pathOf(item)).filename(), "b");
  FSCloseIterator(iterator);
}

TEST_F(FileManager, AFolderWithoutReadPermissionAnswersAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
  fs::create_directory(folder_ / "closed");
  fs::permissions(folder_ / "closed", fs::perms::none);
  OSErr end = noErr;
  // Opening succeeds, since lstat on the folder needs no read permission on the folder itself; the
  // access error arrives with the first item call.
  EXPECT_TRUE(list(folder_ / "closed", end).empty());
  EXPECT_EQ(end, afpAccessDenied);
}

TEST_F(FileManager, OpeningChecksTheContainer) {
  touch("file");
  // A non-null value that is never dereferenced: finding nullptr afterwards shows that the failed
  // open cleared it.
  FSIterator iterator = reinterpret_cast<FSIterator>(1);
  FSRef file = refOf(folder_ / "file", false);
  EXPECT_EQ(FSOpenIterator(&file, kFSIterateFlat, &iterator), errFSNotAFolder);
  EXPECT_EQ(iterator, nullptr);
  FSRef folder = refOf(folder_);
  EXPECT_EQ(FSOpenIterator(&folder, 1, &iterator), errFSBadIteratorFlags);
  // Zeroed bytes lack the marker, so this ref names no path at all and gives paramErr, not fnfErr.
  FSRef garbage{};
  EXPECT_EQ(FSOpenIterator(&garbage, kFSIterateFlat, &iterator), paramErr);
  EXPECT_EQ(FSOpenIterator(&folder, kFSIterateFlat, nullptr), paramErr);
  // The ref still yields its path once the file is gone; it is the lstat at opening that fails,
  // hence fnfErr.
  fs::remove(folder_ / "file");
  EXPECT_EQ(FSOpenIterator(&file, kFSIterateFlat, &iterator), fnfErr);
  EXPECT_EQ(FSCloseIterator(nullptr), paramErr);
  EXPECT_EQ(CFURLCreateFromFSRef(nullptr, &garbage), nullptr);
}

// Covers both ways to get no ref: a valid URL whose path does not exist, and a null URL.
TEST_F(FileManager, AMissingObjectHasNoFSRef) {
  std::string text = (folder_ / "missing").string();
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(text.data()), CFIndex(text.size()), false);
  FSRef ref;
  EXPECT_FALSE(CFURLGetFSRef(url, &ref));
  EXPECT_FALSE(CFURLGetFSRef(nullptr, &ref));
  CFRelease(url);
}

TEST_F(FileManager, FixedPathsResolveBelowTheSimulatedRoot) {
  fs::create_directories(folder_ / "Library" / "Extensions" / "x.kext");
  // From here on system paths are looked up below folder_. The refs still store the path without
  // that prefix, which is why pathOf gives back exactly what refOf was given.
  platform::setSimulatedRoot(folder_.string());
  OSErr end = noErr;
  std::vector<Item> items = list("/Library/Extensions", end);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, "x.kext");
  FSRef ref = refOf("/Library/Extensions/x.kext");
  EXPECT_EQ(pathOf(ref), "/Library/Extensions/x.kext");
}

}  // namespace
