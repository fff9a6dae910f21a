#pragma once
// The records a host exchanges with the factory, byte for byte: fixed,
// zero-terminated text fields, 16-bit characters in the Unicode forms.

#include <cstddef>
#include <cstdint>

#include "base/FUnknown.h"

namespace Quenhardt {

struct FactoryInformation {
  static constexpr int32_t kUnicodeClassInformation = 16;  // flags: Unicode forms offered

  char vendor[64];
  char url[256];
  char email[128];
  int32_t flags;
};

struct ClassInformation {
  uint8_t classId[16];
  int32_t cardinality;
  char category[32];
  char name[64];
};

struct ClassInformationExtended {
  ClassInformation basic;
  uint32_t classFlags;
  char subCategories[128];
  char vendor[64];
  char version[64];
  char sdkVersion[64];
};

struct ClassInformationUnicode {
  uint8_t classId[16];
  int32_t cardinality;
  char category[32];
  char16_t name[64];
  uint32_t classFlags;
  char subCategories[128];
  char16_t vendor[64];
  char16_t version[64];
  char16_t sdkVersion[64];
};

// Builds one instance; the result carries the creation reference.
using CreateFunction = FUnknown* (*)(void* context);

struct ClassEntry {
  ClassInformationExtended extended;
  ClassInformationUnicode unicode;
  CreateFunction create;
  void* context;
  bool unicodeOnly;
};

static_assert(sizeof(FactoryInformation) == 452);
static_assert(sizeof(ClassInformation) == 116);
static_assert(sizeof(ClassInformationExtended) == 440);
static_assert(sizeof(ClassInformationUnicode) == 696);
static_assert(sizeof(ClassEntry) == 1160);
static_assert(offsetof(ClassInformationExtended, classFlags) == 116);
static_assert(offsetof(ClassInformationUnicode, name) == 52);
static_assert(offsetof(ClassInformationUnicode, classFlags) == 180);
static_assert(offsetof(ClassInformationUnicode, vendor) == 312);
static_assert(offsetof(ClassEntry, unicode) == 440);
static_assert(offsetof(ClassEntry, create) == 1136);
static_assert(offsetof(ClassEntry, unicodeOnly) == 1152);

}  // namespace Quenhardt
