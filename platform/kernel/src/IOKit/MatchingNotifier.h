#pragma once
// A matching notification: a type, a matching dictionary and a handler.

#include <IOKit/IOService.h>

#include <mutex>
#include <set>

namespace platform::kernel {

class MatchingNotifier : public IONotifier {
  OSDeclareDefaultStructors(MatchingNotifier)

 public:
  bool initWith(const OSSymbol* type, OSDictionary* matching,
                IOServiceMatchingNotificationHandler handler, void* target, void* ref);
  void remove() override;
  // Calls the handler when the service matches; the first-time types call
  // it at most once per service.
  void deliver(IOService* service);
  bool wants(bool publish, bool match, bool terminate) const;

 protected:
  void free() override;

 private:
  OSDictionary* matching_ = nullptr;
  IOServiceMatchingNotificationHandler handler_ = nullptr;
  void* target_ = nullptr;
  void* ref_ = nullptr;
  bool publish_ = false;
  bool match_ = false;
  bool terminate_ = false;
  bool firstOnly_ = false;
  std::mutex deliveredMutex_;
  std::set<UInt64> delivered_;  // registry entry ids, which are never reused
};

}  // namespace platform::kernel
