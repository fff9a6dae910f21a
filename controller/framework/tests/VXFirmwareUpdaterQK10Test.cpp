// The firmware updater with the mixer implementation behind it, over the
// real update engine, the bulk plug-in and a simulated mixer.
#include <QTimer>
#include <cmath>

#include "UpdaterRig.h"

namespace {

using updatertest::versionRecords;
using Versions = std::vector<std::pair<std::string, std::string>>;

constexpr uint64_t kSecond = 1'000'000'000;
constexpr const char* kFailed = "Update failed. Please check the connection.";
// The data packets of the QK20 file's four main-program areas, and where
// each area's packets begin.
constexpr int kMainPackets = (116 + 9 + 1 + 158) * 16;
const QList<int> kMainAreaStarts{0, 116 * 16, 125 * 16, 126 * 16};

const Versions kOlderMain{{"BOOT", "V1.00"}, {"MAIN", "V1.50.6"}, {"DICE", "V1.12"}};

using VXFirmwareUpdaterQK10 = UpdaterRig;

TEST_F(VXFirmwareUpdaterQK10, UpdateRunsThroughItsStatusTextsAndSucceedsOnce) {
  prepareMixer = [](sim::SimulatedMixer& mixer) {
    mixer.setFirmwareVersion(versionRecords(kOlderMain));
  };
  // The restarted mixer answers the version request more than once: run
  // on well past the first answer.
  uint64_t completedAt = 0;
  runUpdate([&] {
    if (completedAt == 0 && !texts.isEmpty() && texts.back() == "Completed.") {
      completedAt = elapsedNanos();
    }
    return completedAt != 0 && elapsedNanos() > completedAt + 30 * kSecond;
  });
  const QStringList expected{"Starting...",  "Executing...",        "Executing...", "Executing...",
                             "Executing...", "Update is completed", "Rebooting...", "Completed."};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(results, QList{VXFirmwareUpdater::UpdateSuccess});
  EXPECT_FALSE(updating);
  EXPECT_FALSE(updateAvailable);
  // Each area starts where the packets of the areas before it end; the
  // verification comes with every packet counted; the reboot's announcement
  // sets it back to 0 once it is out.
  ASSERT_EQ(progressAtText.size(), expected.size());
  EXPECT_EQ(progressAtText[0], 0.0);
  for (int area = 0; area < 4; ++area) {
    EXPECT_DOUBLE_EQ(progressAtText[1 + area], double(kMainAreaStarts[area]) / kMainPackets);
  }
  EXPECT_EQ(progressAtText[5], 1.0);
  EXPECT_EQ(progressAtText[7], 0.0);
  EXPECT_EQ(mixer().firmwareVersion(),
            versionRecords({{"BOOT", "V1.00"}, {"MAIN", "V1.50.7"}, {"DICE", "V1.12"}}));
  EXPECT_EQ(version("bootVerStr"), "V1.00");
  EXPECT_EQ(version("mainVerStr"), "V1.50.7");
  EXPECT_EQ(version("diceVerStr"), "V1.12");
}

// The facade has no progress signal: the view polls it. Every value read
// is a whole number of the update's packets, and it never goes back while
// the areas are written.
TEST_F(VXFirmwareUpdaterQK10, PolledProgressCountsWholePacketsOfTheUpdate) {
  prepareMixer = [](sim::SimulatedMixer& mixer) {
    mixer.setFirmwareVersion(versionRecords(kOlderMain));
  };
  QList<double> polled;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!texts.isEmpty() && texts.back() == "Executing...")
      polled.append(updater().updateProgress());
  });
  runUpdate([&] {
    if (!poll.isActive()) poll.start(500);
    return texts.contains("Update is completed");
  });
  ASSERT_GT(polled.size(), 10);
  for (int i = 0; i < polled.size(); ++i) {
    const double packets = polled[i] * kMainPackets;
    EXPECT_NEAR(packets, std::round(packets), 1e-6) << i;
    if (i > 0) EXPECT_GE(polled[i], polled[i - 1]) << i;
  }
  EXPECT_GT(polled.back(), 0.5);
}

}  // namespace
