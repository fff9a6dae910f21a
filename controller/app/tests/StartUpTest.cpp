// The application started as a user starts it: its executable on the test's
// X server, on a simulated computer of its own whose installed software is
// the stage tree's and whose user home is fresh, with a real home of its own
// beside it to show that nothing is written there.

#include <PlatformQtTesting/QtLoopUntil.h>
#include <PlatformQtTesting/XServerProbe.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

namespace {

using platform::qt::testing::runQtLoopUntil;
using platform::qt::testing::XServerProbe;

constexpr char kTitle[] = "Velmor QK Controller";
const QString kExecutable = QStringLiteral(QKCONTROLLER_EXECUTABLE);

class Computer {
 public:
  Computer() {
    const QString stage = QStringLiteral(VELMOR_STAGE_DIR);
    QDir().mkpath(root() + "/Library");
    QDir().mkpath(home());
    for (const char* installed : {"Applications", "System", "Library/Application Support",
                                  "Library/Audio", "Library/Extensions"})
      QFile::link(stage + "/" + installed, root() + "/" + installed);
  }
  QString root() const { return folder_.path() + "/root"; }
  QString home() const { return folder_.path() + "/home"; }
  QString userPreferences() const { return root() + "/Users/user/Library/Preferences"; }

 private:
  QTemporaryDir folder_;
};

struct Launch {
  std::unique_ptr<QProcess> process = std::make_unique<QProcess>();

