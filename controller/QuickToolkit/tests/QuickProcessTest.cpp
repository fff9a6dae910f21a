/*
 * Runs real programs through QuickProcess and checks start and startDetached, which take a list of
 * mixed values as arguments, by what the child prints or the process object reports. The waits
 * have no time limit (-1), so a child that never ends hangs the test instead of failing it.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "QuickProcess.h"
#include "WithCoreApplication.h"

namespace {

using QuickToolkit::QuickProcess;
using QuickProcessTest = WithCoreApplication;

TEST_F(QuickProcessTest, StartPassesEachArgumentInItsTextForm) {
  QuickProcess process;
  process.start("/bin/echo", {7, 2.5, true, "two words"});
  EXPECT_EQ(process.openMode(), QIODevice::ReadWrite);
  ASSERT_TRUE(process.waitForFinished(-1));
  EXPECT_EQ(process.readAllStandardOutput(), "7 2.5 true two words\n");
}

TEST_F(QuickProcessTest, StartOpensTheWriteChannelToo) {
  QuickProcess process;
  process.start("/bin/cat", {});
  ASSERT_TRUE(process.waitForStarted(-1));
  process.write("through\n");
  // cat ends only at the end of its input; with the channel left open the unlimited wait below
  // would never return.
  process.closeWriteChannel();
  ASSERT_TRUE(process.waitForFinished(-1));
  EXPECT_EQ(process.readAllStandardOutput(), "through\n");
}

TEST_F(QuickProcessTest, AFailedStartIsReportedThroughTheErrorSignal) {
  QuickProcess process;
  QSignalSpy errors(&process, &QProcess::errorOccurred);
  process.start("/nonexistent/program", {});
  // The answer is not checked; the wait is there so that the failure has been reported before the
  // spy is counted.
  process.waitForStarted(-1);
  ASSERT_EQ(errors.count(), 1);
  EXPECT_EQ(errors[0][0].value<QProcess::ProcessError>(), QProcess::FailedToStart);
}

TEST_F(QuickProcessTest, StartDetachedStoresProgramAndArgumentsAndTellsWhetherItStarted) {
  QuickProcess process;
  EXPECT_TRUE(process.startDetached("/bin/true", {1, "x"}));
  EXPECT_EQ(process.program(), "/bin/true");
  EXPECT_EQ(process.arguments(), (QStringList{"1", "x"}));
  EXPECT_FALSE(process.startDetached("/nonexistent/program", {}));
}

}  // namespace
