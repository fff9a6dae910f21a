/*
 * Checks CFURL for file URLs: building them from paths, strings and raw bytes, reading them back,
 * editing components and comparing them. A URL here is a path plus a directory flag, and the flag
 * appears in the string form as a trailing slash. The small builders return owners, and pathOf and
 * utf8 turn results into plain strings, with "<null>" standing for a missing one. Percent escapes
 * belong to the string form only; paths are plain text in both directions.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "CFTestSupport.h"

namespace {

// The temporary path string lives until the end of the full expression, which covers the create
// call. A path that is refused gives an empty owner.
Owned<CFURLRef> pathURL(const char* path, bool isDirectory) {
  return Owned<CFURLRef>(CFURLCreateWithFileSystemPath(kCFAllocatorDefault, makeString(path).get(),
                                                       kCFURLPOSIXPathStyle, isDirectory));
}

// base is borrowed; null means that relative text has nothing to resolve against.
Owned<CFURLRef> stringURL(const char* text, CFURLRef base = nullptr) {
  return Owned<CFURLRef>(CFURLCreateWithString(kCFAllocatorDefault, makeString(text).get(), base));
}

// utf8 copies the text before the temporary owner releases the string.
std::string pathOf(CFURLRef url) {
  return utf8(Owned<CFStringRef>(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)).get());
}

// The flag decides the trailing slash, not the path given: "/Library/Extensions/" with false loses
// its slash, while the root is a directory whatever the flag says. Space, %, # and ? are escaped
// in the string but not in the path or last component. Only text after the last dot is an
// extension, so ".profile" and "trailing." have none.
TEST(CFURL_Path, KeepsThePathAndDescribesIt) {
  const struct {
    const char* path;
    bool isDirectory;
    const char* fileSystemPath;
    const char* string;
    const char* lastComponent;
    const char* extension;  // "<null>" when there is none
    bool hasDirectoryPath;
  } cases[] = {
      {"/Library/Extensions", true, "/Library/Extensions", "file:///Library/Extensions/",
       "Extensions", "<null>", true},
      {"/Library/Extensions/", false, "/Library/Extensions", "file:///Library/Extensions",
       "Extensions", "<null>", false},
      {"/tmp/My Driver.kext", true, "/tmp/My Driver.kext", "file:///tmp/My%20Driver.kext/",
       "My Driver.kext", "kext", true},
      {"/a/r\xC3\xA9sum\xC3\xA9.txt", false, "/a/r\xC3\xA9sum\xC3\xA9.txt",
       "file:///a/r%C3%A9sum%C3%A9.txt", "r\xC3\xA9sum\xC3\xA9.txt", "txt", false},
      {"/odd/100%#?.plist", false, "/odd/100%#?.plist", "file:///odd/100%25%23%3F.plist",
       "100%#?.plist", "plist", false},
      {"/", false, "/", "file:///", "/", "<null>", true},
      {"//", false, "/", "file:///", "/", "<null>", true},
      {"/home/.profile", false, "/home/.profile", "file:///home/.profile", ".profile", "<null>",
       false},
      {"/x/archive.tar.gz", false, "/x/archive.tar.gz", "file:///x/archive.tar.gz",
       "archive.tar.gz", "gz", false},
      {"/x/trailing.", false, "/x/trailing.", "file:///x/trailing.", "trailing.", "<null>", false},
      {"relative/file.txt", false, "relative/file.txt", "relative/file.txt", "file.txt", "txt",
       false},
  };
  for (const auto& c : cases) {
    Owned<CFURLRef> url = pathURL(c.path, c.isDirectory);
    ASSERT_NE(url, nullptr) << c.path;
    EXPECT_EQ(pathOf(url.get()), c.fileSystemPath) << c.path;
    // A Get function lends its result, so nothing is released here; the Copy results below go into
    // an owner.
    EXPECT_EQ(utf8(CFURLGetString(url.get())), c.string) << c.path;
    EXPECT_EQ(utf8(Owned<CFStringRef>(CFURLCopyLastPathComponent(url.get())).get()),
              c.lastComponent)
        << c.path;
    EXPECT_EQ(utf8(Owned<CFStringRef>(CFURLCopyPathExtension(url.get())).get()), c.extension)
        << c.path;
    EXPECT_EQ(bool(CFURLHasDirectoryPath(url.get())), c.hasDirectoryPath) << c.path;

    // The string form reads back as the same URL.
    Owned<CFURLRef> reread(
        CFURLCreateWithString(kCFAllocatorDefault, CFURLGetString(url.get()), nullptr));
    // Equality includes the directory flag, so this holds only if the trailing slash carries that
    // flag through the string form.
    EXPECT_TRUE(CFEqual(reread.get(), url.get())) << c.path;
  }
  // An empty path and a non-POSIX path style are both refused with null.
  EXPECT_EQ(pathURL("", false), nullptr);
  EXPECT_EQ(CFURLCreateWithFileSystemPath(kCFAllocatorDefault, CFSTR("/a"), kCFURLWindowsPathStyle,
                                          false),
            nullptr);
}

// Deleting the last component leaves a directory, hence the trailing slash. The root stays the
// root, and a lone relative name turns into "./". Only the last extension goes, so b.c.d becomes
// b.c, and a URL without one comes back equal in text.
TEST(CFURL_Path, AppendsAndDeletesComponents) {
  Owned<CFURLRef> folder = pathURL("/Library/Audio", true);
  Owned<CFURLRef> root = pathURL("/", true);
  Owned<CFURLRef> single = pathURL("name", false);
  // The results are built inside the table, and the temporary source URLs in some rows are
  // destroyed when its declaration ends. The loop reads the results after that, so they must not
  // depend on the caller keeping the source alive.
  const struct {
    const char* name;
    Owned<CFURLRef> url;
    const char* string;
  } cases[] = {
      {"append file",
       Owned<CFURLRef>(CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, folder.get(),
                                                             CFSTR("Plug-Ins"), false)),
       "file:///Library/Audio/Plug-Ins"},
      {"append folder",
       Owned<CFURLRef>(CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, folder.get(),
                                                             CFSTR("HAL"), true)),
       "file:///Library/Audio/HAL/"},
      {"append to root",
       Owned<CFURLRef>(CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, root.get(),
                                                             CFSTR("tmp"), true)),
       "file:///tmp/"},
      {"delete last",
       Owned<CFURLRef>(CFURLCreateCopyDeletingLastPathComponent(kCFAllocatorDefault, folder.get())),
       "file:///Library/"},
      {"delete to root",
       Owned<CFURLRef>(CFURLCreateCopyDeletingLastPathComponent(kCFAllocatorDefault,
                                                                pathURL("/Library", true).get())),
       "file:///"},
      {"delete from root",
       Owned<CFURLRef>(CFURLCreateCopyDeletingLastPathComponent(kCFAllocatorDefault, root.get())),
       "file:///"},
      {"delete single relative",
       Owned<CFURLRef>(CFURLCreateCopyDeletingLastPathComponent(kCFAllocatorDefault, single.get())),
       "./"},
      {"append extension",
       Owned<CFURLRef>(CFURLCreateCopyAppendingPathExtension(kCFAllocatorDefault, single.get(),
                                                             CFSTR("plist"))),
       "name.plist"},
      {"delete extension",
       Owned<CFURLRef>(CFURLCreateCopyDeletingPathExtension(kCFAllocatorDefault,
                                                            pathURL("/a/b.c.d", false).get())),
       "file:///a/b.c"},
      {"delete missing extension",
       Owned<CFURLRef>(CFURLCreateCopyDeletingPathExtension(kCFAllocatorDefault, folder.get())),
       "file:///Library/Audio/"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8(CFURLGetString(c.url.get())), c.string) << c.name;
  // An empty component would name the folder itself, and the root has no name to extend, so both
  // calls return null.
  EXPECT_EQ(
      CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, folder.get(), CFSTR(""), false),
      nullptr);
  EXPECT_EQ(CFURLCreateCopyAppendingPathExtension(kCFAllocatorDefault, root.get(), CFSTR("x")),
            nullptr);
}

// A relative name goes inside a directory base but replaces the last component of a file base, so
// both "b.plist" rows give the same path. An absolute path ignores the base. The scheme matches in
// any case, and the host may be empty or localhost. Escapes are checked after decoding too: %00
// would end a C path early, and %C3 alone is not valid UTF-8.
TEST(CFURL_String, ReadsFileURLsAndRejectsOthers) {
  Owned<CFURLRef> base = pathURL("/Library/Preferences", true);
  Owned<CFURLRef> baseFile = pathURL("/Library/Preferences/a.plist", false);
  // base is a borrowed pointer; the two owners above are declared first and so outlive the table.
  const struct {
    const char* text;
    CFURLRef base;
    const char* path;  // "<null>" when the URL is rejected
    bool isDirectory;
  } cases[] = {
      {"file:///Library/Extensions/", nullptr, "/Library/Extensions", true},
      {"file://localhost/tmp/a%20b", nullptr, "/tmp/a b", false},
      {"FILE:/tmp/x", nullptr, "/tmp/x", false},
      {"file:///a/%C3%A9", nullptr, "/a/\xC3\xA9", false},
      {"b.plist", base.get(), "/Library/Preferences/b.plist", false},
      {"b.plist", baseFile.get(), "/Library/Preferences/b.plist", false},
      {"/abs/path", base.get(), "/abs/path", false},
      {"relative/only", nullptr, "relative/only", false},
      {"http://host/x", nullptr, "<null>", false},
      {"file://otherhost/x", nullptr, "<null>", false},
      {"file://", nullptr, "<null>", false},
      {"file:relative", nullptr, "<null>", false},
      {"file:///a?query", nullptr, "<null>", false},
      {"file:///a#fragment", nullptr, "<null>", false},
      {"file:///bad%2", nullptr, "<null>", false},
      {"file:///bad%zz", nullptr, "<null>", false},
      {"file:///nul%00byte", nullptr, "<null>", false},
      {"file:///notutf8%C3", nullptr, "<null>", false},
      {"", nullptr, "<null>", false},
  };
  for (const auto& c : cases) {
    Owned<CFURLRef> url = stringURL(c.text, c.base);
    const std::string path = url ? pathOf(url.get()) : "<null>";
    EXPECT_EQ(path, c.path) << c.text;
    // A rejected text leaves no URL to ask for its directory flag.
    if (url) {
      EXPECT_EQ(bool(CFURLHasDirectoryPath(url.get())), c.isDirectory) << c.text;
    }
  }
}

// The path is 8 bytes, so 9 is the smallest buffer that also holds the zero. A size of 8 has to
// fail, not return unterminated text.
TEST(CFURL_FileSystemRepresentation, NeedsRoomForTheZero) {
  Owned<CFURLRef> url = pathURL("/tmp/abc", false);
  const struct {
    CFIndex size;
    bool ok;
  } cases[] = {{9, true}, {8, false}, {0, false}, {64, true}};
  for (const auto& c : cases) {
    UInt8 buffer[64];
    // The filler means the zero that ends the compared text was written by the call.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(bool(CFURLGetFileSystemRepresentation(url.get(), true, buffer, c.size)), c.ok)
        << c.size;
    if (c.ok) {
      EXPECT_STREQ(reinterpret_cast<char*>(buffer), "/tmp/abc");
    }
  }
  const UInt8 bytes[] = "/var/x y";
  // Passes 8, the length without the literal's own zero: the function goes by the count and would
  // take a ninth byte as part of the path.
  Owned<CFURLRef> fromBytes(
      CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault, bytes, 8, false));
  EXPECT_EQ(pathOf(fromBytes.get()), "/var/x y");
  // C3 opens a two-byte sequence that never continues, so the bytes have no text form.
  const UInt8 invalid[] = {'/', 0xC3};
  EXPECT_EQ(CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault, invalid, 2, false),
            nullptr);
  // A zero can't be part of a POSIX path; keeping it would make C callers see only "/".
  const UInt8 withZero[] = {'/', 0, 'a'};
  EXPECT_EQ(CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault, withZero, 3, false),
            nullptr);
}

// The first two inputs differ only by a slash and end up with the same path and flag, so they are
// equal and must hash alike. A different flag or a different letter case makes URLs unequal,
// whatever the file system would say.
TEST(CFURL_Equality, ComparesPathAndDirectoryFlag) {
  Owned<CFURLRef> a = pathURL("/Library/Extensions", true);
  Owned<CFURLRef> b = pathURL("/Library/Extensions/", true);
  Owned<CFURLRef> file = pathURL("/Library/Extensions", false);
  EXPECT_TRUE(CFEqual(a.get(), b.get()));
  EXPECT_EQ(CFHash(a.get()), CFHash(b.get()));
  EXPECT_FALSE(CFEqual(a.get(), file.get()));
  EXPECT_FALSE(CFEqual(a.get(), pathURL("/Library/extensions", true).get()));
  EXPECT_EQ(CFGetTypeID(a.get()), CFURLGetTypeID());
  EXPECT_EQ(description(a.get()), "file:///Library/Extensions/");
}

}  // namespace
