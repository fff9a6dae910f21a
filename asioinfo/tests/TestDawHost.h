#pragma once
// A DAW host as far as the device information plug-in meets one: it loads
// the bundle's executable itself, enters it with its bundle, and calls the
// factory and the instances through their tables of functions. It knows the
// plug-in only through that binary interface and its own copy of the
// records and identifiers.

#include <CoreFoundation/CoreFoundation.h>

#include <array>
#include <cstdint>
#include <string>

namespace host {

using Id = std::array<uint8_t, 16>;

// Four words, each written most significant byte first.
constexpr Id makeId(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  Id id{};
  const uint32_t words[4] = {a, b, c, d};
  for (int w = 0; w < 4; ++w) {
    for (int i = 0; i < 4; ++i) id[size_t(w * 4 + i)] = uint8_t(words[w] >> (24 - 8 * i));
  }
  return id;
}

constexpr Id kFUnknown = makeId(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
constexpr Id kIPluginFactory = makeId(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
constexpr Id kIPluginFactory2 = makeId(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
constexpr Id kIPluginFactory3 = makeId(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
constexpr Id kIHostContext = makeId(0x97E507DA, 0xE5594EEA, 0xA5AC4042, 0xE458F2B4);
constexpr Id kIPluginBase = makeId(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
constexpr Id kITessivarInfo = makeId(0x899EBA64, 0xF5E74BAD, 0xB4AD20C5, 0x1806B2C9);
constexpr Id kInfoClass = makeId(0xBE93902A, 0xB16340F5, 0x924D1740, 0x47D67155);

struct FactoryInfo {
  char vendor[64];
  char url[256];
  char email[128];
  int32_t flags;
};

struct ClassInfo {
  uint8_t classId[16];
  int32_t cardinality;
  char category[32];
  char name[64];
};

struct ClassInfo2 {
  uint8_t classId[16];
  int32_t cardinality;
  char category[32];
  char name[64];
  uint32_t classFlags;
  char subCategories[128];
  char vendor[64];
  char version[64];
  char sdkVersion[64];
};

struct ClassInfoW {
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

static_assert(sizeof(FactoryInfo) == 452);
static_assert(sizeof(ClassInfo) == 116);
static_assert(sizeof(ClassInfo2) == 440);
static_assert(sizeof(ClassInfoW) == 696);

// The first slots of every table.
struct UnknownTable {
  int32_t (*queryInterface)(void* self, const uint8_t* iid, void** object);
  uint32_t (*addRef)(void* self);
  uint32_t (*release)(void* self);
};

struct FactoryTable {
  UnknownTable unknown;
  int32_t (*getFactoryInfo)(void* self, FactoryInfo* out);
  int32_t (*countClasses)(void* self);
  int32_t (*getClassInfo)(void* self, int32_t index, ClassInfo* out);
  int32_t (*createInstance)(void* self, const uint8_t* classId, const uint8_t* iid, void** object);
  int32_t (*getClassInfo2)(void* self, int32_t index, ClassInfo2* out);
  int32_t (*getClassInfoUnicode)(void* self, int32_t index, ClassInfoW* out);
  int32_t (*setHostContext)(void* self, void* context);
};

struct PluginBaseTable {
  UnknownTable unknown;
  int32_t (*initialize)(void* self, void* context);
  int32_t (*terminate)(void* self);
};

struct InfoTable {
  UnknownTable unknown;
  int32_t (*getDeviceInfo)(void* self, uint32_t deviceId, uint8_t* result);
};

// The table an interface pointer points at.
template <class Table>
const Table& table(void* object) {
  return **static_cast<const Table* const*>(object);
}

inline uint32_t release(void* object) {
  return table<UnknownTable>(object).release(object);
}
inline uint32_t addRef(void* object) {
  return table<UnknownTable>(object).addRef(object);
}
// Null when the object does not answer.
void* query(void* object, const Id& iid, int32_t* result = nullptr);

// The host's context object: answers the host-context interface, whose slot 7
// says which mode the host runs in.
class HostContext {
 public:
  explicit HostContext(bool secondMode);
  void* object() { return &table_; }
  int32_t count() const { return count_; }

 private:
  struct Table;
  static HostContext* self(void* object);

  const Table* table_;
  int32_t count_ = 1;
  bool secondMode_;
};

class TestDawHost {
 public:
  using EntryFunction = bool (*)(CFBundleRef);
  using ExitFunction = bool (*)();
  using FactoryFunction = void* (*)();

  explicit TestDawHost(const std::string& bundlePath);
  ~TestDawHost();
  TestDawHost(const TestDawHost&) = delete;
  TestDawHost& operator=(const TestDawHost&) = delete;

  // dlopen of the bundle's executable and its three entry points, then bundleEntry.
  bool load();
  // bundleExit, then dlclose.
  void unload();

  bool enter() { return entry_(bundle_); }
  bool exit() { return exit_(); }
  void* getPluginFactory() { return factory_(); }
  // Any other symbol the executable might export.
  void* symbol(const char* name) const;
  // Whether the executable is still mapped into the process.
  bool isResident() const;

  CFBundleRef bundle() const { return bundle_; }
  const std::string& error() const { return error_; }

 private:
  CFBundleRef bundle_ = nullptr;
  std::string executable_;
  void* handle_ = nullptr;
  EntryFunction entry_ = nullptr;
  ExitFunction exit_ = nullptr;
  FactoryFunction factory_ = nullptr;
  std::string error_;
};

}  // namespace host
