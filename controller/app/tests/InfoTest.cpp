// The HDMI texts and the version texts over a bound mixer.

#include <CoreFoundation/CoreFoundation.h>
#include <GmHdmiInfo.h>
#include <GmUtility.h>

#include <QQmlEngine>
#include <QSignalSpy>

#include "BridgeRig.h"

namespace apptest {
namespace {

using devicetest::PluggedMixer;

// Checks the texts that the HDMI and utility singletons derive from a mixer bound through the
// bridge. A test first calls bind, which plugs in a mixer with the given firmware records and
// waits until it is ready; after that it sets codes on the bound model or reads the texts straight
// away. Two tests use no fixture, since they need no mixer.
class InfoOverMixer : public BridgeTest {
 protected:
  void bind(const std::string& records = "") { mixer = bindReady("QK20", records); }
  // The codes set on the bound model, the last one with its signal.
  void setCodes(const std::array<int, 10>& codes) {
    onMainAdvancing([&] {
      // The first nine codes go in silently, so whoever listens for the tenth finds the whole set
      // in place and not a mixture of two cases.
      for (int sub = 0; sub < 9; ++sub) statusValue(15, sub)->setValue2(codes[size_t(sub)], false);
      statusValue(15, 9)->setValue2(codes[9], true);
    });
  }

  PluggedMixer mixer;
};

// The code at a position gives the text at the same position: in the second case the first code,
// 8, is "4K" and the eighth, 6, is "6.1ch".
struct HdmiCase {
  std::array<int, 10> codes;
  std::array<const char*, 10> texts;  // the getters in table order
};

QStringList hdmiTexts() {
  GmHdmiInfo& info = *GmHdmiInfo::instance();
  return {info.resolution(), info.refreshRate(), info.colorSpace(), info.colormetry(),
          info.colorDepth(), info.hdrType(),     info.audioFs(),    info.audioChannel(),
          info.lfe(),        info.hdcpStatus()};
}

TEST_F(InfoOverMixer, HdmiCodesShowAsTheirTexts) {
  // Beside ordinary codes there are two special ones: 126 reads "Unknown" where it is used here,
  // and 127 reads "No Signal", "-" or, for the LFE, nothing. The sixth case takes the code just
  // past the highest ordinary one in every position, such as 9 after 8 for "4K", and gets empty
  // texts. Channel codes 0 and 1 both give "1ch".
  const HdmiCase cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {"480i", "24Hz", "RGB", "4:2:2", "24bit", "SDR", "44.1kHz", "1ch", "No", "Off"}},
      {{8, 4, 2, 2, 2, 2, 5, 6, 1, 1},
       {"4K", "60Hz", "xvYCC", "4:2:0", "36bit", "HLG", "192kHz", "6.1ch", "Yes", "On"}},
      {{6, 3, 1, 1, 1, 1, 3, 1, 1, 1},
       {"1080p", "50Hz", "YCbCr", "4:4:4", "30bit", "HDR10", "96kHz", "1ch", "Yes", "On"}},
      {{126, 1, 0, 0, 0, 126, 126, 5, 0, 0},
       {"Unknown", "25Hz", "RGB", "4:2:2", "24bit", "Unknown", "Unknown", "5ch", "No", "Off"}},
      {{127, 127, 127, 127, 127, 127, 127, 127, 127, 127},
       {"No Signal", "-", "No Signal", "-", "-", "No Signal", "-", "No Signal", "", "No Signal"}},
      {{9, 5, 3, 3, 3, 3, 6, 8, 2, 2}, {"", "", "", "", "", "", "", "", "", ""}},
      {{7, 2, 0, 0, 0, 0, 2, 7, 2, 0},
       {"VGA", "30Hz", "RGB", "4:2:2", "24bit", "SDR", "88.2kHz", "7ch", "", "Off"}},
      {{5, 0, 0, 0, 0, 0, 4, 126, 1, 0},
       {"1080i", "24Hz", "RGB", "4:2:2", "24bit", "SDR", "176.4kHz", "Unknown", "Yes", "Off"}},
  };
  // One mixer serves the whole table, so each case must set all ten codes to leave nothing of the
  // case before.
  bind();
  for (const HdmiCase& c : cases) {
    setCodes(c.codes);
    QStringList expected;
    for (const char* text : c.texts) expected << QString::fromLatin1(text);
    EXPECT_EQ(hdmiTexts(), expected) << c.codes[0] << " " << c.codes[7];
  }
}

