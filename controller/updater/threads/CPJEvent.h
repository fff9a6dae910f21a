#pragma once
#include <cstdint>
#include <memory>

class CMacEventImp;

// The named event; every operation goes to its CMacEventImp and answers 0
// (or does nothing) when that could not be made.
class CPJEvent {
 public:
  CPJEvent();
  ~CPJEvent();
  CPJEvent(const CPJEvent&) = delete;
  CPJEvent& operator=(const CPJEvent&) = delete;

  bool Create(const char* name, int unused);
  bool Open(const char* name);
  void Close();
  bool Set();
  void Send();
  bool Reset();
  int WaitForSingleObject(uint32_t ms);
  bool Receive(uint32_t ms);

 private:
  std::unique_ptr<CMacEventImp> imp_;
};
