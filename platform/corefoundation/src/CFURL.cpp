/*
 * Creates, edits and reads file URLs, each kept as an unescaped path and a directory flag. The
 * create functions check their input, work on the plain path and finish in cf::makeFileURL, which
 * normalizes trailing slashes and refuses an empty path. The constructor then renders the
 * percent-escaped string once, and the getters read the stored path, flag or string. Rejected
 * input gives a null URL. Nothing here asks the file system whether a path exists or is a
 * directory.
 */
#include <strings.h>

#include <cstring>
#include <functional>

#include "CFStringInternal.h"
#include "CFURLInternal.h"
#include "StringEncoding.h"

namespace {

// strchr also matches the terminator, so a 0 byte would count as kept; escaped tests for 0 before
// calling.
bool keptInURL(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("-._~/!$&'()*+,;=:@", c) != nullptr;
}

// Works on bytes, so each byte of a multi-byte character gets its own escape: "é" becomes
// "%C3%A9". '%', '?' and '#' are escaped too, which lets CFURLCreateWithString read the result
// back.
std::string escaped(const std::string& path) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (c != 0 && keptInURL(c)) {
      out += ch;
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 0xF];
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// False for a broken escape or a decoded 0 byte.
bool unescape(std::string_view text, std::string& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must be inside the text, so "%4" at the end is refused.
    if (i + 2 >= text.size()) return false;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
    out += char(high << 4 | low);
    i += 2;
  }
  return true;
}

// Only the verdict of the conversion matters; the converted text is dropped.
bool isUTF8(const std::string& bytes) {
  std::u16string ignored;
  return cf::text::appendUTF8(bytes, ignored);
}

// The UTF-8 of a string that may become a path; false when it holds a 0.
bool pathText(CFStringRef string, std::string& out) {
  const __CFString* s = cf::string(string);
  if (s == nullptr || s->text.find(u'\0') != std::u16string::npos) return false;
  out = cf::text::toUTF8(s->text);
  return true;
}

size_t lastSlash(const std::string& path) {
  return path.rfind('/');
}

