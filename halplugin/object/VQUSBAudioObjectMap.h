#pragma once
// The registry of the plug-in's objects by id. Ids come from one counter that
// starts at 32 and never hands an id out twice. The map holds one reference
// to each registered object; every lookup adds one that the caller gives back
// with ReleaseObject. An object whose count reaches 0 leaves the map at once
// and is deleted afterwards on the global serial queue, never on the
// releasing thread. Operations with a leading underscore are for callers
// that hold the map's mutex (GetMutex).

#include <CAMutex.h>
#include <CoreAudio/AudioServerPlugIn.h>

#include <cstdint>
#include <mutex>
#include <vector>

class VQUSBAudioObject;

class VQUSBAudioObjectMap {
 public:
  static AudioObjectID GetNextObjectID();
  // False for a null id or object, or an id already mapped.
  static bool MapObject(AudioObjectID inObjectID, VQUSBAudioObject* inObject);
  // Removes the id from the object's entry; the last id takes the entry's
  // own reference with it, and the object goes once no lookup holds it.
  static void UnmapObject(AudioObjectID inObjectID, VQUSBAudioObject* inObject);
  // With a reference added; null for 0 and unknown ids.
  static VQUSBAudioObject* CopyObjectByObjectID(AudioObjectID inObjectID);
  static void RetainObject(VQUSBAudioObject* inObject);
  static void ReleaseObject(VQUSBAudioObject* inObject);
  static void DestroyObject(VQUSBAudioObject* inObject);
  static CAMutex& GetMutex();

  static AudioObjectID _GetNextObjectID();
  static bool _MapObject(AudioObjectID inObjectID, VQUSBAudioObject* inObject);
  static void _UnmapObject(AudioObjectID inObjectID, VQUSBAudioObject* inObject);
  static VQUSBAudioObject* _CopyObjectByObjectID(AudioObjectID inObjectID);
  static void _RetainObject(VQUSBAudioObject* inObject);
  static void _ReleaseObject(VQUSBAudioObject* inObject);

  // Releases the lookup reference when it leaves scope, also by an exception.
  class Reference {
   public:
    explicit Reference(AudioObjectID inObjectID) : mObject(CopyObjectByObjectID(inObjectID)) {}
    ~Reference() {
      if (mObject) ReleaseObject(mObject);
    }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;
    VQUSBAudioObject* Get() const { return mObject; }

   private:
    VQUSBAudioObject* mObject;
  };

 private:
  struct ObjectInfo {
    VQUSBAudioObject* mObject;
    std::int64_t mReferenceCount;           // the map's own reference plus lookups
    std::vector<AudioObjectID> mObjectIDs;  // in the order mapped
    bool mUnmapped;                         // the last id is gone: the entry stays only for lookups
  };

  VQUSBAudioObjectMap();
  static VQUSBAudioObjectMap& Instance();
  static void StaticInitializer();
  std::vector<ObjectInfo>::iterator FindEntry(const VQUSBAudioObject* inObject);
  std::vector<ObjectInfo>::iterator FindEntryByID(AudioObjectID inObjectID);
  // Removes the entry and has its object deleted on the global serial queue.
  void RemoveEntry(std::vector<ObjectInfo>::iterator inEntry);

  static VQUSBAudioObjectMap* sInstance;
  static std::once_flag sStaticInitializer;

  CAMutex mMutex{"VQUSBAudioObjectMap Mutex"};
  AudioObjectID mNextObjectID = 32;
  std::vector<ObjectInfo> mObjects;
};
