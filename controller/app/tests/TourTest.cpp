// The QK Controller as a user runs it, model by model: the staged executable,
// started as scripts/run starts it, on the X server of scripts/with-xvfb, on a
// simulated computer whose root is a fresh copy of the stage tree, with a real
// home of its own that must stay empty. The test sees the windows through the
// server and works them through the server's XTest input; it plays the mixer,
// and asks which texts do not fit, through the application's simulation
// console (ControllerConsole.h), and plays a Stream Deck plug-in through
// streamdeck-client.
// The application is another process on real time, so the test polls,
// within a bounded real time. The pictures are left in tour_screenshots/.

#include <PlatformQtTesting/XServerProbe.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::qt::testing::XServerProbe;
using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "Velmor QK Controller";
constexpr const char* kMeterTitle = "QK Meter";
constexpr const char* kMixer = "0x14100000";
// Under the sanitizers on a loaded machine a page can take its time.
constexpr auto kPatience = std::chrono::seconds(60);

const fs::path kStage = VELMOR_STAGE_DIR;
const fs::path kExecutable =
    kStage / "Applications/Velmor QK Controller.app/Contents/MacOS/Velmor QK Controller";
const fs::path kShots = TOUR_SCREENSHOT_DIR;

// Mixer parameters (id, channel 0) the tour reads or turns.
constexpr int kGateOn = 2;
constexpr int kMicMonitorLevel = 237;
constexpr int kDirtyMic = 264;
constexpr int kMonitorSelect = 232;
constexpr int kHeadphoneVolume = 233;
constexpr int kSpeakerVolume = 234;

// Where the shell puts things, in window coordinates.
struct Page {
  const char* name;
  QPoint menuButton;
};
constexpr Page kPages[] = {
    {"home", {25, 92}},          {"mic-settings", {25, 149}},      {"mic-effects", {25, 197}},
    {"game-effects", {25, 247}}, {"headphone-monitor", {25, 296}}, {"stream-mixer", {25, 345}},
    {"settings", {25, 413}},
};
constexpr QPoint kGameFxEdit{785, 109};
constexpr QPoint kChatSpaceEdit{749, 103};
constexpr QPoint kSubEditorBack{776, 25};
constexpr QPoint kAwayFromControls{600, 530};
constexpr QPoint kMonitorEqEdit{749, 109};
constexpr QPoint kEditorCancel{710, 25};
constexpr QPoint kSettingsHardware{338, 104};
constexpr QPoint kSettingsApplication{509, 104};
constexpr QPoint kMeterTab{29, 512};
constexpr QPoint kMeterWindowButton{151, 452};
constexpr QRect kMeterTabArea{0, 440, 175, 100};
constexpr QRect kMeterTabDisc{63, 446, 85, 85};
constexpr QRect kHomeMicInputMeter{760, 364, 175, 12};
constexpr QPoint kSave{472, 373};
constexpr QPoint kFirmwareCancel{394, 373};
constexpr QPoint kFirmwareInstall{414, 453};
constexpr QPoint kFirmwareOk{474, 373};
constexpr QPoint kFirmwareStart{553, 373};
constexpr QRect kHomeLevelSlider{700, 480, 240, 35};
constexpr QRect kStoreButton{816, 8, 98, 34};
constexpr QPoint kMicEqEdit{751, 280};
constexpr QRect kTitleBar{170, 8, 240, 34};
constexpr QPoint kVoiceChangerEditQK10{726, 122};
constexpr QPoint kVoiceChangerEditQK20{748, 186};
// The voice changer editor's blocks after the first, by their tab titles.
struct Tab {
  const char* name;
  QPoint title;
};
constexpr Tab kVoiceChangerTabs[] = {
    {"fx2", {441, 136}}, {"reverb", {611, 136}}, {"tone", {781, 136}}};
constexpr QRect kVoiceChangerBlock{160, 175, 650, 320};