TEST(HdmiInfoWithoutBridge, EveryTextIsEmpty) {
  // The test means something only while no bridge exists; one left over from another test stops it
  // here.
  ASSERT_EQ(ParameterModelBridge::instance(), nullptr);
  for (const QString& text : hdmiTexts()) EXPECT_TRUE(text.isEmpty());
  EXPECT_EQ(GmUtility::instance()->firmVersion().toString(), "");
  EXPECT_EQ(GmUtility::instance()->firmVersionParts(1).toString(), "");
}

TEST_F(InfoOverMixer, FirmwareVersionTextsOfTheMixer) {
  // A record is a name and a version, each padded with blanks to eight characters, so three
  // records make 48.
  bind("BOOT    V1.00   MAIN    V1.50   DICE    V2.00   ");
  GmUtility& utility = *GmUtility::instance();
  EXPECT_EQ(utility.firmVersion().toString(), "Boot: V1.00, Main: V1.50, Sub: V2.00");
  EXPECT_EQ(utility.firmVersionParts(0).toString(), "V1.00");
  EXPECT_EQ(utility.firmVersionParts(1).toString(), "V1.50");
  EXPECT_EQ(utility.firmVersionParts(2).toString(), "V2.00");
  // An index past the last part gives the third part again.
  EXPECT_EQ(utility.firmVersionParts(5).toString(), "V2.00");
}

TEST_F(InfoOverMixer, WithoutABootRecordThereIsNoFirmwareText) {
  bind("MAIN    V1.50   DICE    V2.00   ");
  GmUtility& utility = *GmUtility::instance();
  EXPECT_EQ(utility.firmVersion().toString(), "");
  // MAIN is the first record here but still answers to index 1, so records are found by name and
  // not by position.
  EXPECT_EQ(utility.firmVersionParts(1).toString(), "V1.50");
  EXPECT_EQ(utility.firmVersionParts(0).toString(), "");
}

// The driver's system-wide preferences, as its installation writes them.
void writeDriverVersion(CFPropertyListRef version) {
  // A null value removes the key, which is how the test gets a computer without the driver's
  // version.
  CFPreferencesSetValue(CFSTR("version"), version, CFSTR("com.velmor.driver.USBAudio"),
                        kCFPreferencesAnyUser, kCFPreferencesAnyHost);
  // Writes the change out, so that a reader of the preferences finds it.
  ASSERT_TRUE(CFPreferencesSynchronize(CFSTR("com.velmor.driver.USBAudio"), kCFPreferencesAnyUser,
                                       kCFPreferencesAnyHost));
}

TEST_F(InfoOverMixer, TheDriverVersionComesFromTheDriversPreferences) {
  GmUtility& utility = *GmUtility::instance();
  // Clears whatever an earlier run may have left before the first reading.
  writeDriverVersion(nullptr);
  EXPECT_EQ(utility.driverVersion().toString(), "");
  writeDriverVersion(CFSTR("3.1.6"));
  EXPECT_EQ(utility.driverVersion().toString(), "3.1.6");
  // A number under the key is not a text, so the version must come out empty and not as "316".
  const int notAText = 316;
  CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberIntType, &notAText);
  writeDriverVersion(number);
  // The test owns what a Create function returns; the preferences keep their own reference.
  CFRelease(number);
  EXPECT_EQ(utility.driverVersion().toString(), "");
  // Leaves no version behind for the tests that follow.
  writeDriverVersion(nullptr);
}

TEST(InfoSingletons, TheQmlProvidersHandOutTheNativeInstances) {
  EXPECT_EQ(GmHdmiInfo::qmlInstance(nullptr, nullptr), GmHdmiInfo::instance());
  EXPECT_EQ(GmUtility::qmlInstance(nullptr, nullptr), GmUtility::instance());
  // C++ ownership keeps a QML engine from deleting the shared instance when the engine goes away.
  EXPECT_EQ(QQmlEngine::objectOwnership(GmUtility::instance()), QQmlEngine::CppOwnership);
}

}  // namespace
}  // namespace apptest
