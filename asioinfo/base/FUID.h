#pragma once
// A 16-byte identifier of an interface or class, compared as bytes; all
// zero is invalid. Words are stored most significant byte first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Quenhardt {

class FUID {
 public:
  using Bytes = std::array<uint8_t, 16>;

  enum DeclarationKind : int {
    kInlineDeclaration = 0,
    kDeclareDeclaration = 1,
    kFuidDeclaration = 2,
    kClassDeclaration = 3,
  };

  static constexpr size_t kStringSize = 33;          // 32 digits and a 0
  static constexpr size_t kRegistryStringSize = 39;  // "{8-4-4-4-12}" and a 0

  constexpr FUID() = default;
  constexpr explicit FUID(const Bytes& bytes) : bytes_(bytes) {}
  constexpr FUID(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4)
      : bytes_{byte(l1, 24), byte(l1, 16), byte(l1, 8),  byte(l1, 0),  byte(l2, 24), byte(l2, 16),
               byte(l2, 8),  byte(l2, 0),  byte(l3, 24), byte(l3, 16), byte(l3, 8),  byte(l3, 0),
               byte(l4, 24), byte(l4, 16), byte(l4, 8),  byte(l4, 0)} {}
  constexpr FUID(const FUID&) = default;
  constexpr FUID& operator=(const FUID&) = default;
  // Written out: a defaulted constexpr virtual destructor trips g++.
  constexpr virtual ~FUID() {}

  // A new system identifier; false, leaving this one unchanged, when none
  // could be made.
  bool generate();
  bool isValid() const;
  bool operator==(const FUID& other) const { return bytes_ == other.bytes_; }
  // Against 16 bytes handed in through an interface; a null pointer is never equal.
  bool matches(const uint8_t* bytes) const;
  const uint8_t* data() const { return bytes_.data(); }
  const Bytes& bytes() const { return bytes_; }

  void toWords(uint32_t& l1, uint32_t& l2, uint32_t& l3, uint32_t& l4) const;
  void fromWords(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4);

  // 32 upper-case hex digits; false, writing nothing, when size cannot hold
  // them and the 0.
  bool toString(char* out, size_t size) const;
  // Exactly 32 hex digits; anything else leaves the identifier unchanged.
  bool fromString(std::string_view text);
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; false when size is too small.
  bool toRegistryString(char* out, size_t size) const;
  // Exactly 38 characters: hex digits with the braces and hyphens in place.
  bool fromRegistryString(std::string_view text);
  // The declaration text of one kind, cut to size; with no buffer it is
  // printed to the standard output, followed by a new line.
  void print(int kind, char* out = nullptr, size_t size = 0) const;

 private:
  static constexpr uint8_t byte(uint32_t word, int shift) { return uint8_t(word >> shift); }

  Bytes bytes_{};
};

}  // namespace Quenhardt