template <class Predicate>
bool eventually(Predicate pred, std::chrono::milliseconds patience = kPatience) {
  const auto end = Clock::now() + patience;
  while (!pred()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A text line from a pipe, within the patience.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  ~LineReader() { ::close(fd_); }
  std::optional<std::string> next() {
    const auto end = Clock::now() + kPatience;
    for (;;) {
      const size_t newline = buffer_.find('\n');
      if (newline != std::string::npos) {
        std::string line = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      pollfd ready{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&ready, 1, int(left.count())) <= 0) return std::nullopt;
      char chunk[512];
      const ssize_t got = ::read(fd_, chunk, sizeof chunk);
      if (got <= 0) return std::nullopt;
      buffer_.append(chunk, size_t(got));
    }
  }
  // The lines up to "end" (or the pipe's end).
  std::vector<std::string> untilEnd() {
    std::vector<std::string> lines;
    while (std::optional<std::string> line = next()) {
      if (*line == "end") break;
      lines.push_back(*line);
    }
    return lines;
  }

 private:
  int fd_;
  std::string buffer_;
};

struct Started {
  pid_t pid;
  int toChild;
  int fromChild;
};

// The program with its standard input and output on pipes; the environment
// changed as given (an empty value removes the variable).
Started startProgram(const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment) {
  int in[2];
  int out[2];
  EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    for (const auto& [name, value] : environment) {
      if (value.empty())
        ::unsetenv(name.c_str());
      else
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  return {pid, in[1], out[0]};
}

// Its exit status once it has ended within the patience; -1 otherwise.
int exitStatusOf(pid_t pid) {
  int status = 0;
  if (!eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RunningController {
 public:
  // The system's locale, which the first start takes the language from, is
  // the test's own unless one is given ("ja_JP.UTF-8").
  RunningController(const fs::path& root, const fs::path& home, const fs::path& runtime,
                    const std::string& machine, const std::string& locale = "") {
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // Mesa's software GL driver keeps memory reachable from its globals; loaded
    // first, it is not unloaded at exit and that memory is not reported lost.
    if (!asan.empty()) asan += ":verify_asan_link_order=0";
    // No QSG_RENDER_LOOP: the render loop Qt picks, as under scripts/run.
    // Its basic loop draws every window with one GL context, made for the
    // main window's opaque visual, and the translucent meter window's frames
    // then never reach the server.
    std::map<std::string, std::string> environment{
        {"VELMOR_SIM_ROOT", root.string()},
        {"VELMOR_MACHINE_FILE", machine},
        {"VELMOR_SIM_CONSOLE", "1"},
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / ".config").string()},
        {"XDG_DATA_HOME", (home / ".local/share").string()},
        {"XDG_CACHE_HOME", (home / ".cache").string()},
        {"XDG_RUNTIME_DIR", runtime.string()},
        {"LD_PRELOAD", MESA_SOFTWARE_GL_DRIVER},
        {"ASAN_OPTIONS", asan},
        {"QSG_RENDER_LOOP", ""},
        {"LIBGL_ALWAYS_SOFTWARE", "1"}};
    if (!locale.empty()) environment["LC_ALL"] = environment["LANG"] = locale;
    const Started started = startProgram({kExecutable.string()}, environment);
    pid_ = started.pid;
    toApp_ = started.toChild;
    fromApp_ = std::make_unique<LineReader>(started.fromChild);
  }
  ~RunningController() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(toApp_);
  }

  // A console command's one-line answer.
  std::string ask(const std::string& command) {
    send(command);
    return fromApp_->next().value_or("(no answer)");
  }
  // The texts of the windows that do not fit, as the texts command reports
  // them.
  std::vector<std::string> textsThatDoNotFit() {
    send("texts");
    return fromApp_->untilEnd();
  }
  std::optional<int> parameter(int id) {
    const std::string answer =
        ask("parameter " + std::string(kMixer) + " " + std::to_string(id) + " 0");
    if (answer.empty() || answer.find_first_not_of("-0123456789") != std::string::npos)
      return std::nullopt;
    return std::stoi(answer);
  }
  // What the console reports once the application has ended.
  std::vector<std::string> lastWords() { return fromApp_->untilEnd(); }
  int exitStatus() {
    ended_ = true;
    return exitStatusOf(pid_);
  }

 private:
  void send(const std::string& command) {
    const std::string line = command + "\n";
    EXPECT_EQ(::write(toApp_, line.data(), line.size()), ssize_t(line.size()));
  }

  pid_t pid_ = -1;
  bool ended_ = false;
  int toApp_ = -1;
  std::unique_ptr<LineReader> fromApp_;
};

// A plug-in's turn: the client's exit status and every message it received.
struct ClientRun {
  int status;
  std::vector<std::string> received;
};

ClientRun runStreamDeckClient(int port, const std::vector<std::string>& script) {
  std::vector<std::string> arguments{STREAMDECK_CLIENT, "--port",   std::to_string(port),
                                     "--device",        "--linger", "1000"};
  arguments.insert(arguments.end(), script.begin(), script.end());
  const Started started = startProgram(arguments, {});
  ::close(started.toChild);
  LineReader out(started.fromChild);
  ClientRun run{0, {}};
  while (std::optional<std::string> line = out.next()) run.received.push_back(*line);
  run.status = exitStatusOf(started.pid);
  return run;
}

bool anyContains(const std::vector<std::string>& lines, const std::vector<std::string>& parts) {
  for (const std::string& line : lines) {
    bool all = true;
    for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
    if (all) return true;
  }
  return false;
}

// Every file below a folder (relative paths) with its size and time.
using Listing = std::map<std::string, std::pair<uintmax_t, fs::file_time_type>>;
Listing listing(const fs::path& folder, const std::vector<std::string>& leftOut = {}) {
  Listing files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string relative = fs::relative(entry.path(), folder).string();
    bool left = false;
    for (const std::string& prefix : leftOut) left = left || relative.rfind(prefix, 0) == 0;
    if (left) continue;
    files[relative] = {entry.is_regular_file() ? entry.file_size() : 0,
                       entry.is_symlink() ? fs::file_time_type() : entry.last_write_time()};
  }
  return files;
}

