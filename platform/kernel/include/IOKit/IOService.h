#pragma once
// Kernel services: life cycle (init, attach, start, stop, terminate, free),
// matching of driver personalities, exclusive open, power management.

#include <IOKit/IONotifier.h>
#include <IOKit/IORegistryEntry.h>

class IOWorkLoop;
class IOService;
class IOUserClient;

// Called on the thread that publishes, matches or terminates the service.
typedef bool (*IOServiceMatchingNotificationHandler)(void* target, void* refCon,
                                                     IOService* newService, IONotifier* notifier);
typedef IOReturn (*IOServiceInterestHandler)(void* target, void* refCon, UInt32 messageType,
                                             IOService* provider, void* messageArgument,
                                             vm_size_t argSize);

// Notification types of addMatchingNotification, and the general interest.
extern const OSSymbol* const gIOPublishNotification;
extern const OSSymbol* const gIOFirstPublishNotification;
extern const OSSymbol* const gIOMatchedNotification;
extern const OSSymbol* const gIOFirstMatchNotification;
extern const OSSymbol* const gIOTerminatedNotification;
extern const OSSymbol* const gIOGeneralInterest;

struct IOPMPowerState {
  unsigned long version;
  unsigned long capabilityFlags;
  unsigned long outputPowerCharacter;
  unsigned long inputPowerRequirement;
  unsigned long staticPower;
  unsigned long stateOrder;
  unsigned long powerToAttain;
  unsigned long timeToAttain;
  unsigned long settleUpTime;
  unsigned long timeToLower;
  unsigned long settleDownTime;
  unsigned long powerDomainBudget;
};

enum : unsigned long {
  kIOPMPowerStateVersion1 = 1,
  kIOPMPowerOn = 0x2,
  kIOPMDeviceUsable = 0x8000,
};

enum : IOReturn { kIOPMAckImplied = 0 };

enum : IOOptionBits { kIOServiceRequired = 0x1, kIOServiceSynchronous = 0x2 };

class IOService : public IORegistryEntry {
  OSDeclareDefaultStructors(IOService)

 public:
  bool init(OSDictionary* dictionary) override;
  using IORegistryEntry::init;

  virtual bool attach(IOService* provider);
  virtual void detach(IOService* provider);
  // Called by matching: this, or null to decline. score may be changed.
  virtual IOService* probe(IOService* provider, SInt32* score);
  virtual bool start(IOService* provider);
  virtual void stop(IOService* provider);
  // Termination: provider to client order.
  virtual bool willTerminate(IOService* provider, IOOptionBits options);
  // Client to provider order, before stop.
  virtual bool didTerminate(IOService* provider, IOOptionBits options, bool* defer);
  // Makes this service and every client below it inactive and ends them:
  // their interest notifications hear kIOMessageServiceIsTerminated,
  // willTerminate runs top-down, then didTerminate, stop and detach
  // bottom-up, then the terminate notifications run.
  virtual bool terminate(IOOptionBits options = 0);
  bool isInactive() const;

  // Publishes the service and starts the drivers whose personalities match;
  // the first time, the publish notifications run before matching and the
  // match notifications after it.
  virtual void registerService(IOOptionBits options = 0);
  // Compares the personality's match keys with this service's values.
  virtual bool matchPropertyTable(OSDictionary* table, SInt32* score);

  // One client at a time; the holder may open again.
  virtual bool open(IOService* forClient, IOOptionBits options = 0, void* arg = nullptr);
  virtual void close(IOService* forClient, IOOptionBits options = 0);
  // With a null client: whether anyone holds it open.
  virtual bool isOpen(const IOService* forClient = nullptr) const;

  IOService* getProvider() const;
  virtual IOWorkLoop* getWorkLoop() const;
  virtual IOReturn message(UInt32 type, IOService* provider, void* argument = nullptr);

  // A connection for a user task: an instance of the class named by the
  // "IOUserClientClass" property, initialised with the task, attached to
  // this service and started; kIOReturnUnsupported when there is none or it
  // does not start.
  virtual IOReturn newUserClient(task_t owningTask, void* securityID, UInt32 type,
                                 OSDictionary* properties, IOUserClient** handler);
  virtual IOReturn newUserClient(task_t owningTask, void* securityID, UInt32 type,
                                 IOUserClient** handler);

  // "IOProviderClass" set to the class name, in table or a new dictionary.
  static OSDictionary* serviceMatching(const char* className, OSDictionary* table = nullptr);
  // Calls handler for each service that matches: once when published
  // (gIOPublishNotification, gIOFirstPublishNotification), once its drivers
  // have been matched (gIOMatchedNotification, gIOFirstMatchNotification),
  // or when it is terminated (gIOTerminatedNotification). Services already
  // published or matched are handed to it before it returns. The notifier
  // holds the matching dictionary; remove() ends it.
  static IONotifier* addMatchingNotification(const OSSymbol* type, OSDictionary* matching,
                                             IOServiceMatchingNotificationHandler handler,
                                             void* target, void* ref = nullptr,
                                             SInt32 priority = 0);
  // Calls handler with each message sent to this service's interested
  // parties (gIOGeneralInterest), such as kIOMessageServiceIsTerminated at
  // termination. The notifier holds the service.
  IONotifier* registerInterest(const OSSymbol* typeOfInterest, IOServiceInterestHandler handler,
                               void* target, void* ref = nullptr);
  // Sends the message to the interest notifications of this service.
  virtual IOReturn messageClients(UInt32 type, void* argument = nullptr, vm_size_t argSize = 0);

  // Power management, driven by the platform's power manager.
  virtual void PMinit();
  virtual void PMstop();
  virtual void joinPMtree(IOService* driver);
  virtual IOReturn registerPowerDriver(IOService* controllingDriver, IOPMPowerState* powerStates,
                                       unsigned long numberOfStates);
  virtual IOReturn changePowerStateTo(unsigned long ordinal);
  virtual IOReturn setPowerState(unsigned long powerStateOrdinal, IOService* whatDevice);

 protected:
  virtual bool handleOpen(IOService* forClient, IOOptionBits options, void* arg);
  virtual void handleClose(IOService* forClient, IOOptionBits options);
  virtual bool handleIsOpen(const IOService* forClient) const;
  void free() override;

 private:
  friend class IOCatalogue;
  void startMatching();

  std::atomic<bool> inactive_{false};
  std::atomic<IOService*> openOwner_{nullptr};
  std::atomic<bool> registered_{false};
  std::atomic<bool> matched_{false};
};