std::string lastComponent(const std::string& path) {
  // The root is its own last component; the general rule would give an empty name.
  if (path == "/") return path;
  const size_t slash = lastSlash(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The position of the extension's '.' in path, or npos.
size_t extensionDot(const std::string& path) {
  const std::string name = lastComponent(path);
  const size_t dot = name.rfind('.');
  // A dot that starts or ends the name marks no extension, so ".profile" and "name." have none.
  // "a.tar.gz" has just "gz".
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return std::string::npos;
  // Turns the index within the name into one within the path: for "/tmp/a.txt", 10 - 5 + 1 = 6.
  return path.size() - name.size() + dot;
}

// "/a/b" gives "/a", "/a" gives "/", the root gives itself, and a bare name gives ".".
std::string parent(const std::string& path) {
  const size_t slash = lastSlash(path);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

__CFURL::__CFURL(std::string path, bool isDirectory)
    : Object(cf::kTypeURL),
      path(std::move(path)),
      isDirectory(isDirectory),
      string(cf::makeString((this->path.starts_with('/') ? "file://" : "") + escaped(this->path) +
                            (isDirectory && this->path != "/" ? "/" : ""))) {}

__CFURL::~__CFURL() {
  CFRelease(string);
}

bool __CFURL::equals(const Object& other) const {
  const auto& o = static_cast<const __CFURL&>(other);
  return path == o.path && isDirectory == o.isDirectory;
}

// Uses the same two fields as equals, so equal URLs hash alike.
CFHashCode __CFURL::hash() const {
  return std::hash<std::string>()(path) ^ isDirectory;
}

std::string __CFURL::describe() const {
  return cf::stringUTF8(string);
}

namespace cf {

// Trailing slashes are dropped and survive only as the flag, so "/tmp/" and "/tmp" share one path.
// A lone "/" is kept and is marked a directory whatever the caller says.
CFURLRef makeFileURL(std::string path, bool isDirectory) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return nullptr;
  return new __CFURL(path, isDirectory || path == "/");
}

}  // namespace cf

CFTypeID CFURLGetTypeID(void) {
  return cf::kTypeURL;
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath,
                                       CFURLPathStyle pathStyle, Boolean isDirectory) {
  std::string path;
  if (pathStyle != kCFURLPOSIXPathStyle || !pathText(filePath, path)) return nullptr;
  return cf::makeFileURL(std::move(path), isDirectory);
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* buffer,
                                                 CFIndex bufLen, Boolean isDirectory) {
  if (buffer == nullptr || bufLen <= 0) return nullptr;
  std::string path(reinterpret_cast<const char*>(buffer), size_t(bufLen));
  // The buffer is counted, not terminated, so a 0 anywhere in it is refused.
  if (path.find('\0') != std::string::npos || !isUTF8(path)) return nullptr;
  return cf::makeFileURL(std::move(path), isDirectory);
}

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef URLString, CFURLRef baseURL) {
  std::string text;
  if (!pathText(URLString, text) || text.find_first_of("?#") != std::string::npos) return nullptr;
  std::string_view rest = text;
  const size_t colon = rest.find(':');
  // A colon marks a scheme only before the first slash, so "a/b:c" is a plain path. With no slash,
  // find gives npos, which is larger than any index.
  const bool hasScheme = colon != std::string_view::npos && colon < rest.find('/');
  if (hasScheme) {
    if (colon != 4 || strncasecmp(text.c_str(), "file", 4) != 0) return nullptr;
    rest.remove_prefix(5);
    if (rest.starts_with("//")) {
      rest.remove_prefix(2);
      const size_t slash = rest.find('/');
      if (slash == std::string_view::npos) return nullptr;
      const std::string_view host = rest.substr(0, slash);
      if (!host.empty() && !(host.size() == 9 && strncasecmp(host.data(), "localhost", 9) == 0)) {
        return nullptr;
      }
      rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/')) return nullptr;
  }
  std::string path;
  // UTF-8 is checked after unescaping, since escapes can produce arbitrary bytes.
  if (!unescape(rest, path) || path.empty() || !isUTF8(path)) return nullptr;
  // Must be read before makeFileURL strips the slash.
  const bool isDirectory = path.back() == '/';
  const __CFURL* base = cf::url(baseURL);
  if (!hasScheme && base != nullptr && !path.starts_with('/')) {
    // A base that is not a directory lends its parent: "c" against the file "/a/b" gives "/a/c".
    const std::string folder = base->isDirectory ? base->path : parent(base->path);
    path = (folder == "/" ? "" : folder) + "/" + path;
  }
  return cf::makeFileURL(std::move(path), isDirectory);
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url,
                                               CFStringRef pathComponent, Boolean isDirectory) {
  const __CFURL* u = cf::url(url);
  std::string component;
  if (u == nullptr || !pathText(pathComponent, component) || component.empty()) return nullptr;
  // The root adds nothing before the slash, which avoids "//name".
  return cf::makeFileURL((u->path == "/" ? "" : u->path) + "/" + component, isDirectory);
}

CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef, CFURLRef url) {
  const __CFURL* u = cf::url(url);
  return u ? cf::makeFileURL(parent(u->path), true) : nullptr;
}

CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef, CFURLRef url,
                                               CFStringRef extension) {
  const __CFURL* u = cf::url(url);
  std::string ext;
  if (u == nullptr || u->path == "/" || !pathText(extension, ext) || ext.empty() ||
      ext.find('/') != std::string::npos) {
    return nullptr;
  }
  return cf::makeFileURL(u->path + "." + ext, u->isDirectory);
}

CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef, CFURLRef url) {
  const __CFURL* u = cf::url(url);
  if (u == nullptr) return nullptr;
  // Without an extension the dot is npos, and substr then returns the whole path.
  return cf::makeFileURL(u->path.substr(0, extensionDot(u->path)), u->isDirectory);
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle) {
  const __CFURL* u = cf::url(anURL);
  if (u == nullptr || pathStyle != kCFURLPOSIXPathStyle) return nullptr;
  return cf::makeString(u->path);
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer, CFIndex maxBufLen) {
  const __CFURL* u = cf::url(url);
  // The extra byte is for the terminator. If the path does not fit, the buffer is left untouched.
  if (u == nullptr || buffer == nullptr || maxBufLen <= 0 ||
      u->path.size() + 1 > size_t(maxBufLen)) {
    return false;
  }
  std::memcpy(buffer, u->path.c_str(), u->path.size() + 1);
  return true;
}

CFStringRef CFURLCopyLastPathComponent(CFURLRef url) {
  const __CFURL* u = cf::url(url);
  return u ? cf::makeString(lastComponent(u->path)) : nullptr;
}

CFStringRef CFURLCopyPathExtension(CFURLRef url) {
  const __CFURL* u = cf::url(url);
  if (u == nullptr) return nullptr;
  const size_t dot = extensionDot(u->path);
  // No extension gives null, not an empty string.
  return dot == std::string::npos ? nullptr : cf::makeString(u->path.substr(dot + 1));
}

Boolean CFURLHasDirectoryPath(CFURLRef anURL) {
  const __CFURL* u = cf::url(anURL);
  return u && u->isDirectory;
}

// Returns the URL's own string without retaining it; the destructor releases the URL's hold on it.
CFStringRef CFURLGetString(CFURLRef anURL) {
  const __CFURL* u = cf::url(anURL);
  return u ? u->string : nullptr;
}