std::vector<std::string> namesBelow(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& [name, _] : listing(folder)) names.push_back(name);
  return names;
}

// The stage tree as the tour may not change it. Other tests run on the stage
// as their root and keep their users' and the driver's preferences there.
Listing stageListing() {
  return listing(kStage, {"Users", "Library/Preferences"});
}

class Tour : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/qk-tour-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    folder_ = folder;
    root = folder_ / "root";
    home = folder_ / "home";
    runtime = folder_ / "runtime";
    fs::create_directories(home);
    fs::create_directories(root);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    // A fresh root: the installed software of the stage tree, no user yet.
    for (const auto& entry : fs::directory_iterator(kStage))
      if (entry.path().filename() != "Users")
        fs::copy(entry.path(), root / entry.path().filename(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    stageBefore = stageListing();
    ASSERT_TRUE(x.isConnected());
    machine = fs::path(MACHINES_DIR) / (model() + ".json");
    // The QK20 of sim/machines has the firmware the application carries; the
    // tour's reports an older main program, so that its firmware view offers
    // the update as the QK10s' views do.
    if (model() == "QK20") {
      QFile original(QString::fromStdString(machine.string()));
      ASSERT_TRUE(original.open(QIODevice::ReadOnly));
      QJsonObject json = QJsonDocument::fromJson(original.readAll()).object();
      QJsonArray devices = json["devices"].toArray();
      QJsonObject mixer = devices[0].toObject();
      mixer["firmwareVersion"] = QJsonArray{QJsonObject{{"name", "BOOT"}, {"version", "V1.00"}},
                                            QJsonObject{{"name", "MAIN"}, {"version", "V1.50.6"}},
                                            QJsonObject{{"name", "DICE"}, {"version", "V1.12"}}};
      devices[0] = mixer;
      json["devices"] = devices;
      machine = folder_ / "QK20-older-firmware.json";
      QFile copy(QString::fromStdString(machine.string()));
      ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
      copy.write(QJsonDocument(json).toJson());
    }
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string model() const { return GetParam(); }
  fs::path userLibrary() const { return root / "Users/user/Library"; }

  void save(uint32_t shown, const std::string& name) {
    x.windowPixels(shown).save(
        QString::fromStdString((kShots / (model() + "-" + name + ".png")).string()));
  }
  // Saved, and the application reports no text of its windows elided or
  // wrapped inside a word where it has room.
  void look(RunningController& app, const std::string& name) {
    save(window, name);
    EXPECT_EQ(app.textsThatDoNotFit(), std::vector<std::string>{}) << name;
  }
  QImage pixels() { return x.windowPixels(window); }
  void click(QPoint inWindow) { x.click(x.windowOrigin(window) + inWindow); }
  // Clicked, and the picture has changed from what it was.
  bool clickAndSee(QPoint inWindow) {
    const QImage before = pixels();
    click(inWindow);
    return eventually([&] { return pixels() != before; });
  }
  // Waits for the picture to hold still, as a user waits before looking;
  // meters may keep moving, so after a few seconds it is taken as it is.
  void settled() { settled(window); }
  void settled(uint32_t shown) {
    QImage before;
    eventually(
        [&] {
          const QImage now = x.windowPixels(shown);
          const bool same = !now.isNull() && now == before;
          before = now;
          std::this_thread::sleep_for(std::chrono::milliseconds(250));
          return same;
        },
        std::chrono::seconds(4));
  }
  // The firmware update view the start-up's firmware check opens when the
  // application carries newer firmware than the mixer's, as it does here.
  bool firmwareViewShows() {
    const QImage now = pixels();
    return !now.isNull() && now.pixel(470, 315) == qRgb(0, 0, 0) &&
           qGray(now.pixel(200, 120)) > 100;
  }
  // The firmware update view's grey panel, in either of its forms.
  bool firmwarePanelShows() {
    const QImage now = pixels();
    return !now.isNull() && qGray(now.pixel(200, 120)) > 100;
  }
  // The view shows at once and its answer buttons once the mixer's check is
  // done.
  bool firmwareAnswerShows(QPoint answer) {
    return firmwarePanelShows() && qGray(pixels().pixel(answer + QPoint(0, 15))) < 100;
  }
  void passFirmwareCheck(const std::string& name) {
    ASSERT_TRUE(eventually([&] { return firmwareViewShows(); })) << name;
    settled();
    save(window, name);
    click(kFirmwareCancel);
    ASSERT_TRUE(eventually([&] { return !firmwareViewShows(); })) << name;
    settled();
  }
  // The page shown (its menu button clicked again should a click not have
  // reached it), once its picture holds still.
  bool selectPage(int index) {
    const QPoint at = kPages[index].menuButton;
    const bool shown =
        index == page_ || clickUntilChanged(at, QRect(at - QPoint(20, 20), QSize(40, 40)));
    page_ = index;
    settled();
    return shown;
  }
  // Clicked, again should a click not have reached it (a tool tip that it
  // closed takes it), until the area shows something else.
  bool clickUntilChanged(QPoint at, QRect area) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      const QImage before = pixels().copy(area);
      click(at);
      if (eventually([&] { return pixels().copy(area) != before; }, std::chrono::seconds(10)))
        return true;
    }
    return false;
  }
  // The not-connected view: black with its grey message box.
  bool notConnectedShows() {
    const QImage now = pixels();
    return !now.isNull() && now.pixel(20, 20) == qRgb(0, 0, 0) && qGray(now.pixel(290, 290)) > 64;
  }
  // The guide's banner, in its own green.
  bool guideShows() {
    const QImage now = pixels();
    return !now.isNull() && now.pixel(170, 5) == qRgb(0x7a, 0xc9, 0x43);
  }
  bool pageShows() {
    const QImage now = pixels();
    return !now.isNull() && qGray(now.pixel(20, 20)) > 8;
  }
  // A start of the application: its window, once the first page shows and
  // holds still.
  bool firstPageShows() {
    page_ = 0;
    if (!eventually([&] { return (window = x.findWindow(kTitle)) != 0; })) return false;
    if (!eventually([&] { return pageShows(); })) return false;
    settled();
    return true;
  }

  fs::path root;
  fs::path home;
  fs::path runtime;
  fs::path machine;
  Listing stageBefore;
  XServerProbe x;
  uint32_t window = 0;

 private:
  fs::path folder_;
  int page_ = 0;  // the home page comes first
};