  bool ended() const { return process->state() == QProcess::NotRunning; }
  bool endedWith(int status) const {
    return ended() && process->exitStatus() == QProcess::NormalExit &&
           process->exitCode() == status;
  }
};

Launch start(const Computer& computer, const QString& executable = kExecutable,
             const QString& machine = QString()) {
  Launch run;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("VELMOR_SIM_ROOT", computer.root());
  environment.insert("HOME", computer.home());
  for (const char* name :
       {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "VELMOR_MACHINE_FILE"})
    environment.remove(name);
  if (!machine.isEmpty()) environment.insert("VELMOR_MACHINE_FILE", machine);
  // Mesa's software GL driver keeps memory reachable from its own globals;
  // unloaded at exit, it would leave that memory to the leak checker as
  // lost. Loaded first, it stays. (The sanitizer's runtime then no longer
  // comes first, which is harmless for a library that does not intercept.)
  environment.insert("LD_PRELOAD", MESA_SOFTWARE_GL_DRIVER);
  if (environment.contains("ASAN_OPTIONS"))
    environment.insert("ASAN_OPTIONS",
                       environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
  environment.insert("QSG_RENDER_LOOP", "basic");
  environment.insert("LIBGL_ALWAYS_SOFTWARE", "1");
  run.process->setProcessEnvironment(environment);
  run.process->start(executable, {});
  return run;
}

bool waitUntil(const std::function<bool()>& done) {
  return runQtLoopUntil(done);
}

// The windows of the application on the display.
std::vector<uint32_t> windows(XServerProbe& x) {
  return x.findWindows(kTitle);
}

// A pixel of the window away from the splash's and the not-connected view's
// logo and box; black while nothing is drawn.
QRgb cornerPixel(const QImage& pixels) {
  return pixels.isNull() ? qRgb(0, 0, 0) : pixels.pixel(20, 20);
}

// The splash: the window black at the corner, the maker's logo lit along
// the middle of its place, (300, 230) to (662, 309).
bool splashShows(const QImage& pixels) {
  if (pixels.width() < 960 || pixels.height() < 540 || qGray(cornerPixel(pixels)) > 8) return false;
  for (int px = 300; px < 662; ++px) {
    if (qGray(pixels.pixel(px, 270)) > 64) return true;
  }
  return false;
}

// The shell refuses to close while its splash shows, so the request is
// repeated, as a user would repeat it, until the application has ended.
void closeAndWait(XServerProbe& x, Launch& run) {
  QElapsedTimer sinceRequest;
  ASSERT_TRUE(waitUntil([&] {
    if (!sinceRequest.isValid() || sinceRequest.elapsed() > 500) {
      for (uint32_t window : windows(x)) x.requestClose(window);
      sinceRequest.start();
    }
    return run.ended();
  }));
  EXPECT_TRUE(run.endedWith(0)) << run.process->exitCode() << "\n"
                                << run.process->readAllStandardError().toStdString();
}

// Every file below a folder.
QStringList filesBelow(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  return files;
}

class StartUp : public ::testing::Test {
 protected:
  XServerProbe x;
  Computer computer;
};

TEST_F(StartUp,
       DrawsItsSplashFirstThenBindsTheQK20OfItsMachineAndKeepsItsSettingsBelowTheSimulatedRoot) {
  ASSERT_TRUE(x.isConnected());
  Launch run = start(computer, kExecutable, QStringLiteral(QK20_MACHINE_FILE));
  ASSERT_TRUE(waitUntil([&] { return !windows(x).empty() || run.ended(); }));
  ASSERT_FALSE(run.ended()) << run.process->readAllStandardError().toStdString();
  const uint32_t window = windows(x).front();
  // The first thing drawn is the splash, while the shell looks for the
  // mixer; once it has learnt the mixer's model, the QK20's home page shows
  // on its background.
  bool splashSeen = false;
  EXPECT_TRUE(waitUntil([&] {
    const QImage pixels = x.windowPixels(window);
    if (qGray(cornerPixel(pixels)) > 8) return true;
    splashSeen = splashSeen || splashShows(pixels);
    return run.ended();
  }));
  EXPECT_FALSE(run.ended());
  EXPECT_TRUE(splashSeen);
  x.windowPixels(window).save(QStringLiteral(STARTUP_SCREENSHOT_DIR "/qkcontroller-qk20.png"));

  closeAndWait(x, run);
  EXPECT_TRUE(QFile::exists(computer.userPreferences() + "/Velmor/Velmor QK Controller.conf"))
      << filesBelow(computer.root() + "/Users").join(", ").toStdString();
  EXPECT_EQ(filesBelow(computer.home()), QStringList());
}

TEST_F(StartUp, OfTwoCopiesStartedTogetherOneProceedsAndTheOtherEndsSilently) {
  ASSERT_TRUE(x.isConnected());
  Launch first = start(computer);
  Launch second = start(computer);
  ASSERT_TRUE(waitUntil([&] { return first.ended() || second.ended(); }));
  Launch& loser = first.ended() ? first : second;
  Launch& winner = first.ended() ? second : first;
  EXPECT_TRUE(loser.endedWith(0));
  EXPECT_TRUE(loser.process->readAllStandardOutput().isEmpty());
  EXPECT_TRUE(loser.process->readAllStandardError().isEmpty());
  ASSERT_TRUE(waitUntil([&] { return !windows(x).empty() || winner.ended(); }));
  EXPECT_FALSE(winner.ended());
  EXPECT_EQ(windows(x).size(), 1u);
  // No mixer: the not-connected view, black with its grey message box.
  const uint32_t window = windows(x).front();
  EXPECT_TRUE(waitUntil([&] {
    const QImage pixels = x.windowPixels(window);
    return !pixels.isNull() && pixels.pixel(20, 20) == qRgb(0, 0, 0) &&
           qGray(pixels.pixel(290, 290)) > 64;
  }));
  x.windowPixels(window).save(
      QStringLiteral(STARTUP_SCREENSHOT_DIR "/qkcontroller-not-connected.png"));
  closeAndWait(x, winner);

  // The copy that ran has let go: the next one is alone.
  Launch next = start(computer);
  ASSERT_TRUE(waitUntil([&] { return !windows(x).empty() || next.ended(); }));
  EXPECT_FALSE(next.ended());
  closeAndWait(x, next);
}

TEST_F(StartUp, ACopyThatWasKilledDoesNotKeepTheNextOneFromRunning) {
  ASSERT_TRUE(x.isConnected());
  Launch killed = start(computer);
  ASSERT_TRUE(waitUntil([&] { return !windows(x).empty() || killed.ended(); }));
  ASSERT_FALSE(killed.ended());
  ::kill(pid_t(killed.process->processId()), SIGKILL);
  ASSERT_TRUE(waitUntil([&] { return killed.ended(); }));

  Launch next = start(computer);
  ASSERT_TRUE(waitUntil([&] { return !windows(x).empty() || next.ended(); }));
  EXPECT_FALSE(next.ended());
  closeAndWait(x, next);
}

TEST_F(StartUp, ARootThatFailsToLoadEndsTheApplicationWithStatusZero) {
  Launch run = start(computer, QStringLiteral(FAILING_ROOT_EXECUTABLE));
  ASSERT_TRUE(waitUntil([&] { return run.ended(); }));
  EXPECT_TRUE(run.endedWith(0));
  EXPECT_TRUE(windows(x).empty());
}

TEST_F(StartUp, QmlConsoleOutputNeverReachesStandardError) {
  Launch run = start(computer, QStringLiteral(CONSOLE_ROOT_EXECUTABLE));
  ASSERT_TRUE(waitUntil([&] { return run.ended(); }));
  // The root logs, then quits: status 0 shows that its logging ran.
  EXPECT_TRUE(run.endedWith(0));
  const QByteArray errors = run.process->readAllStandardError();
  EXPECT_FALSE(errors.contains("console says")) << errors.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
