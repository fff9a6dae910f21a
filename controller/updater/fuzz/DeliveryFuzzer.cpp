// Arbitrary deliveries from the bulk port: the first byte gives the piece
// length the rest is cut into (0: one piece). The receive thread joins them
// into messages and the engine's reply handlers take them, then the engine
// handles the posted replies while no task runs.
#include <QCoreApplication>
#include <QMutexLocker>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "CommandManager.h"
#include "MidiReceiveThread.h"
#include "UpdaterTiming.h"

namespace {

CommandManager& engine() {
  static int argc = 1;
  static char name[] = "updater_delivery_fuzzer";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  static CommandManager* made = [] {
    UpdaterTiming timing;
    timing.replyPauseMs = 0;
    return new CommandManager(app, timing);
  }();
  return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 200000) return 0;
  CommandManager& target = engine();
  const size_t piece = data[0] == 0 ? size - 1 : data[0];
  {
    MidiReceiveThread thread(&target, 50);
    for (size_t at = 1; at < size; at += piece) {
      thread.enqueue(data + at, uint32_t(std::min(piece, size - at)));
    }
    while (!thread.isQueueEmpty()) std::this_thread::yield();
  }
  QCoreApplication::sendPostedEvents(&target);
  QMutexLocker locker(&target.deviceVersionMutex());
  // Each entry's texts come from its 8-byte fields.
  for (const DeviceVersionEntry* entry : target.deviceVersions()) {
    if (entry->name.size() > 8 || entry->version.size() > 8) abort();
  }
  return 0;
}
