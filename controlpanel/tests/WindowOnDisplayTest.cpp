// The control panel as a user runs it: the staged executable, started as
// scripts/run --control-panel starts it, on the X server of scripts/with-xvfb
// with the machine file's TK9X, TK5Y and DJ7. The test sees the window only
// through the server, works it through the server's XTest input, and hears
// from the simulated interfaces through the simulation console
// (PanelConsole.h). The application is another process on real time, so
// the test polls the server, within a bounded real time.

#include <PlatformQtTesting/ImageColours.h>
#include <PlatformQtTesting/XServerProbe.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using platform::qt::testing::distinctColours;
using platform::qt::testing::XServerProbe;

namespace {

constexpr const char* kTitle = "Velmor USB Control Panel";
constexpr const char* kDJ7 = "0x14300000";
constexpr auto kPatience = std::chrono::seconds(20);

// Asks again every 50 ms until pred() holds or the patience is out.
template <class Predicate>
bool eventually(Predicate pred) {
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

class RunningPanel {
 public:
  RunningPanel() {
    int in[2];
    int out[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::setenv("VELMOR_SIM_ROOT", VELMOR_STAGE_DIR, 1);
      ::setenv("VELMOR_MACHINE_FILE", MACHINE_FILE, 1);
      ::setenv("VELMOR_SIM_CONSOLE", "1", 1);
      ::execl(PANEL_EXECUTABLE, PANEL_EXECUTABLE, nullptr);
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    toPanel_ = in[1];
    fromPanel_ = ::fdopen(out[0], "r");
  }
  ~RunningPanel() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(toPanel_);
    if (fromPanel_ != nullptr) std::fclose(fromPanel_);
  }

  // The answer's lines up to one of the last lines of an answer.
  std::vector<std::string> ask(const std::string& command) {
    const std::string line = command + "\n";
    EXPECT_EQ(::write(toPanel_, line.data(), line.size()), ssize_t(line.size()));
    return readAnswer();
  }
  std::vector<std::string> readAnswer() {
    std::vector<std::string> lines;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, fromPanel_) != nullptr) {
      std::string text(buffer);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      if (text == "end" || text == "ok" || text == "no device" || text == "unknown command") break;
      lines.push_back(text);
    }
    return lines;
  }
  // Its exit status once it has ended within the patience; -1 otherwise.
  int exitStatus() {
    int status = 0;
    if (!eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; })) return -1;
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int toPanel_ = -1;
  FILE* fromPanel_ = nullptr;
};

class PanelOnDisplay : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.isConnected());
    ASSERT_TRUE(eventually([&] { return (window = x.findWindow(kTitle)) != 0; }));
    // Painted: the tab bar with its labels and the controls of the first tab.
    const bool painted = eventually([&] {
      const QImage shot = x.windowPixels(window);
      return shot.size() == QSize(480, 380) && distinctColours(shot, kTabBar) > 8 &&
             distinctColours(shot, kFirstTabControls) > 8;
    });
    if (!painted) save("control-panel-unpainted");
    ASSERT_TRUE(painted);
    // The replies to the start-up's requests are in once the picture holds.
    QImage before;
    ASSERT_TRUE(eventually([&] {
      const QImage now = x.windowPixels(window);
      const bool same = now == before;
      before = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return same;
    }));
  }
  void save(const char* name) {
    x.windowPixels(window).save(QString(SCREENSHOT_DIR) + "/" + name + ".png");
  }
  QPoint onScreen(QPoint inWindow) { return x.windowOrigin(window) + inWindow; }

  // Where the nib puts things, in window coordinates (top left).
  static constexpr QRect kTabBar{12, 10, 200, 24};
  static constexpr QRect kFirstTabControls{180, 60, 240, 60};
  static constexpr QRect kSharedPanes{10, 216, 460, 64};
  static constexpr QPoint kOK{425, 354};
  // The DJ7's "USB 3.0 (SuperSpeed)" choice on the first tab.
  static constexpr QPoint kSuperSpeed{240, 72};

  RunningPanel panel;
  XServerProbe x;
  uint32_t window = 0;
};

TEST_F(PanelOnDisplay, AChoiceAndOKSendTheChangedSettingAndTheDeviceSideShowsInTheWindow) {
  save("control-panel-on-display");
  EXPECT_EQ(distinctColours(x.windowPixels(window), kSharedPanes), 1u) << "no shared pane yet";

  // The device's input format turns non-mixable: the mixable switch appears.
  EXPECT_TRUE(panel.ask(std::string("mixable ") + kDJ7 + " 0").empty());
  ASSERT_TRUE(
      eventually([&] { return distinctColours(x.windowPixels(window), kSharedPanes) > 4; }));
  save("control-panel-non-mixable");

  x.click(onScreen(kSuperSpeed));
  x.click(onScreen(kOK));
  const std::vector<std::string> received = panel.readAnswer();
  EXPECT_EQ(panel.exitStatus(), 0);

  // Besides the start-up's gets (0x53), OK sent each view's setting as a
  // digit: the DJ7's USB mode the new choice, every other what the device
  // had (the simulated interfaces start at 0).
  std::vector<std::string> sets;
  for (const std::string& line : received)
    if (line.substr(line.size() - 2) != "53") sets.push_back(line);
  EXPECT_EQ(sets,
            (std::vector<std::string>{"0x14100000 CS 30", "0x14100000 SR 30", "0x14200000 AL 30",
                                      "0x14200000 LM 30", "0x14300000 UT 31"}));
}

TEST_F(PanelOnDisplay, ClosingTheWindowThroughTheWindowSystemTerminatesTheApplication) {
  x.requestClose(window);
  const std::vector<std::string> received = panel.readAnswer();
  EXPECT_EQ(panel.exitStatus(), 0);
  for (const std::string& line : received)
    EXPECT_EQ(line.substr(line.size() - 2), "53") << "closing applies nothing: " << line;
}

}  // namespace
