/*
 * Exercises writing and reading property-list files against a real folder on disk. Each test gets
 * its own temporary folder from the fixture, prepares files there with plain streams, then calls
 * the cf functions and inspects the results. Besides the returned values, the tests look at the
 * folder itself: a hard link shows whether a file was replaced or overwritten, and counting
 * entries shows whether a temporary file was left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "PropertyListFile.h"
#include "TemporaryRoot.h"

namespace {

class PropertyListFile : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running; with an empty folder path, path("x")
  // would be "/x", at the root of the disk.
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

  std::string path(const std::string& name) const { return folder_.path() + "/" + name; }

  void write(const std::string& name, const std::string& contents) const {
    // The unnamed stream closes at the end of the statement, so the contents are on file before
    // the caller goes on.
    std::ofstream(path(name), std::ios::binary) << contents;
  }

  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TemporaryFolder folder_;
};

Owned<CFDictionaryRef> settings() {
  Owned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  Owned<CFNumberRef> rate = makeInt(48000);
  CFDictionarySetValue(dict.get(), CFSTR("SampleRate"), rate.get());
  CFDictionarySetValue(dict.get(), CFSTR("Name"), CFSTR("Velmor TK"));
  // Hands on the same object under the immutable type; nothing is copied.
  return Owned<CFDictionaryRef>(dict.release());
}

TEST_F(PropertyListFile, WritesAtomicallyAndReadsBack) {
  Owned<CFDictionaryRef> original = settings();
  for (CFPropertyListFormat format :
       {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
    // On the second pass this truncates the file the first pass wrote, so both formats start from
    // the same old contents.
    write("prefs.plist", "old contents");
    // A rename leaves the old file to a second link; an overwrite would change it.
    std::filesystem::remove(path("old.plist"));
    std::filesystem::create_hard_link(path("prefs.plist"), path("old.plist"));
    ASSERT_TRUE(cf::writePropertyListFile(path("prefs.plist"), original.get(), format));
    EXPECT_EQ(read("old.plist"), "old contents") << format;
    // Zero is neither of the two formats, so the check below passes only if the reader fills this
    // in.
    CFPropertyListFormat found = 0;
    Owned<CFTypeRef> back(
        cf::readPropertyListFile(path("prefs.plist"), kCFPropertyListImmutable, &found));
    ASSERT_NE(back, nullptr) << format;
    EXPECT_EQ(found, format);
    EXPECT_TRUE(CFEqual(back.get(), original.get()));
    // Only the target and the link are left: the temporary file was renamed over it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()),
                            std::filesystem::directory_iterator()),
              2);
  }
  // Reads the binary file left by the last pass. Its two entries plus the one added below make
  // three, which needs a mutable dictionary.
  Owned<CFTypeRef> editable(
      cf::readPropertyListFile(path("prefs.plist"), kCFPropertyListMutableContainers));
  CFDictionarySetValue(CFMutableDictionaryRef(const_cast<void*>(editable.get())), CFSTR("New"),
                       kCFBooleanTrue);
  EXPECT_EQ(CFDictionaryGetCount(CFDictionaryRef(editable.get())), 3);
}

TEST_F(PropertyListFile, ReadsNothingFromBadFiles) {
  write("garbage.plist", "not a property list");
  write("empty.plist", "");
  std::filesystem::create_directory(path("folder.plist"));
  {
    std::ofstream huge(path("huge.plist"), std::ios::binary);
    // Seeks to 64 * 1048576 + 1 = 67108865 and writes one byte there, giving a file of 67108866
    // bytes without writing out the gap. The inner scope closes it before it is read.
    huge.seekp((std::streamoff(64) << 20) + 1);
    huge << 'x';
  }
  const char* cases[] = {"missing.plist", "garbage.plist", "empty.plist", "folder.plist",
                         "huge.plist"};
  for (const char* name : cases) EXPECT_EQ(cf::readPropertyListFile(path(name)), nullptr) << name;
  EXPECT_EQ(cf::readPropertyListFile(""), nullptr);
}

TEST_F(PropertyListFile, WriteFailuresLeaveTheOldFile) {
  write("keep.plist", "old");
  // A UUID is not a property-list type, so this write has nothing it can serialize.
  Owned<CFUUIDRef> notAPlist(CFUUIDCreate(kCFAllocatorDefault));
  EXPECT_FALSE(cf::writePropertyListFile(path("keep.plist"), notAPlist.get(),
                                         kCFPropertyListXMLFormat_v1_0));
  EXPECT_FALSE(cf::writePropertyListFile(path("no/such/folder/x.plist"), settings().get(),
                                         kCFPropertyListBinaryFormat_v1_0));
  std::ifstream in(path("keep.plist"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  // One entry means that neither failed write left a temporary file or created the missing
  // folders.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
