#pragma once
// Run-time class information of kernel objects: each class declared with
// OSDeclareDefaultStructors and defined with OSDefineMetaClassAndStructors has
// one OSMetaClass that knows its name and superclass and can allocate an
// instance by name (how matching creates drivers named by a personality).

#include <libkern/OSTypes.h>

class OSObject;

class OSMetaClass {
 public:
  using Allocator = OSObject* (*)();

  OSMetaClass(const char* className, const OSMetaClass* superClass, Allocator allocator);
  ~OSMetaClass();
  OSMetaClass(const OSMetaClass&) = delete;
  OSMetaClass& operator=(const OSMetaClass&) = delete;

  const char* getClassName() const { return className_; }
  const OSMetaClass* getSuperClass() const { return superClass_; }
  // Whether this class is the named class or derives from it.
  bool isKindOf(const char* className) const;

  // A new instance (reference count 1, not initialised), or null for an
  // unknown or abstract class.
  static OSObject* allocClassWithName(const char* className);
  static const OSMetaClass* getMetaClassWithName(const char* className);

 private:
  const char* className_;
  const OSMetaClass* superClass_;
  Allocator allocator_;
};

#define OSDeclareCommonStructors(className)         \
 public:                                            \
  static const OSMetaClass gMetaClass;              \
  static const OSMetaClass* const metaClass;        \
  const OSMetaClass* getMetaClass() const override; \
                                                    \
 private:

#define OSDeclareDefaultStructors(className) OSDeclareCommonStructors(className)
#define OSDeclareAbstractStructors(className) OSDeclareCommonStructors(className)

#define OSDefineMetaClassWithAllocator(className, superclassName, allocator)                   \
  const OSMetaClass className::gMetaClass(#className, &superclassName::gMetaClass, allocator); \
  const OSMetaClass* const className::metaClass = &className::gMetaClass;                      \
  const OSMetaClass* className::getMetaClass() const {                                         \
    return &gMetaClass;                                                                        \
  }

#define OSDefineMetaClassAndStructors(className, superclassName) \
  OSDefineMetaClassWithAllocator(className, superclassName,      \
                                 []() -> OSObject* { return new className; })

#define OSDefineMetaClassAndAbstractStructors(className, superclassName) \
  OSDefineMetaClassWithAllocator(className, superclassName, nullptr)

// The object as the given class, or null when it is not one (or is null).
#define OSDynamicCast(type, object) (dynamic_cast<type*>(object))
#define OSTypeAlloc(type) (new type)
#define OSSafeReleaseNULL(object) \
  do {                            \
    if (object) {                 \
      (object)->release();        \
      (object) = nullptr;         \
    }                             \
  } while (0)
