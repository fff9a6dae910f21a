#pragma once
// The module's 8-bit to 16-bit string table: every byte is widened (no
// character set conversion) and the result kept for the rest of the
// module's life, keyed by the string's address, not its content.

#include <map>
#include <mutex>
#include <string>

namespace Quenhardt {

class StringTable {
 public:
  static StringTable& instance();

  // The same pointer for the same address; null for null.
  const char16_t* wide(const char* text);
  // A one-character 16-bit string.
  const char16_t* wide(char c);

 private:
  std::mutex lock_;
  std::map<const char*, std::u16string> strings_;
  std::map<char, std::u16string> characters_;
};

}  // namespace Quenhardt
