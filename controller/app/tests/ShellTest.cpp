// The shell over a simulated mixer on virtual time: the splash's end, the
// start-up firmware check, the not-connected view as the mixer goes and
// comes back, and the active sense that keeps the mixer's meters flowing.

#include <MakerConfig.h>
#include <PlatformClock/PlatformClock.h>

#include <QQuickItem>
#include <algorithm>
#include <string>

#include "ShellRig.h"

namespace apptest {
namespace {

using namespace std::string_literals;
using sim::mixer::HostRequestKind;

// A QK20 whose main firmware is one revision behind the built-in file's.
const std::string kOlderMain =
    "BOOT\0\0\0\0V1.00\0\0\0MAIN\0\0\0\0V1.50.6\0DICE\0\0\0\0V1.12\0\0\0"s;

class Shell : public ShellTest {
 protected:
  QObject* notConnectedView() const { return shellItem("notConnectedView"); }
  bool notConnectedShown() const { return notConnectedView()->property("visible").toBool(); }
  double notConnectedOpacity() const { return notConnectedView()->property("opacity").toDouble(); }
  QObject* firmwareUpdateView() const { return shellItem("firmwareUpdateView"); }

  // Until the shell has bound the mixer and the not-connected view is gone.
  bool connected(uint64_t budget = 20'000 * kMs) {
    return runUntil([&] { return shellFlag("instanceValid") && !notConnectedShown(); }, budget);
  }

