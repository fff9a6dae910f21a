#pragma once
// The driver personalities known to the kernel. Each personality names the
// driver class ("IOClass"), the class of service it attaches to
// ("IOProviderClass"), optional match keys, an optional "IOProbeScore" and
// any further keys the driver reads from its own properties once started.

#include <libkern/c++/OSArray.h>
#include <libkern/c++/OSDictionary.h>

class IOService;

class IOCatalogue : public OSObject {
  OSDeclareDefaultStructors(IOCatalogue)

 public:
  // Adds copies of the personalities; with doNubMatching, registered
  // services without a driver are matched again.
  bool addDrivers(OSArray* personalities, bool doNubMatching = true);
  void removeAllDrivers();
  // The personalities whose provider class this service is, best score
  // first, each with the score it gets from matchPropertyTable.
  OSArray* copyMatchingPersonalities(IOService* provider);

  // Starts the first matching driver that starts.
  void matchService(IOService* provider);
  // Called when a service ends: it is no longer matched again.
  void forgetService(IOService* service);
};

extern IOCatalogue* const gIOCatalogue;
