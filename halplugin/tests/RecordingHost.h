#pragma once
// A host interface that records what the plug-in tells it: property changes
// and configuration-change requests, in the order they arrive from the
// global serial queue.

#include <CoreAudio/AudioServerPlugIn.h>

#include <mutex>
#include <vector>

namespace halplugin_test {

class RecordingHost {
 public:
  struct Changed {
    AudioObjectID object;
    std::vector<AudioObjectPropertySelector> selectors;
    bool operator==(const Changed&) const = default;
  };
  struct Request {
    AudioObjectID device;
    UInt64 action;
    UInt32 kind;
    bool operator==(const Request&) const = default;
  };

  // One at a time: the interface's calls reach the one made last.
  RecordingHost();
  ~RecordingHost();
  RecordingHost(const RecordingHost&) = delete;
  RecordingHost& operator=(const RecordingHost&) = delete;
  AudioServerPlugInHostRef Ref() const { return &mInterface; }

  // Everything so far, after the global serial queue has run what it holds.
  std::vector<Changed> TakeChanges();
  std::vector<Request> TakeRequests();

 private:
  static RecordingHost& Of(AudioServerPlugInHostRef inHost);
  static OSStatus PropertiesChanged(AudioServerPlugInHostRef inHost, AudioObjectID inObjectID,
                                    UInt32 inNumberAddresses,
                                    const AudioObjectPropertyAddress* inAddresses);
  static OSStatus RequestChange(AudioServerPlugInHostRef inHost, AudioObjectID inDeviceObjectID,
                                UInt64 inChangeAction, void* inChangeInfo);

  AudioServerPlugInHostInterface mInterface;
  std::mutex mMutex;
  std::vector<Changed> mChanges;
  std::vector<Request> mRequests;
};

void PrintTo(const RecordingHost::Changed& inChanged, std::ostream* os);
void PrintTo(const RecordingHost::Request& inRequest, std::ostream* os);

}  // namespace halplugin_test