  // The meter messages (levels) among the mixer's deliveries since the time.
  static size_t meterMessagesSince(const std::vector<bulktest::Delivery>& sent, uint64_t since) {
    const bulktest::Bytes head{0xF0, model_config::kMakerMidiId, 0x10, 0x3E, 0x14, 0x02, 0x02};
    size_t count = 0;
    for (const bulktest::Delivery& delivery : sent) {
      if (delivery.nanos < since) continue;
      auto at = delivery.bytes.begin();
      while ((at = std::search(at, delivery.bytes.end(), head.begin(), head.end())) !=
             delivery.bytes.end()) {
        ++count;
        ++at;
      }
    }
    return count;
  }
  static size_t activeSenses(const devicetest::PluggedMixer& mixer) {
    return countOf(requestsIn(mixer.side->joined()), HostRequestKind::ActiveSense);
  }
};

TEST_F(Shell, WithoutAMixerTheSplashGivesWayToTheNotConnectedViewAfter2000Ms) {
  startShell();
  ASSERT_NE(shell(), nullptr);
  runFor(1800 * kMs);
  EXPECT_FALSE(shellFlag("splashCompleted"));
  EXPECT_TRUE(shellItem("splashView")->property("visible").toBool());
  ASSERT_TRUE(runUntil([&] { return shellFlag("splashCompleted"); }, 1000 * kMs));
  EXPECT_GE(msSinceStart(), 2000u);
  EXPECT_LT(msSinceStart(), 2100u);
  // The view fades in over 2500 ms and covers everything.
  EXPECT_TRUE(runUntil([&] { return notConnectedShown(); }, 200 * kMs));
  EXPECT_LT(notConnectedOpacity(), 0.5);
  EXPECT_TRUE(runUntil([&] { return notConnectedOpacity() == 1.0; }, 3000 * kMs));
  EXPECT_FALSE(shellItem("splashView")->property("visible").toBool());
  EXPECT_FALSE(shellFlag("instanceValid"));
}

// When the mixer is bound, and what it reports, against whether the
// start-up check offers the built-in update.
struct FirmwareCase {
  const char* name;
  bool pluggedAtStart;
  std::string records;  // the mixer's own when empty
  bool offered;
};

void PrintTo(const FirmwareCase& c, std::ostream* out) {
  *out << c.name;
}

class StartUpCheck : public Shell, public testing::WithParamInterface<FirmwareCase> {};

TEST_P(StartUpCheck, TheEditorStartsWithTheFirmwareCheck) {
  const FirmwareCase& c = GetParam();
  std::optional<devicetest::PluggedMixer> mixer;
  const auto plug = [&] {
    mixer = plugMixer("QK20");
    if (!c.records.empty()) mixer->mixer->setFirmwareVersion(c.records);
  };
  if (c.pluggedAtStart) plug();
  startShell();
  ASSERT_NE(shell(), nullptr);
  // The splash's own 2000 ms, whenever the mixer told its model.
  ASSERT_TRUE(runUntil([&] { return msSinceStart() >= 2000 && shellFlag("splashCompleted"); }));
  if (!c.pluggedAtStart) {
    ASSERT_TRUE(runUntil([&] { return notConnectedShown(); }, 500 * kMs));
    EXPECT_NE(shell()->property("streamDeck").value<QObject*>(), nullptr);
    plug();
  }
  ASSERT_TRUE(runUntil([&] { return shellFlag("instanceValid"); }));
  runFor(1000 * kMs);
  EXPECT_NE(shell()->property("streamDeck").value<QObject*>(), nullptr);
  EXPECT_EQ(firmwareUpdateView()->property("opened").toBool(), c.offered);
  if (c.offered) {
    auto* start = firmwareUpdateView()->findChild<QQuickItem*>("startButton");
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(runUntil([&] { return start->hasActiveFocus(); }, 60'000 * kMs));
  }
  // The check's own device id is gone again.
  EXPECT_NE(firmwareUpdateView()->property("deviceID").toString(), "QK Temp");
}

INSTANTIATE_TEST_SUITE_P(
    Shell, StartUpCheck,
    testing::Values(FirmwareCase{"olderAtStart", true, kOlderMain, true},
                    FirmwareCase{"olderAfterTheSplash", false, kOlderMain, true},
                    FirmwareCase{"newerAtStart", true, "", false},
                    FirmwareCase{"newerAfterTheSplash", false, "", false}),
    [](const testing::TestParamInfo<FirmwareCase>& info) { return std::string(info.param.name); });

TEST_F(Shell, TheNotConnectedViewComesWhenTheMixerGoesAndGoesWhenItComesBack) {
  plugMixer("QK20");
  startShell();
  ASSERT_NE(shell(), nullptr);
  ASSERT_TRUE(connected());
  unplug(bulktest::kLocation);
  ASSERT_TRUE(runUntil([&] { return !shellFlag("instanceValid"); }));
  // It fades in within 200 ms.
  EXPECT_TRUE(runUntil([&] { return notConnectedOpacity() == 1.0; }, 400 * kMs));
  EXPECT_EQ(shellItem("menuPanel")->property("activeButtonIndex").toInt(), 0);
  const devicetest::PluggedMixer back = plugMixer("QK20");
  ASSERT_TRUE(runUntil([&] { return shellFlag("instanceValid"); }));
  const uint64_t bound = platform::clock::nowNanos();
  // It fades out over 2000 ms once the mixer has told its model.
  runFor(1000 * kMs);
  EXPECT_TRUE(notConnectedShown());
  ASSERT_TRUE(runUntil([&] { return !notConnectedShown(); }, 5000 * kMs));
  EXPECT_LT((platform::clock::nowNanos() - bound) / kMs, 4000u);
  EXPECT_TRUE(shellFlag("instanceValid"));
}

// The bridge lets a mixer go that has not told its firmware version 3000 ms
// after it was bound, and restarts the device layer, which finds it again.
// The restart holds the main thread for as long as it takes, so the
// not-connected view, asked to fade in, is told to fade out again by the
// returning mixer before it has drawn a frame; it never shows.
TEST_F(Shell, AMixerSilentOnItsVersionIsLetGoAfter3000MsAndFoundAgain) {
  const devicetest::PluggedMixer mixer = plugMixer("QK20");
  mixer.mixer->setFaults(sim::MixerFaults{.silentOnVersion = true});
  startShell();
  ASSERT_NE(shell(), nullptr);
  ASSERT_TRUE(runUntil([&] { return shellFlag("instanceValid"); }));
  const uint64_t bound = platform::clock::nowNanos();
  ASSERT_TRUE(runUntil([&] { return !shellFlag("instanceValid"); }, 5000 * kMs));
  const uint64_t tookMs = (platform::clock::nowNanos() - bound) / kMs;
  EXPECT_GE(tookMs, 2900u);
  EXPECT_LT(tookMs, 3100u);
  ASSERT_TRUE(runUntil([&] { return shellFlag("instanceValid"); }, 5000 * kMs));
  // Once per process: the second silence keeps the mixer bound.
  bool letGoAgain = false;
  runUntil(
      [&] {
        letGoAgain = letGoAgain || !shellFlag("instanceValid") || notConnectedShown();
        return false;
      },
      5000 * kMs);
  EXPECT_FALSE(letGoAgain);
}

TEST_F(Shell, ActiveSenseEverySecondKeepsTheMetersFlowingUntilTheMixerGoes) {
  const devicetest::PluggedMixer mixer = plugMixer("QK20");
  startShell();
  ASSERT_NE(shell(), nullptr);
  ASSERT_TRUE(connected());
  const size_t sensesBefore = activeSenses(mixer);
  runFor(10'000 * kMs);
  const size_t senses = activeSenses(mixer) - sensesBefore;
  EXPECT_GE(senses, 9u);
  EXPECT_LE(senses, 11u);
  // The mixer stops its meters 2.5 s after the last active sense: ten
  // seconds on they still come every 50 ms.
  const uint64_t now = platform::clock::nowNanos();
  EXPECT_GE(meterMessagesSince(mixer.side->sent(), now - 2000 * kMs), 36u);
  unplug(bulktest::kLocation);
  ASSERT_TRUE(runUntil([&] { return !shellFlag("instanceValid"); }));
  const size_t sensesAtUnplug = activeSenses(mixer);
  const uint64_t gone = platform::clock::nowNanos();
  runFor(3000 * kMs);
  EXPECT_EQ(activeSenses(mixer), sensesAtUnplug);
  EXPECT_EQ(meterMessagesSince(mixer.side->sent(), gone), 0u);
}

}  // namespace
}  // namespace apptest
