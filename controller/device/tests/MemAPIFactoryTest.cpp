/*
 * Builds folders of plug-ins on disk and checks which one MemAPIFactory picks for a vendor and
 * product id, which index it reports and when it makes nothing. The tests on the shared fixture
 * start from an opened tree, add or remove bundles, and then ask through creates(), which sets up
 * a new factory for each question. Two tables cover the order in which plug-ins are considered and
 * type declarations that cannot be read. Throughout, the index tells a plug-in that matched but
 * failed from no match at all.
 */
#include <MemAPIFactory.h>
#include <PlugInLookup.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PlugInTree.h"

namespace fs = std::filesystem;

namespace {

// Folders nested below top until their paths are longer than the host takes,
// made and removed relative to each other; the walk meets an error that is no
// end of a folder.
class TooDeepFolders {
 public:
  // Each folder is made and opened relative to the descriptor of the one above, because the full
  // path soon becomes too long for a call: 25 names of 200 characters with their separators add
  // 5025 characters to top. Afterwards fds_ holds 26 descriptors, top first and the deepest last.
  explicit TooDeepFolders(const fs::path& top) {
    fs::create_directory(top);
    fds_.push_back(open(top.c_str(), O_RDONLY | O_DIRECTORY));
    for (int i = 0; i < 25; ++i) {
      mkdirat(fds_.back(), kName.c_str(), 0755);
      fds_.push_back(openat(fds_.back(), kName.c_str(), O_RDONLY | O_DIRECTORY));
    }
  }
  // Works from the bottom up, since a folder can only be removed once it is empty. The deepest
  // descriptor is closed first; from then on the last one in fds_ is the parent of the folder to
  // remove. The folder top itself stays, empty.
  ~TooDeepFolders() {
    close(fds_.back());
    fds_.pop_back();
    while (!fds_.empty()) {
      unlinkat(fds_.back(), kName.c_str(), AT_REMOVEDIR);
      close(fds_.back());
      fds_.pop_back();
    }
  }

 private:
  const std::string kName = std::string(200, 'd');
  std::vector<int> fds_;
};

class MemAPIFactoryTree : public testing::Test {
 protected:
  // The IMemAPI the factory makes for the ids, or null; its index in *index.
  bool creates(int vendor, int product, int* index = nullptr) {
    // A new factory for each call, so a test can change the tree between two calls and the second
    // one works from the changed tree.
    MemAPIFactory factory(tree.identifier().c_str());
    int found = -1;
    IMemAPI* memApi = factory.create(vendor, product, found);
    // Handed out before the null check, because tests also look at the index of a plug-in that
    // matched but could not be made.
    if (index) *index = found;
    if (memApi == nullptr) return false;
    uint32_t count = 0;
    EXPECT_EQ(memApi->CountPrms(&count), S_OK);
    EXPECT_EQ(count, 854u);
    memApi->Release();
    return true;
  }

  // A failed assertion here keeps the test body from running. The tree is opened before the tests
  // add their plug-ins.
  void SetUp() override { ASSERT_NE(tree.open(), nullptr); }

