// device_receive_seeds <folder>: what a simulated QK20 sends the computer
// when it is asked what the device layer asks (all data, scene, parameters,
// version, model id, port status, HDMI information, the function commands,
// meters) and when a knob is turned, one file per exchange behind a delivery
// length, and all of them in one stream: the receive fuzzer's seeds.

#include <ModelInterfaces.h>
#include <PlatformClock/PlatformClock.h>
#include <sim/SimulatedMixer.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "StaticModel.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The mixer's callback appends through add while main waits in settle. The mutex guards the
// buffer, so the two may run on different threads.
class Capture {
 public:
  void add(std::span<const uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  // What arrived until nothing more came for a while.
  Bytes settle() {
    // No buffer has this size, so the first pass cannot return. An exchange without an answer
    // still takes two waits: the first records 0, the second finds 0 again and returns empty.
    size_t seen = SIZE_MAX;
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // Taken after the sleep and released at the end of each pass, so add can append during the
      // wait.
      std::lock_guard lock(mutex_);
      // Taking the bytes out leaves the buffer empty, so the next exchange starts from nothing.
      if (bytes_.size() == seen) return std::exchange(bytes_, {});
      seen = bytes_.size();
    }
  }

 private:
  std::mutex mutex_;
  Bytes bytes_;
};

// The step goes in front as one raw byte: step 7 with 3 bytes of data makes a 4-byte file. A
// folder or file that cannot be opened shows as false.
bool write(const std::filesystem::path& file, uint8_t step, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.put(char(step));
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: device_receive_seeds <folder>\n");
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  std::filesystem::create_directories(folder);
  IMemAPI* memApi = newStaticModel();
  IModelProtocol* protocol = nullptr;
  if (memApi == nullptr || !createModelProtocol(protocol, memApi)) {
    std::fprintf(stderr, "device_receive_seeds: no model plug-in\n");
    return 1;
  }
  Capture capture;
  std::unique_ptr<sim::SimulatedMixer> mixer = sim::makeSimulatedMixer("QK20");
  mixer->connect([&capture](std::span<const uint8_t> bytes) { capture.add(bytes); });
  // Plays the computer's side: the protocol builds the request in a malloc'd buffer, the mixer
  // takes it as host input, and the buffer is freed here. A request the protocol does not build is
  // skipped without a message.
  const auto ask = [&](uint16_t command, const PRM_INFO* record) {
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (protocol->write(bytes, length, command, record, 0)) {
      mixer->fromHost({bytes, length});
      std::free(bytes);
    }
  };
  const PRM_INFO gateLevel{3, 0, 0, 0, 0};
  const PRM_INFO slotOne{0, 0, 0, 1, 0};
  // One mixer serves every row in this order, so state changed by one exchange is still there for
  // the next.
  const struct {
    const char* name;
    std::function<void()> exchange;
  } exchanges[] = {
      {"all-data", [&] { ask(CMD_REQUEST_ALL_DATA, nullptr); }},
      {"scene", [&] { ask(CMD_REQUEST_SCENE_DATA, nullptr); }},
      {"parameter", [&] { ask(CMD_GET_PRM, &gateLevel); }},
      {"version", [&] { ask(CMD_GET_VERSION, nullptr); }},
      {"model-id", [&] { ask(CMD_MODEL_ID_REQUEST, nullptr); }},
      {"port-status", [&] { ask(CMD_GET_PORT_STATUS, nullptr); }},
      {"hdmi-info", [&] { ask(CMD_GET_HDMI_INFO, nullptr); }},
      {"save-config", [&] { ask(CMD_SAVE_CONFIG, &slotOne); }},
      {"discard-config", [&] { ask(CMD_DISCARD_CONFIG, &slotOne); }},
      {"check-dirty", [&] { ask(CMD_CHECK_DIRTY, &slotOne); }},
      {"meters",
       [&] {
         ask(CMD_METER_START, nullptr);
         ask(CMD_ACTIVE_SENSE, nullptr);
       }},
      {"knob", [&] { mixer->turnKnob(233, 0, 40); }},
      {"factory-reset", [&] { ask(CMD_FACTORY_RESET, nullptr); }},
  };
  Bytes all;
  for (const auto& exchange : exchanges) {
    exchange.exchange();
    // Must finish before the next exchange starts, or late bytes would end up in the wrong file.
    const Bytes sent = capture.settle();
    all.insert(all.end(), sent.begin(), sent.end());
    // The same bytes are written under both steps, for example scene-0 and scene-7.
    for (const uint8_t step : {0, 7}) {
      if (!write(folder / (std::string(exchange.name) + "-" + std::to_string(step)), step, sent)) {
        return 1;
      }
    }
  }
  // The joined stream keeps the order of the table; each step has to fit the single byte that
  // write puts first.
  for (const uint8_t step : {0, 1, 200}) {
    if (!write(folder / ("all-" + std::to_string(step)), step, all)) return 1;
  }
  // The mixer's callback refers to capture and the protocol was made on memApi, so each user goes
  // before what it uses.
  mixer.reset();
  deleteModelProtocol(protocol);
  memApi->Release();
  return 0;
}
