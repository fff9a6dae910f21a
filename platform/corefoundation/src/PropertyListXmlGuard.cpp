// The XML half of the property-list screen (PropertyListGuard.h): the shape
// of the elements, and the text of the scalars libplist would read leniently.

#include <cstring>
#include <string_view>
#include <vector>

#include "PropertyListGuard.h"
#include "XmlScalarText.h"

namespace cf::plist {
namespace {

bool startsWith(const uint8_t* bytes, size_t length, size_t at, std::string_view text) {
  return length - at >= text.size() && std::memcmp(bytes + at, text.data(), text.size()) == 0;
}

// The position just after the first text at or after from, or 0 when missing.
size_t after(const uint8_t* bytes, size_t length, size_t from, std::string_view text) {
  const std::string_view all(reinterpret_cast<const char*>(bytes), length);
  const size_t found = all.find(text, from);
  return found == std::string_view::npos ? 0 : found + text.size();
}

bool isSpace(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// An element that is open, and how many elements it holds so far.
struct OpenElement {
  std::string_view name;
  size_t children = 0;
};

// A dictionary holds keys and values in turn; a key anywhere else would read
// as a string, and a value in a key's place as a key.
bool mayHold(const OpenElement* parent, std::string_view child) {
  const bool isKey = child == "key";
  if (parent == nullptr || parent->name != "dict") return !isKey;
  return (parent->children % 2 == 0) == isKey;
}

bool isScalar(std::string_view name) {
  return name == "integer" || name == "real" || name == "date" || name == "data";
}

bool scalarTextFits(std::string_view name, std::string_view text) {
  if (name == "integer") return isIntegerText(text);
  if (name == "real") return isRealText(text);
  if (name == "date") return isDateText(text);
  return isDataText(text);
}

// Whether the text after a scalar's opening tag runs to its closing tag with
// nothing in between (no comment, no element) and reads as what it says.
bool scalarFits(std::string_view name, std::string_view rest) {
  const size_t close = rest.find('<');
  if (close == std::string_view::npos) return false;
  const std::string_view tag = rest.substr(close);
  if (tag.size() < name.size() + 2 || tag.substr(0, 2) != "</" ||
      tag.substr(2, name.size()) != name) {
    return false;
  }
  return scalarTextFits(name, rest.substr(0, close));
}

}  // namespace

bool xmlShapeIsSafe(const uint8_t* bytes, size_t length) {
  if (length == 0 || length > kMaxBytes || std::memchr(bytes, 0, length) != nullptr) return false;
  const char* text = reinterpret_cast<const char*>(bytes);
  std::vector<OpenElement> open;
  size_t elements = 0;
  size_t roots = 0;
  size_t i = 0;
  while (i < length) {
    if (bytes[i] != '<') {
      ++i;
      continue;
    }
    if (startsWith(bytes, length, i, "<?")) {
      i = after(bytes, length, i + 2, "?>");
    } else if (startsWith(bytes, length, i, "<!--")) {
      i = after(bytes, length, i + 4, "-->");
    } else if (startsWith(bytes, length, i, "<![CDATA[")) {
      i = after(bytes, length, i + 9, "]]>");
    } else if (startsWith(bytes, length, i, "<!DOCTYPE")) {
      const size_t end = after(bytes, length, i, ">");
      if (end == 0 || std::memchr(bytes + i, '[', end - i) != nullptr) return false;
      i = end;
    } else if (i + 1 < length && bytes[i + 1] == '!') {
      return false;
    } else {
      const size_t end = after(bytes, length, i + 1, ">");
      if (end == 0 || std::memchr(bytes + i + 1, '<', end - i - 1) != nullptr) return false;
      const bool closing = i + 1 < length && bytes[i + 1] == '/';
      size_t nameEnd = i + (closing ? 2 : 1);
      const size_t nameStart = nameEnd;
      while (nameEnd < end - 1 && !isSpace(bytes[nameEnd]) && bytes[nameEnd] != '/') ++nameEnd;
      const std::string_view name(text + nameStart, nameEnd - nameStart);
      if (name.empty()) return false;
      if (closing) {
        if (open.empty() || open.back().name != name) return false;
        if (name == "dict" && open.back().children % 2 != 0) return false;  // a key without a value
        open.pop_back();
      } else {
        if (++elements > 2 * kMaxValues || (open.empty() && ++roots > 1)) return false;
        OpenElement* parent = open.empty() ? nullptr : &open.back();
        if (!mayHold(parent, name)) return false;
        if (parent) ++parent->children;
        const bool empty = bytes[end - 2] == '/';
        if (isScalar(name) &&
            !(empty ? scalarTextFits(name, "")
                    : scalarFits(name, std::string_view(text + end, length - end)))) {
          return false;
        }
        if (!empty) {
          open.push_back({name});
          if (open.size() > kMaxDepth) return false;
        }
      }
      i = end;
    }
    if (i == 0) return false;
  }
  return open.empty();
}

}  // namespace cf::plist
