/*
 * Builds the table of text commands that the simulation console runs and prints their answers to
 * standard output. Most commands look up a simulated device by location and act on it directly.
 * The texts command instead posts a read to the GUI thread and waits for it, reaching the windows
 * through a context object that lives as long as the application object. A lock guards the pointer
 * to that object, since both threads use it.
 */
#include "ControllerConsole.h"

#include <sim/SimulatedMixer.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TextsThatDoNotFit.h"

namespace {

using sim::SimulatedComputer;
using sim::SimulatedMixer;
using sim::SimulationConsole;

// A command on the mixer at the location.
SimulationConsole::Command onMixer(
    std::function<void(SimulatedMixer& mixer, std::istream& arguments)> command) {
  // The wrapped command prints its own refusals, so true means only that a mixer was found; false
  // means there is none at the location.
  return [command](SimulatedComputer& computer, uint32_t location, std::istream& arguments) {
    const auto mixer = SimulationConsole::sideAt<SimulatedMixer>(computer, location);
    if (mixer == nullptr) return false;
    command(*mixer, arguments);
    return true;
  };
}

// "test", or a level in dB from -100 to 10 as tenths; none for anything else.
std::optional<sim::MeterSignal> meterSignal(const std::string& word) {
  if (word == "test") return sim::MeterSignal{.moving = true};
  size_t used = 0;
  double db = 0;
  try {
    db = std::stod(word, &used);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // The whole word must be used up, so "-6dB" is refused after two characters. Writing the range
  // as a negated test also refuses NaN, which fails both comparisons. A level of -12.34 becomes
  // -123 tenths.
  if (used != word.size() || !(db >= -100 && db <= 10)) return std::nullopt;
  return sim::MeterSignal{.db = int16_t(std::lround(db * 10))};
}

// The GUI thread's object that the console posts its reads of the windows
// to, while the application object lives.
std::mutex windowsLock;
QObject* windowsContext = nullptr;  // guarded by windowsLock

// Makes itself known on creation and unknown on destruction. The destructor body runs before
// QObject's own, so once the lock is released no further read can be posted to a half-destroyed
// object.
class WindowsContext : public QObject {
 public:
  explicit WindowsContext(QObject* parent) : QObject(parent) {
    const std::lock_guard held(windowsLock);
    windowsContext = this;
  }
  // Reads posted to it before this are dropped by QObject's destructor.
  ~WindowsContext() override {
    const std::lock_guard held(windowsLock);
    windowsContext = nullptr;
  }
};

// On the GUI thread: the texts that do not fit, window by window.
std::vector<std::string> textsOfWindows() {
  std::vector<std::string> lines;
  bool anyWindow = false;
  for (QWindow* shown : QGuiApplication::topLevelWindows()) {
    auto* window = qobject_cast<QQuickWindow*>(shown);
    // Hidden windows and those that are not Qt Quick do not count. A visible window whose texts
    // all fit adds no line, which differs from "no window".
    if (window == nullptr || !window->isVisible()) continue;
    anyWindow = true;
    for (const QString& text : textsThatDoNotFit(window->contentItem()))
      lines.push_back((window->title() + ": " + text).toStdString());
  }
  if (!anyWindow) lines.emplace_back("no window");
  return lines;
}

// From the console's thread, within a bounded wait.
std::vector<std::string> askWindowsForTexts() {
  // Shared with the posted read, which may still run after the wait below has given up and this
  // function has returned; it then still has a promise to fill.
  auto answer = std::make_shared<std::promise<std::vector<std::string>>>();
  std::future<std::vector<std::string>> answered = answer->get_future();
  {
    // Held over both the null test and the post, so the context cannot go in between. It is
    // released before the wait, because the GUI thread needs the same lock to destroy the context.
    const std::lock_guard held(windowsLock);
    if (windowsContext == nullptr) return {"no window"};
    QMetaObject::invokeMethod(
        windowsContext, [answer] { answer->set_value(textsOfWindows()); }, Qt::QueuedConnection);
  }
  if (answered.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
    return {"no answer"};
  try {
    return answered.get();
  } catch (const std::future_error&) {
    // The application went before the read ran.
    return {"no window"};
  }
}

}  // namespace

void letControllerConsoleSeeWindows(QCoreApplication* application) {
  // The application owns the object as its parent and deletes it, so no pointer is kept here.
  new WindowsContext(application);
}

std::shared_ptr<SimulationConsole> startControllerConsole(SimulatedComputer* computer,
                                                          const sim::Machine& machine) {
  std::map<std::string, SimulationConsole::Command> commands;
  commands["knob"] = onMixer([](SimulatedMixer& mixer, std::istream& in) {
    int id = -1;
    int channel = -1;
    int32_t value = 0;
    in >> id >> channel >> value;
    // The range is tested before the casts to 16 bits, where 65536 would otherwise turn into
    // parameter 0. A number that could not be read stops the test before the knob is turned.
    const bool turned = in && id >= 0 && id <= 0xFFFF && channel >= 0 && channel <= 0xFFFF &&
                        mixer.turnKnob(uint16_t(id), uint16_t(channel), value);
    std::printf(turned ? "ok\n" : "no parameter\n");
  });
  commands["parameter"] = onMixer([](SimulatedMixer& mixer, std::istream& in) {
    int id = -1;
    int channel = -1;
    in >> id >> channel;
    // Stays empty for unreadable or out-of-range numbers as well as for a parameter the mixer does
    // not have, so all of them print the same answer.
    std::optional<int32_t> value;
    if (in && id >= 0 && id <= 0xFFFF && channel >= 0 && channel <= 0xFFFF)
      value = mixer.parameter(uint16_t(id), uint16_t(channel));
    if (value)
      std::printf("%d\n", int(*value));
    else
      std::printf("no parameter\n");
  });
  commands["meter"] = onMixer([](SimulatedMixer& mixer, std::istream& in) {
    std::string source;
    std::string level;
    in >> source >> level;
    // The level is checked first: when both words are wrong, the answer is about the level.
    const std::optional<sim::MeterSignal> signal = meterSignal(level);
    if (!signal)
      std::printf("no meter level\n");
    else
      std::printf(mixer.setMeterSource(source, *signal) ? "ok\n" : "no meter source\n");
  });
  commands["unplug"] = [](SimulatedComputer& computer, uint32_t location, std::istream&) {
    if (!computer.unplug(location)) return false;
    std::printf("ok\n");
    return true;
  };
  // The device list is copied into the command, which therefore does not depend on the machine
  // object after this function returns.
  commands["plug"] = [devices = machine.devices](SimulatedComputer& computer, uint32_t location,
                                                 std::istream&) {
    for (const sim::MachineDevice& device : devices) {
      if (device.locationID != location) continue;
      std::string error;
      std::printf("%s\n", computer.plug(device, error) ? "ok" : error.c_str());
      return true;
    }
    return false;
  };
  // The number of lines varies, so "end" tells the reader where the answer stops. The location is
  // ignored.
  commands["texts"] = [](SimulatedComputer&, uint32_t, std::istream&) {
    for (const std::string& line : askWindowsForTexts()) std::printf("%s\n", line.c_str());
    std::printf("end\n");
    return true;
  };
  return SimulationConsole::startIfAsked(computer, std::move(commands));
}

// The callback refers to machine, which must live until it has run. A device with no mixer at its
// location, such as one left unplugged, is skipped.
void stopControllerConsole(SimulationConsole& console, const sim::Machine& machine) {
  console.stop([&machine](SimulatedComputer& computer) {
    for (const sim::MachineDevice& device : machine.devices) {
      if (const auto mixer = SimulationConsole::sideAt<SimulatedMixer>(computer, device.locationID))
        for (uint32_t category : mixer->stores())
          std::printf("0x%08x store %u\n", device.locationID, category);
    }
    std::printf("end\n");
  });
}
