/*
 * Checks how a plug-in's description decides from its Info.plist whether it serves a vendor and
 * product, and at which array position. Each case writes a real bundle into a temporary tree,
 * opens it through CFPlugIn and asks testId once. The table fixes the details of reading the id
 * text.
 */
#include <TPlugDescription.h>
#include <gtest/gtest.h>

#include <memory>

#include "PlugInTree.h"

namespace {

struct TargetIdCase {
  const char* name;
  std::string infoXml;  // the bundle's Info.plist body
  int vendor, product;
  bool matches;
  // Counts the array's elements from 0, including those that are skipped.
  int index;  // -1: untouched
};

std::string ids(const std::string& elementsXml) {
  return "<key>TargetVenderProductID</key><array>" + elementsXml + "</array>";
}

class TargetVenderProductID : public testing::TestWithParam<TargetIdCase> {};

TEST_P(TargetVenderProductID, MatchesTheFirstElementNamingBothIds) {
  const TargetIdCase& c = GetParam();
  PlugInTree tree;
  tree.addBundle("Candidate.plugin", c.infoXml);
  const std::string path = (tree.plugInsFolder() / "Candidate.plugin").string();
  // The last argument marks the path as a directory, which a bundle is.
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.data()), CFIndex(path.size()), true);
  CFPlugInRef plugIn = CFPlugInCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  ASSERT_NE(plugIn, nullptr);
  TPlugDescription description(plugIn);
  // Starts at -1 so that a failed match can be seen to leave it alone.
  int index = -1;
  EXPECT_EQ(description.testId(c.vendor, c.product, index), c.matches);
  EXPECT_EQ(index, c.index);
}

// Blanks are accepted before a number but not before the comma. The length limit shows in two
// rows: "00000010,000021" has 15 bytes and is read, while one more zero makes 16 and the element
// is skipped. 4294967306 is 2^32 + 10 and must not wrap round to 10. In the row with an integer
// and a nested array, both count as positions, so the match is at 2.
INSTANTIATE_TEST_SUITE_P(
    Table, TargetVenderProductID,
    testing::Values(
        TargetIdCase{"SecondElement", ids("<string>10,20</string><string>10,21</string>"), 10, 21,
                     true, 1},
        TargetIdCase{"FirstElement", ids("<string>10,20</string><string>10,21</string>"), 10, 20,
                     true, 0},
        TargetIdCase{"FirstOfTwoEqual", ids("<string>10,20</string><string>10,20</string>"), 10, 20,
                     true, 0},
        TargetIdCase{"BlankAfterComma", ids("<string>10, 21</string>"), 10, 21, true, 0},
        TargetIdCase{"BlanksBefore", ids("<string> 10,\t21</string>"), 10, 21, true, 0},
        TargetIdCase{"TextAfterTheNumbers", ids("<string>10,21 QK</string>"), 10, 21, true, 0},
        TargetIdCase{"BlankBeforeComma", ids("<string>10 ,21</string>"), 10, 21, false, -1},
        TargetIdCase{"SixteenBytesSkipped",
                     ids("<string>000000010,000021</string><string>10,21</string>"), 10, 21, true,
                     1},
        TargetIdCase{"FifteenBytesRead", ids("<string>00000010,000021</string>"), 10, 21, true, 0},
        TargetIdCase{"OneNumber", ids("<string>10</string><string>10,</string>"), 10, 0, false, -1},
        TargetIdCase{"NotAString",
                     ids("<integer>10</integer><array><string>10,21</string></array>"
                         "<string>10,21</string>"),
                     10, 21, true, 2},
        TargetIdCase{"OutOfIntRange", ids("<string>4294967306,21</string>"), 10, 21, false, -1},
        TargetIdCase{"SignsRead", ids("<string>+10,-21</string>"), 10, -21, true, 0},
        TargetIdCase{"OtherProduct", ids("<string>10,20</string>"), 10, 21, false, -1},
        TargetIdCase{"EmptyArray", ids(""), 10, 21, false, -1},
        TargetIdCase{"NotAnArray", "<key>TargetVenderProductID</key><string>10,21</string>", 10, 21,
                     false, -1},
        TargetIdCase{"NoKey", "", 10, 21, false, -1}),
    [](const testing::TestParamInfo<TargetIdCase>& info) { return info.param.name; });

}  // namespace
