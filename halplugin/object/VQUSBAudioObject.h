#pragma once
// The base of every object of the plug-in: its ids, its Core Audio class,
// whether it is active, and the four properties every object answers
// ('bcls', 'clas', 'stdv', 'ownd', for any scope and element). Property
// operations are called on the host's property threads; they throw
// CAException and the driver-interface entries turn that into results.

#include <CoreAudio/AudioServerPlugIn.h>

class VQUSBAudioObject {
 public:
  VQUSBAudioObject(AudioObjectID inObjectID, AudioClassID inClassID, AudioClassID inBaseClassID,
                   AudioObjectID inOwnerObjectID);
  VQUSBAudioObject(const VQUSBAudioObject&) = delete;
  VQUSBAudioObject& operator=(const VQUSBAudioObject&) = delete;

  virtual void Activate();
  virtual void Deactivate();
  virtual ~VQUSBAudioObject() = default;

  // inObjectID is the id the host asked for: an object mapped under several
  // ids answers for each of them.
  virtual bool HasProperty(AudioObjectID inObjectID, pid_t inClientPID,
                           const AudioObjectPropertyAddress& inAddress) const;
  virtual bool IsPropertySettable(AudioObjectID inObjectID, pid_t inClientPID,
                                  const AudioObjectPropertyAddress& inAddress) const;
  virtual UInt32 GetPropertyDataSize(AudioObjectID inObjectID, pid_t inClientPID,
                                     const AudioObjectPropertyAddress& inAddress,
                                     UInt32 inQualifierDataSize, const void* inQualifierData) const;
  // Writes at most inDataSize bytes and reports them in outDataSize.
  virtual void GetPropertyData(AudioObjectID inObjectID, pid_t inClientPID,
                               const AudioObjectPropertyAddress& inAddress,
                               UInt32 inQualifierDataSize, const void* inQualifierData,
                               UInt32 inDataSize, UInt32& outDataSize, void* outData) const;
  virtual void SetPropertyData(AudioObjectID inObjectID, pid_t inClientPID,
                               const AudioObjectPropertyAddress& inAddress,
                               UInt32 inQualifierDataSize, const void* inQualifierData,
                               UInt32 inDataSize, const void* inData);

  AudioObjectID GetObjectID() const { return mObjectID; }
  AudioClassID GetClassID() const { return mClassID; }
  AudioClassID GetBaseClassID() const { return mBaseClassID; }
  AudioObjectID GetOwnerObjectID() const { return mOwnerObjectID; }
  bool IsActive() const { return mIsActive; }

 private:
  const AudioObjectID mObjectID;
  const AudioClassID mClassID;
  const AudioClassID mBaseClassID;
  const AudioObjectID mOwnerObjectID;
  bool mIsActive = false;
};
