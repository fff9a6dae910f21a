/*
 * Keeps a table of class descriptions with their create functions and answers a host's questions
 * about it. Registration fills an entry in a growing array, with Unicode forms in each entry and
 * 8-bit forms where they were given. The getters copy those forms out, and createInstance finds an
 * entry by identifier and calls its function. One global pointer names the current factory, and a
 * lock covers its making, lookup and release. The lock does not cover the class table, so
 * registration must be over before other threads read it.
 */
#include "factory/CPluginFactory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/FAtomic.h"
#include "base/TextFields.h"
#include "factory/IHostContext.h"

namespace Quenhardt {

namespace {

CPluginFactory* gFactory = nullptr;  // under factoryLock()

// Recursive: acquire() makes a factory, and the last release deletes one,
// while holding it.
std::recursive_mutex& factoryLock() {
  static std::recursive_mutex lock;
  return lock;
}

// The Unicode part of an entry, from its 8-bit part.
void fillUnicode(ClassEntry& entry) {
  const ClassInformationExtended& from = entry.extended;
  ClassInformationUnicode& to = entry.unicode;
  std::memcpy(to.classId, from.basic.classId, sizeof to.classId);
  to.cardinality = from.basic.cardinality;
  // Category and subcategories stay 8-bit in the Unicode form, so they are copied, while the name,
  // vendor and versions are widened.
  copyText(to.category, from.basic.category, sizeof from.basic.category);
  widenText(to.name, from.basic.name, sizeof from.basic.name);
  to.classFlags = from.classFlags;
  copyText(to.subCategories, from.subCategories, sizeof from.subCategories);
  widenText(to.vendor, from.vendor, sizeof from.vendor);
  widenText(to.version, from.version, sizeof from.version);
  widenText(to.sdkVersion, from.sdkVersion, sizeof from.sdkVersion);
}

// A Unicode-only entry has no 8-bit forms: zeros and kFalse.
template <class Information>
Result eightBitForm(const ClassEntry& entry, const Information& form, Information* out) {
  if (entry.unicodeOnly) {
    std::memset(out, 0, sizeof *out);
    return Results::kFalse;
  }
  *out = form;
  return Results::kSuccess;
}

}  // namespace

CPluginFactory::CPluginFactory(const FactoryInformation& information) : information_(information) {
  std::lock_guard guard(factoryLock());
  // The constructor publishes the factory itself, so acquire() finds it on later calls without
  // having to store it.
  gFactory = this;
}

CPluginFactory::~CPluginFactory() {
  {
    std::lock_guard guard(factoryLock());
    // A factory constructed later may have taken over the global pointer, which must then be left
    // alone.
    if (gFactory == this) gFactory = nullptr;
  }
  std::free(entries_);
}

// Adds no reference, so the pointer holds only while someone else keeps the factory alive;
// acquire() gives a counted one.
CPluginFactory* CPluginFactory::current() {
  std::lock_guard guard(factoryLock());
  return gFactory;
}

CPluginFactory* CPluginFactory::acquire(CPluginFactory* (*make)()) {
  std::lock_guard guard(factoryLock());
  if (gFactory != nullptr) {
    gFactory->addRef();
    return gFactory;
  }
  // No reference is added here: the caller takes over the one that comes with the new factory.
  return make();
}

Result CPluginFactory::queryInterface(const uint8_t* iid, void** object) {
  if (object == nullptr) return Results::kInvalidArgument;
  if (IPluginFactory::iid.matches(iid) || IPluginFactory2::iid.matches(iid) ||
      IPluginFactory3::iid.matches(iid) || FUnknown::iid.matches(iid)) {
    addRef();
    *object = static_cast<IPluginFactory3*>(this);
    return Results::kSuccess;
  }
  *object = nullptr;
  return Results::kNoInterface;
}

uint32_t CPluginFactory::addRef() {
  return uint32_t(Atomic::increment(refCount_));
}

uint32_t CPluginFactory::release() {
  // The lock spans the decrement and the delete, so acquire() cannot add a reference to a factory
  // that is going away. The mutex is static, not a member, so the guard can still unlock it after
  // the delete.
  std::lock_guard guard(factoryLock());
  const int32_t remaining = Atomic::decrement(refCount_);
  if (remaining == 0) {
    delete this;
    return 0;
  }
  return uint32_t(remaining);
}

Result CPluginFactory::getFactoryInfo(FactoryInformation* out) {
  if (out != nullptr) *out = information_;
  return Results::kSuccess;
}

int32_t CPluginFactory::countClasses() {
  // Both tests are joined before the choice, so either one is enough to show the count. Otherwise
  // the host sees 0 classes, though the entries stay and createInstance still finds them.
  return hostMode_ == kHostModeFirst || marked_ ? classCount_ : 0;
}

Result CPluginFactory::getClassInfo(int32_t index, ClassInformation* out) {
  if (!validIndex(index) || out == nullptr) return Results::kInvalidArgument;
  return eightBitForm(entries_[index], entries_[index].extended.basic, out);
}

Result CPluginFactory::getClassInfo2(int32_t index, ClassInformationExtended* out) {
  if (!validIndex(index) || out == nullptr) return Results::kInvalidArgument;
  return eightBitForm(entries_[index], entries_[index].extended, out);
}

Result CPluginFactory::getClassInfoUnicode(int32_t index, ClassInformationUnicode* out) {
  if (!validIndex(index) || out == nullptr) return Results::kInvalidArgument;
  *out = entries_[index].unicode;
  return Results::kSuccess;
}

Result CPluginFactory::createInstance(const uint8_t* classId, const uint8_t* iid, void** object) {
  if (object == nullptr) return Results::kInvalidArgument;
  *object = nullptr;
  if (classId == nullptr) return Results::kNoInterface;
  for (int32_t i = 0; i < classCount_; ++i) {
    const ClassEntry& entry = entries_[i];
    // The Unicode identifier is filled by each way of registering, so it serves for every entry.
    // With duplicate identifiers the first registered entry wins.
    if (std::memcmp(entry.unicode.classId, classId, sizeof entry.unicode.classId) != 0) continue;
    FUnknown* instance = entry.create(entry.context);
    if (instance == nullptr) return Results::kNoInterface;
    const Result result = instance->queryInterface(iid, object);
    // A successful query added its own reference for the caller, so the one from creation is given
    // up here. After a failed query this call keeps no reference at all.
    instance->release();
    if (result != Results::kSuccess) {
      *object = nullptr;
      return Results::kNoInterface;
    }
    return Results::kSuccess;
  }
  return Results::kNoInterface;
}

// The context is the host's object, reached through its table alone: it need
// not be a C++ object of this module's types, so the vptr check stays off.
__attribute__((no_sanitize("vptr"))) Result CPluginFactory::setHostContext(FUnknown* context) {
  if (context == nullptr) return Results::kInvalidArgument;
  void* answer = nullptr;
  // A context that does not answer leaves the mode as it was, and the call still succeeds.
  if (context->queryInterface(IHostContext::iid.data(), &answer) == Results::kSuccess &&
      answer != nullptr) {
    auto* host = static_cast<IHostContext*>(answer);
    hostMode_ = host->isSecondMode() ? kHostModeSecond : kHostModeFirst;
    host->release();
  }
  return Results::kSuccess;
}

// Returns the slot after the last entry without counting it; registerClass raises the count once
// the slot is filled. The pointer holds only until the next growth, since realloc can move the
// array.
ClassEntry* CPluginFactory::newEntry() {
  if (classCount_ == entryCapacity_) {
    const int32_t capacity = entryCapacity_ + kEntryGrowth;
    // The result goes to a separate variable, because a failed realloc leaves the old block valid
    // and still owned.
    void* grown = std::realloc(entries_, size_t(capacity) * sizeof(ClassEntry));
    if (grown == nullptr) return nullptr;
    entries_ = static_cast<ClassEntry*>(grown);
    entryCapacity_ = capacity;
  }
  ClassEntry* entry = &entries_[classCount_];
  // After removeAllClasses() a slot can still hold an old entry, for example one with unicodeOnly
  // set, so it is cleared before reuse.
  std::memset(entry, 0, sizeof *entry);
  return entry;
}

bool CPluginFactory::registerClass(const ClassInformation* information, CreateFunction create,
                                   void* context) {
  if (information == nullptr) return false;
  ClassInformationExtended extended;
  // The fields beyond the basic part have no source here; as zeros they become empty texts in
  // fillUnicode.
  std::memset(&extended, 0, sizeof extended);
  extended.basic = *information;
  return registerClass(&extended, create, context);
}

bool CPluginFactory::registerClass(const ClassInformationExtended* information,
                                   CreateFunction create, void* context) {
  if (information == nullptr || create == nullptr) return false;
  ClassEntry* entry = newEntry();
  if (entry == nullptr) return false;
  entry->extended = *information;
  fillUnicode(*entry);
  entry->create = create;
  entry->context = context;
  ++classCount_;
  return true;
}

bool CPluginFactory::registerClass(const ClassInformationUnicode* information,
                                   CreateFunction create, void* context) {
  if (information == nullptr || create == nullptr) return false;
  ClassEntry* entry = newEntry();
  if (entry == nullptr) return false;
  entry->unicode = *information;
  entry->create = create;
  entry->context = context;
  // The 8-bit part stays zero from newEntry(), and this flag makes both 8-bit getters answer
  // kFalse.
  entry->unicodeOnly = true;
  ++classCount_;
  return true;
}

bool CPluginFactory::isClassRegistered(const FUID& classId) const {
  for (int32_t i = 0; i < classCount_; ++i) {
    if (classId.matches(entries_[i].unicode.classId)) return true;
  }
  return false;
}

void CPluginFactory::removeAllClasses() {
  // The buffer is kept for later registrations and freed by the destructor.
  classCount_ = 0;
}

}  // namespace Quenhardt
