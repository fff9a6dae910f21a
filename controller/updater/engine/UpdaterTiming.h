#pragma once
#include <cstdint>

// Every interval of the update engine, in milliseconds of the platform clock.
// The defaults are the protocol's; a test or benchmark may pass others.
struct UpdaterTiming {
  int versionGuardMs = 10000;
  int entryGuardMs = 61000;
  int portSearchTickMs = 3000;
  int portSearchTries = 5;
  int modelNameTickMs = 5000;
  int modelNameTries = 6;
  // Area header, all area headers, sector setting and data packet.
  int transferGuardMs = 5000;
  int areaStatusGuardMs = 30000;
  int checksumGuardMs = 30000;
  // A sector's erase and write times are counted in these units.
  int sectorTimeUnitMs = 100;
  int leaveDelayMs = 5000;
  // The main thread's pause after a reply, before the next step.
  int replyPauseMs = 10;
  int outPeriodMs = 20;
  int receivePeriodMs = 50;
  // An immediate send waits this often, this long each, for a queued batch.
  int sendWaitTries = 250;
  int sendWaitMs = 20;
};
