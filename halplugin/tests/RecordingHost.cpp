/*
 * Stands in for the audio server's side of the plug-in interface and keeps what the plug-in
 * reports. The constructor fills the host's function table and makes the instance current; the
 * static callbacks find it through that pointer and append to its lists under its mutex. A test
 * calls the Take functions, which let the global serial queue run first and then hand over the
 * list and leave it empty, so each call returns only what is new.
 */
#include "RecordingHost.h"

#include <ostream>
#include <utility>

#include "TestObjects.h"

namespace halplugin_test {

namespace {

RecordingHost* sCurrent = nullptr;

}  // namespace

RecordingHost::RecordingHost()
    : mInterface{PropertiesChanged, nullptr, nullptr, nullptr, RequestChange} {
  sCurrent = this;
}

RecordingHost::~RecordingHost() {
  // From here on Of has no instance to return, so no callback may still be waiting on the queue.
  sCurrent = nullptr;
}

RecordingHost& RecordingHost::Of(AudioServerPlugInHostRef) {
  return *sCurrent;
}

OSStatus RecordingHost::PropertiesChanged(AudioServerPlugInHostRef inHost, AudioObjectID inObjectID,
                                          UInt32 inNumberAddresses,
                                          const AudioObjectPropertyAddress* inAddresses) {
  RecordingHost& self = Of(inHost);
  Changed changed{inObjectID, {}};
  for (UInt32 i = 0; i < inNumberAddresses; ++i)
    changed.selectors.push_back(inAddresses[i].mSelector);
  std::lock_guard lock(self.mMutex);
  self.mChanges.push_back(changed);
  return 0;
}

OSStatus RecordingHost::RequestChange(AudioServerPlugInHostRef inHost, AudioObjectID inDevice,
                                      UInt64 inChangeAction, void* inChangeInfo) {
  RecordingHost& self = Of(inHost);
  std::lock_guard lock(self.mMutex);
  // The change info is never followed as a pointer: its low 32 bits are the kind itself.
  self.mRequests.push_back(
      {inDevice, inChangeAction, UInt32(reinterpret_cast<uintptr_t>(inChangeInfo))});
  return 0;
}

std::vector<RecordingHost::Changed> RecordingHost::TakeChanges() {
  // Must come before the lock: the queued callbacks take the same mutex, so draining while holding
  // it would deadlock.
  DrainGlobalSerialQueue();
  std::lock_guard lock(mMutex);
  return std::exchange(mChanges, {});
}

std::vector<RecordingHost::Request> RecordingHost::TakeRequests() {
  DrainGlobalSerialQueue();
  std::lock_guard lock(mMutex);
  return std::exchange(mRequests, {});
}

void PrintTo(const RecordingHost::Changed& inChanged, std::ostream* os) {
  *os << "{object " << inChanged.object << ":";
  // Prints the selector as its four characters, highest byte first: 0x41424344 becomes 'ABCD'.
  for (AudioObjectPropertySelector selector : inChanged.selectors) {
    *os << " '" << char(selector >> 24) << char(selector >> 16) << char(selector >> 8)
        << char(selector) << "'";
  }
  *os << "}";
}

void PrintTo(const RecordingHost::Request& inRequest, std::ostream* os) {
  *os << "{device " << inRequest.device << ", action " << inRequest.action << ", kind "
      << inRequest.kind << "}";
}

}  // namespace halplugin_test