TEST_P(Tour, AUserRunsTheControllerOnTheMixer) {
  RunningController app(root, home, runtime, machine.string());
  ASSERT_TRUE(eventually([&] { return (window = x.findWindow(kTitle)) != 0; }));
  // The splash covers the window in black until the mixer is bound.
  ASSERT_TRUE(eventually([&] { return pageShows(); }));
  settled();
  passFirmwareCheck("firmware-check");

  // The first start installed the user presets the bundle ships.
  const fs::path shipped =
      kStage / "Applications/Velmor QK Controller.app/Contents/Resources/Presets";
  const fs::path installed = userLibrary() / "Application Support/Velmor/QK/Presets";
  EXPECT_FALSE(namesBelow(shipped).empty());
  EXPECT_EQ(namesBelow(installed), namesBelow(shipped));

  // Every page, from the side menu; the first visit of a page shows its
  // guide, which a click anywhere closes.
  for (int index = 0; index < int(std::size(kPages)); ++index) {
    const Page& page = kPages[index];
    ASSERT_TRUE(selectPage(index)) << page.name;
    if (guideShows()) {
      look(app, "guide-" + std::string(page.name));
      click(kAwayFromControls);
      ASSERT_TRUE(eventually([&] { return !guideShows(); })) << page.name;
      settled();
    }
    look(app, "page-" + std::string(page.name));
  }
  click(kSettingsHardware);
  settled();
  look(app, "settings-hardware");
  click(kSettingsApplication);
  settled();
  look(app, "settings-application");
  const QImage applicationSection = pixels();

  // The firmware update view from the settings page's INSTALL: how long it
  // takes to show is recorded (the figure goes to the test's report).
  click(kSettingsHardware);
  settled();
  const Clock::time_point installClicked = Clock::now();
  click(kFirmwareInstall);
  const bool firmwareViewShown =
      eventually([&] { return firmwarePanelShows(); }, std::chrono::seconds(20));
  save(window, "firmware-view-from-settings");
  ASSERT_TRUE(firmwareViewShown);
  RecordProperty(
      "firmware_view_ms",
      int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - installClicked)
              .count()));
  ASSERT_TRUE(eventually([&] { return firmwareAnswerShows(kFirmwareCancel); }));
  settled();
  click(kFirmwareCancel);
  ASSERT_TRUE(eventually([&] { return !firmwarePanelShows(); }));
  settled();
  // What the user does while the view is on its way is not lost: Escape,
  // typed at once after INSTALL, closes the view, and the click that
  // follows shows the application section.
  click(kFirmwareInstall);
  x.typeKey(XK_Escape);
  click(kSettingsApplication);
  ASSERT_TRUE(eventually([&] { return pixels() == applicationSection; }));
  save(window, "firmware-view-escaped");

  // The editors, from their EDIT buttons.
  ASSERT_TRUE(selectPage(3));
  ASSERT_TRUE(clickAndSee(kGameFxEdit));
  settled();
  look(app, "game-effect-editor");
  ASSERT_TRUE(clickAndSee(kChatSpaceEdit));
  settled();
  look(app, "chat-space-editor");
  ASSERT_TRUE(clickAndSee(kSubEditorBack));
  settled();
  ASSERT_TRUE(clickAndSee(kEditorCancel));
  ASSERT_TRUE(selectPage(4));
  ASSERT_TRUE(clickAndSee(kMonitorEqEdit));
  settled();
  look(app, "monitor-eq-editor");
  ASSERT_TRUE(clickAndSee(kEditorCancel));
  settled();

  // A knob turned on the mixer moves the home page's level: the microphone
  // monitor level on the QK10, the selected output's volume on the QK20.
  ASSERT_TRUE(selectPage(0));
  int knob = kMicMonitorLevel;
  if (model() == "QK20")
    knob = app.parameter(kMonitorSelect) == 1 ? kSpeakerVolume : kHeadphoneVolume;
  const QImage sliderBefore = pixels().copy(kHomeLevelSlider);
  EXPECT_EQ(app.ask("knob " + std::string(kMixer) + " " + std::to_string(knob) + " 0 0"), "ok");
  EXPECT_TRUE(eventually([&] { return pixels().copy(kHomeLevelSlider) != sliderBefore; }));
  settled();
  save(window, "knob-turned-on-the-mixer");

  // The mixer's meters are silent until the console gives them a level: the
  // home page's microphone input bar shows it.
  const QImage micBarBefore = pixels().copy(kHomeMicInputMeter);
  EXPECT_EQ(app.ask("meter " + std::string(kMixer) + " meter_mic_input -6"), "ok");
  EXPECT_TRUE(eventually([&] { return pixels().copy(kHomeMicInputMeter) != micBarBefore; }));
  save(window, "meter-level-on-the-home-page");

  // The meter tab, then the meter window from it; the disc's ripples come
  // with a level on the computer's playback.
  ASSERT_TRUE(clickAndSee(kMeterTab));
  settled();
  const QImage discBefore = pixels().copy(kMeterTabDisc);
  EXPECT_EQ(app.ask("meter " + std::string(kMixer) + " meter_pc_in -3"), "ok");
  EXPECT_TRUE(eventually([&] { return pixels().copy(kMeterTabDisc) != discBefore; }));
  save(window, "meter-tab");
  EXPECT_EQ(app.ask("meter " + std::string(kMixer) + " meter_pc_in -100"), "ok");
  settled();
  // A window of its own, the first time centred over the main one, and the
  // tab shrunk to its short form. It is translucent: the server holds its
  // pixels with their alpha, clear outside its rounded background (until its
  // first frame, a copy of what lay beneath), and its disc takes a level as
  // the tab's does.
  const QImage tabBefore = pixels().copy(kMeterTabArea);
  click(kMeterWindowButton);
  uint32_t meterWindow = 0;
  const auto meterWindowDrawn = [&] {
    const QImage now = x.windowPixels(meterWindow);
    return now.hasAlphaChannel() && qAlpha(now.pixel(now.width() - 1, 0)) == 0 &&
           qAlpha(now.pixel(now.width() / 2, now.height() - 2)) == 255;
  };
  EXPECT_TRUE(eventually([&] {
    return (meterWindow = x.findWindow(kMeterTitle)) != 0 &&
           pixels().copy(kMeterTabArea) != tabBefore && meterWindowDrawn();
  }));
  settled(meterWindow);
  const QImage meterBefore = x.windowPixels(meterWindow);
  EXPECT_EQ(app.ask("meter " + std::string(kMixer) + " meter_pc_in -3"), "ok");
  EXPECT_TRUE(eventually([&] { return x.windowPixels(meterWindow) != meterBefore; }));
  // The ripples grown, for the picture.
  settled(meterWindow);
  save(meterWindow, "meter-window");
  EXPECT_EQ(app.ask("meter " + std::string(kMixer) + " meter_pc_in -100"), "ok");

  // A Stream Deck plug-in on the port the controller keeps in its settings
  // switches the gate and turns the microphone monitor level. Until a
  // plug-in has spoken, the controller moves on to the next port every few
  // seconds and stores it, so a plug-in refused on the port it read asks
  // again.
  const QString settingsFile = QString::fromStdString(
      (userLibrary() / "Preferences/Velmor/Velmor QK Controller.conf").string());
  const std::optional<int> gate = app.parameter(kGateOn);
  const std::optional<int> level = app.parameter(kMicMonitorLevel);
  ASSERT_TRUE(gate && level);
  ClientRun client{-1, {}};
  const auto refused = [&] {
    return client.status == -1 || (client.status == 1 && client.received.empty());
  };
  for (int attempt = 0; attempt < 10 && refused(); ++attempt) {
    int port = 0;
    ASSERT_TRUE(eventually([&] {
      port = QSettings(settingsFile, QSettings::IniFormat).value("sdPort").toInt();
      return port > 0;
    }));
    client = runStreamDeckClient(port, {R"(buttonUp inputfxonoff {"effect": "Gate"})",
                                        R"(dialRotate micmonvolenc {"ticks": 5})"});
  }
  EXPECT_EQ(client.status, 0);
  EXPECT_TRUE(eventually([&] { return app.parameter(kGateOn) == 1 - *gate; }));
  EXPECT_TRUE(eventually([&] { return app.parameter(kMicMonitorLevel) == *level + 5; }));
  EXPECT_TRUE(anyContains(client.received, {"\"connected\""}));
  EXPECT_TRUE(anyContains(client.received, {"inputfxonoff", "\"Gate\"", *gate ? "false" : "true"}))
      << testing::PrintToString(client.received);
  // The registration tells the level once; only the change tells another.
  std::vector<std::string> levels;
  for (const std::string& line : client.received)
    if (line.find("micmonvolenc") != std::string::npos) levels.push_back(line);
  EXPECT_EQ(levels.size(), 2u) << testing::PrintToString(client.received);
  if (levels.size() == 2) {
    EXPECT_NE(levels[0], levels[1]);
  }

  // Unplugged: the not-connected view; plugged in again: bound again.
  EXPECT_EQ(app.ask(std::string("unplug ") + kMixer), "ok");
  EXPECT_TRUE(eventually([&] { return notConnectedShows(); }));
  save(window, "not-connected");
  EXPECT_EQ(x.findWindow(kMeterTitle), 0u) << "the meter window closes with the mixer";
  EXPECT_EQ(app.ask(std::string("plug ") + kMixer), "ok");
  EXPECT_TRUE(eventually([&] { return pageShows(); }));
  settled();
  passFirmwareCheck("firmware-check-again");
  save(window, "bound-again");

  // A firmware update run from the firmware view, where the mixer's is older
  // than the one the application carries: the mixer reboots, is bound again
  // and its meters move again. Opened once more, the view finds the mixer up
  // to date and offers only OK.
  ASSERT_TRUE(selectPage(6));
  click(kSettingsHardware);
  settled();
  click(kFirmwareInstall);
  ASSERT_TRUE(eventually([&] { return firmwarePanelShows(); }));
  settled();
  // START and CANCEL leave a gap where OK shows at the end.
  const QRgb noOk = pixels().pixel(kFirmwareOk);
  click(kFirmwareStart);
  ASSERT_TRUE(
      eventually([&] { return pixels().pixel(kFirmwareOk) != noOk; }, std::chrono::minutes(3)));
  settled();
  save(window, "firmware-updated");
  click(kFirmwareOk);
  ASSERT_TRUE(eventually([&] { return !firmwarePanelShows() && pageShows(); }));
  // Bound again the shell shows the home page; the tour goes there through
  // the menu whatever it shows.
  ASSERT_TRUE(selectPage(1));
  ASSERT_TRUE(selectPage(0));
  const QImage barBefore = pixels().copy(kHomeMicInputMeter);
  EXPECT_EQ(app.ask("meter " + std::string(kMixer) + " meter_mic_input -20"), "ok");
  EXPECT_TRUE(eventually([&] { return pixels().copy(kHomeMicInputMeter) != barBefore; }));
  save(window, "meter-level-after-the-update");
  ASSERT_TRUE(selectPage(6));
  click(kSettingsHardware);
  settled();
  click(kFirmwareInstall);
  const auto onlyOk = [&] {
    const QImage now = pixels();
    return now.pixel(kFirmwareOk) != noOk && now.pixel(kFirmwareStart) == noOk;
  };
  ASSERT_TRUE(eventually([&] { return firmwarePanelShows() && onlyOk(); }));
  settled();
  EXPECT_TRUE(onlyOk());
  save(window, "firmware-up-to-date");
  click(kFirmwareOk);
  ASSERT_TRUE(eventually([&] { return !firmwarePanelShows(); }));
  settled();

  // An unstored change on the mixer; closing asks, SAVE stores and ends.
  ASSERT_TRUE(selectPage(0));
  const QImage storeBefore = pixels().copy(kStoreButton);
  EXPECT_EQ(app.ask("knob " + std::string(kMixer) + " " + std::to_string(kDirtyMic) + " 0 1"),
            "ok");
  EXPECT_TRUE(eventually([&] { return pixels().copy(kStoreButton) != storeBefore; }));
  const QImage beforeClose = pixels();
  x.requestClose(window);
  ASSERT_TRUE(eventually([&] { return pixels() != beforeClose; }));
  settled();
  save(window, "save-question");
  click(kSave);
  const std::vector<std::string> lastWords = app.lastWords();
  EXPECT_EQ(app.exitStatus(), 0);
  // The store names the microphone area (bit 0) among those it stores.
  bool micStored = false;
  for (const std::string& line : lastWords) {
    const std::string lead = std::string(kMixer) + " store ";
    if (line.rfind(lead, 0) == 0)
      micStored = micStored || (std::stoul(line.substr(lead.size())) & 1);
  }
  EXPECT_TRUE(micStored) << testing::PrintToString(lastWords);

  EXPECT_TRUE(fs::exists(userLibrary() / "Preferences/Velmor/Velmor QK Controller.conf"));
  EXPECT_EQ(namesBelow(home), std::vector<std::string>{});
  EXPECT_EQ(namesBelow(runtime), std::vector<std::string>{});
  EXPECT_EQ(stageListing(), stageBefore);
}

