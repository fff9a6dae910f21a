/*
 * Keeps a list of driver personalities and a list of registered services, and starts a driver for
 * a service that fits. addDrivers stores personalities and can match the known services again;
 * matchService records a service, gets its ranked candidates and tries them in turn until one
 * starts. Both lists sit behind one recursive mutex, which these methods let go before a driver is
 * probed or started. The service list holds bare pointers, so forgetService has to run before a
 * service ends.
 */
#include <IOKit/IOCatalogue.h>
#include <IOKit/IOService.h>
#include <libkern/c++/OSNumber.h>

#include <algorithm>
#include <mutex>
#include <vector>

OSDefineMetaClassAndStructors(IOCatalogue, OSObject)

namespace {

struct CatalogueState {
  std::recursive_mutex mutex;
  OSArray* personalities = OSArray::withCapacity(8);
  std::vector<IOService*> registered;  // not retained; forgotten when they end
};

CatalogueState& state() {
  static CatalogueState* catalogue = new CatalogueState;  // used until exit
  return *catalogue;
}

IOCatalogue* makeCatalogue() {
  IOCatalogue* catalogue = new IOCatalogue;
  catalogue->init();
  return catalogue;
}

const char* stringValue(OSDictionary* dictionary, const char* key) {
  OSString* string = OSDynamicCast(OSString, dictionary->getObject(key));
  return string ? string->getCStringNoCopy() : nullptr;
}

}  // namespace

IOCatalogue* const gIOCatalogue = makeCatalogue();

bool IOCatalogue::addDrivers(OSArray* personalities, bool doNubMatching) {
  if (!personalities) return false;
  CatalogueState& catalogue = state();
  std::vector<IOService*> unmatched;
  {
    std::lock_guard<std::recursive_mutex> lock(catalogue.mutex);
    for (unsigned int i = 0; i < personalities->getCount(); ++i) {
      OSDictionary* personality = OSDynamicCast(OSDictionary, personalities->getObject(i));
      // Entries without both strings are skipped and the call still returns true. Matching later
      // uses both values without checking them for null.
      if (!personality || !stringValue(personality, "IOClass") ||
          !stringValue(personality, "IOProviderClass")) {
        continue;
      }
      // A copy keeps later changes to the caller's dictionary out of the catalogue. The array
      // takes its own reference, so the creating one is dropped.
      OSDictionary* copy = OSDictionary::withDictionary(personality);
      catalogue.personalities->setObject(copy);
      copy->release();
    }
    // The loop below walks a snapshot, because startMatching runs driver code that may register or
    // forget services and so change the vector.
    if (doNubMatching) unmatched = catalogue.registered;
  }
  for (IOService* service : unmatched) {
    service->retain();
    service->startMatching();
    service->release();
  }
  return true;
}

void IOCatalogue::removeAllDrivers() {
  CatalogueState& catalogue = state();
  std::lock_guard<std::recursive_mutex> lock(catalogue.mutex);
  catalogue.personalities->flushCollection();
}

// Returns a new array that the caller releases, highest score first and empty when nothing fits.
OSArray* IOCatalogue::copyMatchingPersonalities(IOService* provider) {
  struct Candidate {
    OSDictionary* personality;
    SInt32 score;
  };
  std::vector<Candidate> candidates;
  CatalogueState& catalogue = state();
  {
    std::lock_guard<std::recursive_mutex> lock(catalogue.mutex);
    for (unsigned int i = 0; i < catalogue.personalities->getCount(); ++i) {
      OSDictionary* personality =
          OSDynamicCast(OSDictionary, catalogue.personalities->getObject(i));
      if (!provider->metaCast(stringValue(personality, "IOProviderClass"))) continue;
      OSNumber* probeScore = OSDynamicCast(OSNumber, personality->getObject("IOProbeScore"));
      SInt32 score = probeScore ? static_cast<SInt32>(probeScore->unsigned32BitValue()) : 0;
      // The score goes in by pointer, so a provider can adjust it while comparing its own match
      // keys. It starts from IOProbeScore, or 0 without one.
      if (!provider->matchPropertyTable(personality, &score)) continue;
      personality->retain();
      candidates.push_back({personality, score});
    }
  }
  // The sort is stable, so equal scores keep the order in which they were added: scores 0, 500, 0
  // come out as second, first, third.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  OSArray* result = OSArray::withCapacity(static_cast<unsigned int>(candidates.size()));
  for (const Candidate& candidate : candidates) {
    result->setObject(candidate.personality);
    candidate.personality->release();
  }
  return result;
}

void IOCatalogue::matchService(IOService* provider) {
  CatalogueState& catalogue = state();
  {
    std::lock_guard<std::recursive_mutex> lock(catalogue.mutex);
    // A service can come here more than once, through startMatching or a repeated registration.
    // One entry per service is what lets forgetService erase a single match.
    if (std::find(catalogue.registered.begin(), catalogue.registered.end(), provider) ==
        catalogue.registered.end()) {
      catalogue.registered.push_back(provider);
    }
  }
  OSArray* personalities = copyMatchingPersonalities(provider);
  for (unsigned int i = 0; i < personalities->getCount() && !provider->isInactive(); ++i) {
    OSDictionary* personality = OSDynamicCast(OSDictionary, personalities->getObject(i));
    OSObject* object = OSMetaClass::allocClassWithName(stringValue(personality, "IOClass"));
    IOService* driver = OSDynamicCast(IOService, object);
    if (!driver) {
      if (object) object->release();
      continue;
    }
    // The driver's properties are its personality.
    bool started = driver->init(personality) && driver->attach(provider);
    if (started) {
      SInt32 score = 0;
      // The driver is attached first, so probe and start can already find the provider through the
      // registry; if either refuses, the link is undone. The score written by probe is not used,
      // as the ranking is settled by now.
      started = driver->probe(provider, &score) == driver && driver->start(provider);
      if (!started) driver->detach(provider);
    }
    driver->release();  // a started driver is held by its registry link
    if (started) {
      // Keeps startMatching from looking for a second driver.
      provider->matched_ = true;
      break;
    }
  }
  personalities->release();
}

void IOCatalogue::forgetService(IOService* service) {
  CatalogueState& catalogue = state();
  std::lock_guard<std::recursive_mutex> lock(catalogue.mutex);
  auto it = std::find(catalogue.registered.begin(), catalogue.registered.end(), service);
  if (it != catalogue.registered.end()) catalogue.registered.erase(it);
}