  PlugInTree tree;
};

TEST_F(MemAPIFactoryTree, MakesTheModelThatDeclaresTheIds) {
  tree.addModelBundle("Model.plugin", {"7,8", "10,20"});
  int index = -1;
  EXPECT_TRUE(creates(10, 20, &index));
  // The index is the place of the ids in the plug-in's own list: "7,8" is 0 and "10,20" is 1.
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(creates(10, 21));
}

TEST_F(MemAPIFactoryTree, PlugInsNestedInOtherBundlesAreFound) {
  tree.addModelBundle("Top.plugin", {"10,20"});
  tree.addBundle("Outer.bundle", "");
  tree.addModelBundle("Outer.bundle/Contents/PlugIns/Inner.plugin", {"10,30"});
  // Folder and Deeper are plain folders, not bundles, and are searched as well.
  tree.addModelBundle("Folder/Deeper/Deepest.plugin", {"10,40"});
  EXPECT_TRUE(creates(10, 20));
  EXPECT_TRUE(creates(10, 30));
  EXPECT_TRUE(creates(10, 40));
}

TEST_F(MemAPIFactoryTree, SymbolicLinksAreNotEntered) {
  tree.addModelBundle("Model.plugin", {"10,20"});
  // Loop leads back to the folder that contains it, and Back does the same one level down. A walk
  // that entered them would go round until the host reported an error, and a walk error loses
  // Model.plugin too.
  fs::create_directory_symlink(tree.plugInsFolder(), tree.plugInsFolder() / "Loop");
  fs::create_directories(tree.plugInsFolder() / "Real");
  fs::create_directory_symlink(tree.plugInsFolder() / "Real",
                               tree.plugInsFolder() / "Real" / "Back");
  EXPECT_TRUE(creates(10, 20));
}

TEST_F(MemAPIFactoryTree, AWalkErrorDropsEveryPlugInFound) {
  tree.addModelBundle("A.plugin", {"10,20"});
  // Shows that the plug-in works by itself, so the failure below comes from the deep folders
  // alone.
  EXPECT_TRUE(creates(10, 20));
  // By name, Z comes after A.plugin, so the walk has already passed a usable plug-in when it meets
  // the error. The object must live until the check is done, as its destructor removes the
  // folders.
  TooDeepFolders deep(tree.plugInsFolder() / "Z");
  EXPECT_FALSE(creates(10, 20));
}

TEST_F(MemAPIFactoryTree, WithoutPlugInsFolderNothingIsMade) {
  fs::remove_all(tree.plugInsFolder());
  EXPECT_FALSE(creates(10, 20));
}

// A plug-in of a tree: one that makes a model, or one that only declares ids.
struct TreeBundle {
  std::string relative;
  bool model;
  std::vector<std::string> ids;
};

struct OrderCase {
  const char* name;
  std::vector<TreeBundle> bundles;  // in the order they are written
  bool made;                        // whether the ids 10,20 give an IMemAPI
  // Expected whether or not the model is made.
  int index;
};

class MemAPIFactoryOrder : public MemAPIFactoryTree,
                           public testing::WithParamInterface<OrderCase> {};

// The first plug-in in iteration order that declares the ids is the only one tried.
TEST_P(MemAPIFactoryOrder, TheFirstDeclaringPlugInIsUsed) {
  for (const TreeBundle& bundle : GetParam().bundles) {
    if (bundle.model)
      tree.addModelBundle(bundle.relative, bundle.ids);
    else
      tree.addDeclaringBundle(bundle.relative, stringElements(bundle.ids));
  }
  int index = -1;
  EXPECT_EQ(creates(10, 20, &index), GetParam().made);
  EXPECT_EQ(index, GetParam().index);
}

// In the first case A.plugin matches at index 1 but makes nothing, and B.plugin, which could, is
// not tried. In the third, "B" sorts before "b" although it is written later; both would give
// index 0, so only the missing model shows which one was used. In the last, the plug-in inside
// A.bundle comes before B.plugin.
INSTANTIATE_TEST_SUITE_P(
    Table, MemAPIFactoryOrder,
    testing::Values(
        OrderCase{"FirstWinsEvenWhenItCannotBeMade",
                  {{"A.plugin", false, {"1,1", "10,20"}}, {"B.plugin", true, {"10,20"}}},
                  false,
                  1},
        OrderCase{"FirstIsMade",
                  {{"A.plugin", true, {"10,20"}}, {"B.plugin", false, {"1,1", "10,20"}}},
                  true,
                  0},
        OrderCase{"NameOrderNotCreationOrder",
                  {{"b.plugin", true, {"10,20"}}, {"B.plugin", false, {"10,20"}}},
                  false,
                  0},
        OrderCase{"AFolderIsWalkedBeforeTheItemsAfterIt",
                  {{"B.plugin", true, {"10,20"}},
                   {"A.bundle/Contents/PlugIns/Inner.plugin", false, {"10,20"}}},
                  false,
                  0}),
    [](const testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

struct TypesCase {
  const char* name;
  std::string typesXml;  // the value of "CFPlugInTypes"
};

class MemAPIFactoryTypes : public testing::TestWithParam<TypesCase> {};

// A matching plug-in whose types cannot be read makes nothing, and reads nothing wrongly.
TEST_P(MemAPIFactoryTypes, AnUnreadableTypeDeclarationMakesNothing) {
  PlugInTree tree;
  // The ids are declared properly and match at index 0, so the types are the only reason for
  // making nothing.
  tree.addBundle("Odd.plugin", "<key>CFPlugInTypes</key>" + GetParam().typesXml +
                                   "<key>TargetVenderProductID</key><array>" +
                                   stringElements({"10,20"}) + "</array>");
  ASSERT_NE(tree.open(), nullptr);
  MemAPIFactory factory(tree.identifier().c_str());
  int index = -1;
  EXPECT_EQ(factory.create(10, 20, index), nullptr);
  EXPECT_EQ(index, 0);
}

// Only the key: each case that uses it appends a value of its own, which puts the flaw in the
// value and not in the type's UUID.
const std::string kType = "<key>1F12DB7C-61F4-497B-9FB6-9ADCD452AF92</key>";

INSTANTIATE_TEST_SUITE_P(
    Table, MemAPIFactoryTypes,
    testing::Values(
        TypesCase{"NotADictionary", "<array><string>x</string></array>"},
        TypesCase{"EmptyDictionary", "<dict></dict>"},
        TypesCase{"TypeNotAUuid", "<dict><key>type</key><array/></dict>"},
        TypesCase{"FactoriesNotAnArray", "<dict>" + kType + "<string>x</string></dict>"},
        TypesCase{"FactoryNotAString",
                  "<dict>" + kType + "<array><integer>1</integer></array></dict>"},
        TypesCase{"FactoryNotAUuid", "<dict>" + kType + "<array><string>f</string></array></dict>"},
        TypesCase{"NoFactories", "<dict>" + kType + "<array/></dict>"}),
    [](const testing::TestParamInfo<TypesCase>& info) { return info.param.name; });

TEST(MemAPIFactory, AnUnknownBundleHasNoPlugIns) {
  MemAPIFactory factory("com.velmor.tests.no-such-bundle");
  int index = -1;
  EXPECT_EQ(factory.create(10, 20, index), nullptr);
  EXPECT_EQ(index, -1);
}

}  // namespace
