#pragma once
// Mutexes, recursive mutexes and sleeping on an event under a mutex; every
// timed sleep runs on the platform clock.

#include <IOKit/IOTypes.h>

typedef struct _IOLock IOLock;
typedef struct _IORecursiveLock IORecursiveLock;

IOLock* IOLockAlloc();
void IOLockFree(IOLock* lock);
void IOLockLock(IOLock* lock);
void IOLockUnlock(IOLock* lock);
bool IOLockTryLock(IOLock* lock);
// With the lock held: releases it, waits for IOLockWakeup of event (or the
// deadline, in absolute time), retakes it. Answers THREAD_AWAKENED or
// THREAD_TIMED_OUT.
int IOLockSleep(IOLock* lock, void* event, UInt32 interruptType);
int IOLockSleepDeadline(IOLock* lock, void* event, AbsoluteTime deadline, UInt32 interruptType);
void IOLockWakeup(IOLock* lock, void* event, bool oneThread);

IORecursiveLock* IORecursiveLockAlloc();
void IORecursiveLockFree(IORecursiveLock* lock);
void IORecursiveLockLock(IORecursiveLock* lock);
void IORecursiveLockUnlock(IORecursiveLock* lock);
bool IORecursiveLockTryLock(IORecursiveLock* lock);
bool IORecursiveLockHaveLock(const IORecursiveLock* lock);
