/*
 * Keeps one entry per object with the ids it answers to and a reference count. The public methods
 * take the mutex and call their underscored twins, which take no lock themselves. Mapping the
 * first id creates the entry with one reference; a lookup adds another, which the caller gives
 * back with ReleaseObject. When the count reaches zero the entry goes at once and the object is
 * deleted through the global serial queue.
 */
#include "VQUSBAudioObjectMap.h"

#include <CADispatchQueue.h>

#include <algorithm>

#include "VQUSBAudioObject.h"

VQUSBAudioObjectMap* VQUSBAudioObjectMap::sInstance = nullptr;
std::once_flag VQUSBAudioObjectMap::sStaticInitializer;

VQUSBAudioObjectMap::VQUSBAudioObjectMap() {
  mObjects.reserve(256);
}

// Held by a plain pointer, so no static destructor takes the map down at process exit while other
// threads may still use it.
void VQUSBAudioObjectMap::StaticInitializer() {
  sInstance = new VQUSBAudioObjectMap();
}

VQUSBAudioObjectMap& VQUSBAudioObjectMap::Instance() {
  std::call_once(sStaticInitializer, StaticInitializer);
  return *sInstance;
}

CAMutex& VQUSBAudioObjectMap::GetMutex() {
  return Instance().mMutex;
}

AudioObjectID VQUSBAudioObjectMap::GetNextObjectID() {
  CAMutex::Locker locker(GetMutex());
  return _GetNextObjectID();
}

bool VQUSBAudioObjectMap::MapObject(AudioObjectID inObjectID, VQUSBAudioObject* inObject) {
  CAMutex::Locker locker(GetMutex());
  return _MapObject(inObjectID, inObject);
}

void VQUSBAudioObjectMap::UnmapObject(AudioObjectID inObjectID, VQUSBAudioObject* inObject) {
  CAMutex::Locker locker(GetMutex());
  _UnmapObject(inObjectID, inObject);
}

// The search and the added reference share one hold of the lock; otherwise the object could be
// unmapped and queued for deletion between the two.
VQUSBAudioObject* VQUSBAudioObjectMap::CopyObjectByObjectID(AudioObjectID inObjectID) {
  CAMutex::Locker locker(GetMutex());
  return _CopyObjectByObjectID(inObjectID);
}

void VQUSBAudioObjectMap::RetainObject(VQUSBAudioObject* inObject) {
  CAMutex::Locker locker(GetMutex());
  _RetainObject(inObject);
}

void VQUSBAudioObjectMap::ReleaseObject(VQUSBAudioObject* inObject) {
  CAMutex::Locker locker(GetMutex());
  _ReleaseObject(inObject);
}

void VQUSBAudioObjectMap::DestroyObject(VQUSBAudioObject* inObject) {
  delete inObject;
}

// The counter only moves forward, so an unmapped id is not handed out again until it wraps. Taking
// an id maps nothing.
AudioObjectID VQUSBAudioObjectMap::_GetNextObjectID() {
  return Instance().mNextObjectID++;
}

bool VQUSBAudioObjectMap::_MapObject(AudioObjectID inObjectID, VQUSBAudioObject* inObject) {
  VQUSBAudioObjectMap& map = Instance();
  if (inObjectID == kAudioObjectUnknown || !inObject) return false;
  // An id names one object at a time; mapping it again fails even for the same object, and the
  // table stays unchanged.
  if (map.FindEntryByID(inObjectID) != map.mObjects.end()) return false;
  auto entry = map.FindEntry(inObject);
  if (entry != map.mObjects.end() && !entry->mUnmapped) {
    // Further ids add no reference: an object under ids 5 and 6 still counts 1, and that one goes
    // when both are unmapped.
    entry->mObjectIDs.push_back(inObjectID);
  } else if (entry == map.mObjects.end()) {
    map.mObjects.push_back({inObject, 1, {inObjectID}, false});
  } else {
    // Its last id went and only lookups keep it: it is on its way out.
    return false;
  }
  return true;
}

void VQUSBAudioObjectMap::_UnmapObject(AudioObjectID inObjectID, VQUSBAudioObject* inObject) {
  VQUSBAudioObjectMap& map = Instance();
  auto entry = map.FindEntryByID(inObjectID);
  // Id and object must both match, so a late unmap cannot take an id from another object.
  if (entry == map.mObjects.end() || entry->mObject != inObject) return;
  std::erase(entry->mObjectIDs, inObjectID);
  if (!entry->mObjectIDs.empty()) return;
  // The entry's own reference goes with its last id; a lookup still running
  // keeps the object until it gives its reference back.
  entry->mUnmapped = true;
  if (--entry->mReferenceCount <= 0) map.RemoveEntry(entry);
}

VQUSBAudioObject* VQUSBAudioObjectMap::_CopyObjectByObjectID(AudioObjectID inObjectID) {
  VQUSBAudioObjectMap& map = Instance();
  if (inObjectID == kAudioObjectUnknown) return nullptr;
  auto entry = map.FindEntryByID(inObjectID);
  if (entry == map.mObjects.end()) return nullptr;
  ++entry->mReferenceCount;
  return entry->mObject;
}

void VQUSBAudioObjectMap::_RetainObject(VQUSBAudioObject* inObject) {
  VQUSBAudioObjectMap& map = Instance();
  auto entry = map.FindEntry(inObject);
  if (entry != map.mObjects.end()) ++entry->mReferenceCount;
}

// With one lookup outstanding, unmapping the last id takes the count from 2 to 1, and the release
// here takes it to 0 and removes the entry. A pointer not in the table is ignored without being
// dereferenced.
void VQUSBAudioObjectMap::_ReleaseObject(VQUSBAudioObject* inObject) {
  VQUSBAudioObjectMap& map = Instance();
  auto entry = map.FindEntry(inObject);
  if (entry == map.mObjects.end() || entry->mReferenceCount <= 0) return;
  if (--entry->mReferenceCount == 0) map.RemoveEntry(entry);
}

std::vector<VQUSBAudioObjectMap::ObjectInfo>::iterator VQUSBAudioObjectMap::FindEntry(
    const VQUSBAudioObject* inObject) {
  return std::find_if(mObjects.begin(), mObjects.end(),
                      [&](const ObjectInfo& info) { return info.mObject == inObject; });
}

std::vector<VQUSBAudioObjectMap::ObjectInfo>::iterator VQUSBAudioObjectMap::FindEntryByID(
    AudioObjectID inObjectID) {
  return std::find_if(mObjects.begin(), mObjects.end(), [&](const ObjectInfo& info) {
    return std::find(info.mObjectIDs.begin(), info.mObjectIDs.end(), inObjectID) !=
           info.mObjectIDs.end();
  });
}

void VQUSBAudioObjectMap::RemoveEntry(std::vector<ObjectInfo>::iterator inEntry) {
  // Copied out first because the erase invalidates the iterator; callers must not touch their
  // entry afterwards.
  VQUSBAudioObject* object = inEntry->mObject;
  mObjects.erase(inEntry);
  CADispatchQueue::GetGlobalSerialQueue().Dispatch(false, [object] { DestroyObject(object); });
}
