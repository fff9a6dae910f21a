#pragma once
// The module's class factory: describes itself and the classes registered
// with it, and creates their instances for the host. One module-wide
// pointer names the current factory; the last release deletes it and
// clears that pointer. Hosts call from any thread, so that pointer, the
// last release and acquire() share one module-wide lock: a factory is never
// handed out while its last release deletes it.

#include "factory/IPluginFactory.h"

namespace Quenhardt {

class CPluginFactory : public IPluginFactory3 {
 public:
  enum HostMode : int32_t { kHostModeUnset = 0, kHostModeFirst = 1, kHostModeSecond = 2 };

  // Count 1; becomes the module-wide factory.
  explicit CPluginFactory(const FactoryInformation& information);
  CPluginFactory(const CPluginFactory&) = delete;
  CPluginFactory& operator=(const CPluginFactory&) = delete;

  // Slots 0 to 2. A null out is an invalid argument, as in every slot
  // that writes to one.
  Result queryInterface(const uint8_t* iid, void** object) override;
  uint32_t addRef() override;
  uint32_t release() override;
  // Slots 3 to 9.
  Result getFactoryInfo(FactoryInformation* out) override;
  // The class count once the host mode is 1 or the factory is marked, else 0.
  int32_t countClasses() override;
  Result getClassInfo(int32_t index, ClassInformation* out) override;
  Result createInstance(const uint8_t* classId, const uint8_t* iid, void** object) override;
  Result getClassInfo2(int32_t index, ClassInformationExtended* out) override;
  Result getClassInfoUnicode(int32_t index, ClassInformationUnicode* out) override;
  // A null context is an invalid argument and changes nothing.
  Result setHostContext(FUnknown* context) override;
  // Slots 10 and 11.
  virtual ~CPluginFactory();

  // False for a null information or function, or when the entries cannot grow.
  bool registerClass(const ClassInformation* information, CreateFunction create, void* context);
  bool registerClass(const ClassInformationExtended* information, CreateFunction create,
                     void* context);
  bool registerClass(const ClassInformationUnicode* information, CreateFunction create,
                     void* context);
  bool isClassRegistered(const FUID& classId) const;
  void removeAllClasses();
  void mark() { marked_ = true; }
  int32_t hostMode() const { return hostMode_; }

  static CPluginFactory* current();
  // The current factory with a reference added for the caller, or, when
  // there is none, the one make() returns (its first reference handed over;
  // null when make() fails).
  static CPluginFactory* acquire(CPluginFactory* (*make)());

 private:
  static constexpr int32_t kEntryGrowth = 10;

  ClassEntry* newEntry();
  bool validIndex(int32_t index) const { return index >= 0 && index < classCount_; }

  int32_t refCount_ = 1;
  FactoryInformation information_;
  ClassEntry* entries_ = nullptr;
  int32_t classCount_ = 0;
  int32_t entryCapacity_ = 0;
  int32_t hostMode_ = kHostModeUnset;
  bool marked_ = false;
};

}  // namespace Quenhardt
