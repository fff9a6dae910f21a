#pragma once
#include <semaphore.h>

#include <cstdint>
#include <string>

// A named event on a POSIX named semaphore.
class CMacEventImp {
 public:
  static constexpr uint32_t kInfinite = 0xFFFFFFFF;
  static constexpr int kTimeout = 100;

  CMacEventImp() = default;
  ~CMacEventImp();
  CMacEventImp(const CMacEventImp&) = delete;
  CMacEventImp& operator=(const CMacEventImp&) = delete;

  // True when this call created the semaphore; an existing one is opened and
  // gives false.
  bool Create(const char* name, int);
  bool Open(const char* name);
  void Close();
  bool Set();
  void Send();
  bool Reset();
  // 0 when the event was set; kTimeout when it was not and ms is finite;
  // -1 on another error. An infinite wait blocks until the event is set.
  int WaitForSingleObject(uint32_t ms);
  bool Receive(uint32_t ms);

  int mode() const { return mode_; }

 private:
  enum Mode { kClosed = 0, kCreated = 1, kOpened = 2 };

  std::string name_;
  sem_t* semaphore_ = SEM_FAILED;
  int mode_ = kClosed;
};