// The other languages, each the first start on a system in its locale: every
// page with its guide, the settings page's two sections, the firmware view and
// the editors, looked at by name and language, with no text elided or wrapped
// inside a word where it has room.
TEST_P(Tour, EveryPageAndEditorInJapaneseAndChinese) {
  for (const std::string language : {"ja_JP", "zh_CN"}) {
    SCOPED_TRACE(language);
    fs::remove_all(userLibrary() / "Preferences");
    ASSERT_TRUE(eventually([&] { return x.findWindow(kTitle) == 0; }));
    RunningController app(root, home, runtime, machine.string(), language + ".UTF-8");
    ASSERT_TRUE(firstPageShows());
    passFirmwareCheck(language + "-firmware-check");
    for (int index = 0; index < int(std::size(kPages)); ++index) {
      const std::string name = language + "-" + kPages[index].name;
      ASSERT_TRUE(selectPage(index)) << name;
      if (guideShows()) {
        look(app, name + "-guide");
        click(kAwayFromControls);
        ASSERT_TRUE(eventually([&] { return !guideShows(); })) << name;
        settled();
      }
      look(app, name);
    }
    click(kSettingsHardware);
    settled();
    look(app, language + "-settings-hardware");
    click(kFirmwareInstall);
    ASSERT_TRUE(eventually([&] { return firmwareAnswerShows(kFirmwareCancel); }));
    settled();
    look(app, language + "-firmware-view");
    click(kFirmwareCancel);
    ASSERT_TRUE(eventually([&] { return !firmwarePanelShows(); }));
    click(kSettingsApplication);
    settled();
    look(app, language + "-settings-application");

    // Each editor from its page's EDIT button, closed by its CANCEL.
    struct Editor {
      int page;
      QPoint edit;
      const char* name;
    };
    const Editor editors[] = {
        {1, kMicEqEdit, "mic-eq-editor"},
        {2, model() == "QK20" ? kVoiceChangerEditQK20 : kVoiceChangerEditQK10,
         "voice-changer-editor"},
        {3, kGameFxEdit, "game-effect-editor"},
        {4, kMonitorEqEdit, "monitor-eq-editor"},
    };
    for (const Editor& editor : editors) {
      const std::string name = language + "-" + editor.name;
      ASSERT_TRUE(selectPage(editor.page)) << name;
      ASSERT_TRUE(clickUntilChanged(editor.edit, kTitleBar)) << name;
      settled();
      look(app, name);
      if (editor.page == 2) {
        for (const Tab& tab : kVoiceChangerTabs) {
          ASSERT_TRUE(clickUntilChanged(tab.title, kVoiceChangerBlock)) << tab.name;
          settled();
          look(app, name + "-" + tab.name);
        }
      }
      if (editor.page == 3) {
        ASSERT_TRUE(clickUntilChanged(kChatSpaceEdit, kTitleBar));
        settled();
        look(app, language + "-chat-space-editor");
        ASSERT_TRUE(clickUntilChanged(kSubEditorBack, kTitleBar));
        settled();
      }
      ASSERT_TRUE(clickUntilChanged(kEditorCancel, kTitleBar)) << name;
      settled();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Machines, Tour, testing::Values("QK10", "QK20", "QK10-collab"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* c = info.param; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
