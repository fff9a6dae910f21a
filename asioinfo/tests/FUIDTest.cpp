// Identifiers: byte order, text forms and their parsing.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/FObject.h"
#include "base/FUID.h"

namespace {

using Quenhardt::FUID;

// Takes one known identifier through its forms: bytes, words, plain text, braced registry text and
// declaration text. Text that is written is parsed back and compared with this constant. Parsing
// changes its target only on success, and the two text writers refuse a buffer that is too short,
// while print cuts its text to fit.
constexpr FUID kDependent{0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E};

TEST(FUID, WordsAreStoredMostSignificantByteFirst) {
  // The first word, 0xF52B7AAE, has to appear as F5 2B 7A AE whatever the byte order of the
  // machine.
  const FUID::Bytes expected = {0xF5, 0x2B, 0x7A, 0xAE, 0xDE, 0x72, 0x41, 0x6D,
                                0x8A, 0xF1, 0x8A, 0xCE, 0x9D, 0xD7, 0xBD, 0x5E};
  EXPECT_EQ(kDependent.bytes(), expected);
  uint32_t l1, l2, l3, l4;
  kDependent.toWords(l1, l2, l3, l4);
  EXPECT_EQ(l1, 0xF52B7AAEu);
  EXPECT_EQ(l4, 0x9DD7BD5Eu);
  FUID copy;
  // An id made without words counts as invalid until real ones are set.
  EXPECT_FALSE(copy.isValid());
  copy.fromWords(l1, l2, l3, l4);
  EXPECT_TRUE(copy == kDependent);
  EXPECT_TRUE(copy.isValid());
  EXPECT_FALSE(copy.matches(nullptr));
}

TEST(FUID, GeneratedIdsAreValidAndFresh) {
  FUID first, second;
  ASSERT_TRUE(first.generate());
  ASSERT_TRUE(second.generate());
  EXPECT_TRUE(first.isValid());
  EXPECT_FALSE(first == second);
  EXPECT_TRUE(Quenhardt::FObject::iid.isValid());
}

TEST(FUID, PlainTextRoundTrips) {
  // The size has to cover the 32 digits and the terminator.
  char text[FUID::kStringSize];
  ASSERT_TRUE(kDependent.toString(text, sizeof text));
  EXPECT_STREQ(text, "F52B7AAEDE72416D8AF18ACE9DD7BD5E");
  FUID parsed;
  // Lower-case digits parse to the same id, although toString writes upper case.
  EXPECT_TRUE(parsed.fromString("f52b7aaede72416d8af18ace9dd7bd5e"));
  EXPECT_TRUE(parsed == kDependent);
}

TEST(FUID, RegistryTextRoundTrips) {
  char text[FUID::kRegistryStringSize];
  ASSERT_TRUE(kDependent.toRegistryString(text, sizeof text));
  EXPECT_STREQ(text, "{F52B7AAE-DE72-416D-8AF1-8ACE9DD7BD5E}");
  FUID parsed;
  EXPECT_TRUE(parsed.fromRegistryString(text));
  EXPECT_TRUE(parsed == kDependent);
}

TEST(FUID, TooSmallBuffersGetNothing) {
  char text[64];
  // The filler shows that a refused call writes nothing at all, not even a terminator in the first
  // byte.
  std::memset(text, 'x', sizeof text);
  EXPECT_FALSE(kDependent.toString(text, FUID::kStringSize - 1));
  EXPECT_FALSE(kDependent.toRegistryString(text, FUID::kRegistryStringSize - 1));
  EXPECT_FALSE(kDependent.toString(nullptr, 100));
  EXPECT_EQ(text[0], 'x');
}

TEST(FUID, MalformedTextIsRejectedAndChangesNothing) {
  struct Case {
    const char* what;
    std::string text;
    bool registry;
  };
  const std::string plain = "F52B7AAEDE72416D8AF18ACE9DD7BD5E";
  const std::string braced = "{F52B7AAE-DE72-416D-8AF1-8ACE9DD7BD5E}";
  // Rows that swap characters keep the length right, so that only the intended rule is broken:
  // "+F" plus the text from its third character is 32 characters again, and it is the sign that is
  // refused. The row with a zero inside passes the length 4, since without it the string would end
  // at that zero.
  const Case cases[] = {
      {"31 digits", plain.substr(1), false},
      {"33 digits", plain + "0", false},
      {"letter past F", "G" + plain.substr(1), false},
      {"sign before a digit", "+F" + plain.substr(2), false},
      {"space before a digit", " F" + plain.substr(2), false},
      {"minus", "-1" + plain.substr(2), false},
      {"0 inside", std::string("F5\0B", 4) + plain.substr(4), false},
      {"37 characters", braced.substr(0, 37), true},
      {"39 characters", braced + "}", true},
      {"no opening brace", "(" + braced.substr(1), true},
      {"no closing brace", braced.substr(0, 37) + ")", true},
      {"hyphen moved", "{F52B7AA-EDE72-416D-8AF1-8ACE9DD7BD5E}", true},
      {"non-hex group", "{F52B7AAE-DE72-41xD-8AF1-8ACE9DD7BD5E}", true},
      {"plain text as registry", plain, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from a value that is neither empty nor the parsed one tells an untouched id from
    // one that was cleared or half written.
    FUID id{1, 2, 3, 4};
    EXPECT_FALSE(c.registry ? id.fromRegistryString(c.text) : id.fromString(c.text));
    EXPECT_TRUE(id == FUID(1, 2, 3, 4));
  }
}

TEST(FUID, DeclarationTexts) {
  struct Case {
    int kind;
    const char* text;
  };
  // A kind other than the three named ones gets the class form, so 3 and 99 give the same text.
  const Case cases[] = {
      {FUID::kInlineDeclaration, "INLINE_UID (0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E)"},
      {FUID::kDeclareDeclaration, "DECLARE_UID (0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E)"},
      {FUID::kFuidDeclaration, "FUID (0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E)"},
      {3, "DECLARE_CLASS_IID (Interface, 0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E)"},
      {99, "DECLARE_CLASS_IID (Interface, 0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E)"},
  };
  for (const Case& c : cases) {
    char text[128];
    kDependent.print(c.kind, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
  // Eight bytes hold seven characters and the terminator, which leaves "FUID (0".
  char small[8];
  kDependent.print(FUID::kFuidDeclaration, small, sizeof small);
  EXPECT_STREQ(small, "FUID (0");

  // Without a buffer the text goes to standard output and gains a newline that the buffer form
  // does not have.
  testing::internal::CaptureStdout();
  kDependent.print(FUID::kFuidDeclaration);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "FUID (0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E)\n");
}

}  // namespace
