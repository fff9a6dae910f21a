#pragma once
// The plug-in object, id 1, class 'aplg': the owner of every device. Made
// once in the process, at the first GetInstance (VQUSBAudio_Create and
// Initialize go through it), and activated then: it takes listed
// multi-configuration USB models out of their first configuration, then
// follows the kernel's VelmorUSBAudioDevice3 services, making one device,
// or the sub-device set when the service's "RecoveryFlags" ask for it, for
// each published service and removing them when it terminates. Both kinds
// of IOKit notification arrive on its serial queue "VQUSBAudioPlugIn".
// The device list is guarded by the re-entrant mutex "VQUSBAudioPlugIn";
// the names with a leading underscore are for callers that hold it.

#include <CADispatchQueue.h>
#include <CAMutex.h>
#include <CoreFoundation/CFArray.h>
#include <IOKit/IOKitLib.h>
#include <pthread.h>

#include <atomic>
#include <vector>

#include "VQUSBAudioObject.h"

class VQUSBAudioDevice;

class VQUSBAudioPlugIn : public VQUSBAudioObject {
 public:
  // Made, mapped and activated the first time; null for the rest of the
  // process when that failed.
  static VQUSBAudioPlugIn* GetInstance();

  void Activate() override;
  void Deactivate() override;
  ~VQUSBAudioPlugIn() override;

  bool HasProperty(AudioObjectID inObjectID, pid_t inClientPID,
                   const AudioObjectPropertyAddress& inAddress) const override;
  bool IsPropertySettable(AudioObjectID inObjectID, pid_t inClientPID,
                          const AudioObjectPropertyAddress& inAddress) const override;
  UInt32 GetPropertyDataSize(AudioObjectID inObjectID, pid_t inClientPID,
                             const AudioObjectPropertyAddress& inAddress,
                             UInt32 inQualifierDataSize,
                             const void* inQualifierData) const override;
  void GetPropertyData(AudioObjectID inObjectID, pid_t inClientPID,
                       const AudioObjectPropertyAddress& inAddress, UInt32 inQualifierDataSize,
                       const void* inQualifierData, UInt32 inDataSize, UInt32& outDataSize,
                       void* outData) const override;

  // Resets and re-enumerates the USB devices of "MultiConfigModels" that
  // are in their first configuration, pass after pass, at most ten.
  void ReEnumerateDevices();

  // A device with no IOKit object, or a secondary one, carries no interest
  // notification; a failed registration throws and adds nothing.
  void AddDevice(VQUSBAudioDevice* inDevice, bool inIsSecondary);
  void _AddDevice(VQUSBAudioDevice* inDevice, bool inIsSecondary);
  void RemoveDevice(VQUSBAudioDevice* inDevice);
  void _RemoveDevice(VQUSBAudioDevice* inDevice);
  // The first listed device whose kernel device UID is the service's
  // "device UID", with a map reference for the caller; null when none.
  VQUSBAudioDevice* CopyDeviceByIOObject(io_object_t inService) const;
  VQUSBAudioDevice* _CopyDeviceByIOObject(io_object_t inService) const;

  static void IOServiceMatchingHandler(void* inReference, io_iterator_t inIterator);
  static void IOServiceInterestHandler(void* inReference, io_service_t inService,
                                       uint32_t inMessageType, void* inMessageArgument);

  // Read on the notification and global queues, cleared by the host's
  // last release on its own thread.
  static std::atomic<AudioServerPlugInHostRef> sHost;
  // Clears sHost; when it returns, no call to the old host is still queued
  // or running on either queue, so the host may go.
  static void DetachHost();

 private:
  struct DeviceEntry {
    AudioObjectID mDeviceID;
    io_object_t mInterestNotification;  // 0 when the entry has none
  };

  VQUSBAudioPlugIn();
  static void StaticInitializer();
  void _StartDeviceListNotifications();
  void _StopDeviceListNotifications();
  void _RemoveAllDevices();
  // The devices for one service, listed and activated; false when the
  // service was left out.
  bool AddDevicesForService(io_service_t inService);
  void NotifyDeviceListChanged() const;
  bool IsDeviceList(const AudioObjectPropertyAddress& inAddress) const;
  bool IsOwnProperty(const AudioObjectPropertyAddress& inAddress) const;
  std::vector<AudioObjectID> ListedDeviceIDs() const;

  static VQUSBAudioPlugIn* sInstance;
  static pthread_once_t sStaticInitializer;

  std::vector<DeviceEntry> mDeviceList;  // under mDeviceListMutex
  IONotificationPortRef mNotificationPort = nullptr;
  io_iterator_t mMatchingIterator = 0;
  CADispatchQueue mNotificationQueue{"VQUSBAudioPlugIn"};
  mutable CAMutex mDeviceListMutex{"VQUSBAudioPlugIn"};
  UInt32 mMultiConfigCount = 0;
  CFArrayRef mMultiConfigList = nullptr;  // only while re-enumeration runs
};
