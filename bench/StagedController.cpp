#include "StagedController.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QImage>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace staged {

namespace fs = std::filesystem;

namespace {

// The root window filled with the colour, cleared so that it shows.
bool paintRoot(uint32_t colour) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool connected = xcb_connection_has_error(connection) == 0;
  if (connected) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_change_window_attributes(connection, root, XCB_CW_BACK_PIXEL, &colour);
    xcb_clear_area(connection, 0, root, 0, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  }
  xcb_disconnect(connection);
  return connected;
}

bool named(const std::string& entry, const char* name) {
  const size_t length = std::strlen(name);
  return entry.compare(0, length, name) == 0 && entry.size() > length && entry[length] == '=';
}

// This process's environment with the controller's settings over it.
std::vector<std::string> controllerEnvironment(const FreshRoot& computer) {
  const std::vector<std::pair<const char*, std::string>> set = {
      {"VELMOR_SIM_ROOT", computer.root().string()},
      {"VELMOR_MACHINE_FILE", QK20_MACHINE_FILE},
      {"HOME", computer.home().string()},
      // As the tour runs it: Mesa's software GL loaded first (its globals
      // stay reachable for the leak checker), on the render loop Qt picks
      // (its basic loop never shows the translucent meter window's frames).
      {"LD_PRELOAD", MESA_SOFTWARE_GL_DRIVER},
      {"LIBGL_ALWAYS_SOFTWARE", "1"},
      {"QT_QPA_PLATFORM", "xcb"}};
  const char* const unset[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                               "QSG_RENDER_LOOP"};
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    bool replaced = false;
    for (const auto& [name, value] : set) replaced |= named(text, name);
    for (const char* name : unset) replaced |= named(text, name);
    if (named(text, "ASAN_OPTIONS")) text += ":verify_asan_link_order=0";
    if (!replaced) entries.push_back(std::move(text));
  }
  for (const auto& [name, value] : set) entries.push_back(std::string(name) + "=" + value);
  return entries;
}

}  // namespace

FreshRoot::FreshRoot() {
  char name[] = "/tmp/controller-start-XXXXXX";
  folder_ = ::mkdtemp(name);
  for (const char* installed : {"Applications", "System", "Library/Application Support",
                                "Library/Audio", "Library/Extensions"}) {
    fs::create_directories((root() / installed).parent_path());
    fs::copy(fs::path(VELMOR_STAGE_DIR) / installed, root() / installed,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  fs::create_directories(home());
}

FreshRoot::~FreshRoot() {
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

pid_t launch(const char* executable, const FreshRoot& computer) {
  // Made before the fork: in a process with threads the child may only
  // call what is safe between fork and exec.
  std::vector<std::string> entries = controllerEnvironment(computer);
  std::vector<char*> environment;
  for (std::string& entry : entries) environment.push_back(entry.data());
  environment.push_back(nullptr);
  std::string program = executable;
  char* const arguments[] = {program.data(), nullptr};
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::execve(executable, arguments, environment.data());
  ::_exit(127);
}

void stop(pid_t child) {
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

bool rootPainted(benchmark::State& state, XServerProbe& x) {
  if (x.isConnected() && paintRoot(kRootColour)) return true;
  state.SkipWithError("no X server: run under scripts/with-xvfb");
  return false;
}

bool painted(XServerProbe& x, uint32_t window) {
  const QImage pixels = x.windowPixels(window);
  if (pixels.isNull()) return false;
  const int right = pixels.width() - 1;
  const int bottom = pixels.height() - 1;
  for (QPoint at : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom),
                    QPoint(right / 2, bottom / 2)}) {
    if ((pixels.pixel(at) & 0xffffff) == kRootColour) return false;
  }
  return true;
}

uint32_t homePageShown(XServerProbe& x) {
  const Clock::time_point start = Clock::now();
  uint32_t window = 0;
  while ((window == 0 || !painted(x, window)) && Clock::now() < start + kPatience) {
    window = x.findWindow(kTitle);
    std::this_thread::sleep_for(kPoll);
  }
  std::this_thread::sleep_for(std::chrono::seconds(8));
  // The first start shows the home page's guide; a click away from the
  // controls closes it.
  x.click(x.windowOrigin(window) + QPoint(600, 530));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  return window;
}

void waitUntilGone(XServerProbe& x) {
  while (x.findWindow(kTitle) != 0) std::this_thread::sleep_for(kPoll);
}

}  // namespace staged
