#include <MemAPIFactory.h>
#include <PlugInLookup.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "PlugInTree.h"

namespace fs = std::filesystem;

namespace {

class MemAPIFactoryTree : public testing::Test {
 protected:
  // The IMemAPI the factory makes for the ids, or null; its index in *index.
  bool creates(int vendor, int product, int* index = nullptr) {
    MemAPIFactory factory(tree.identifier().c_str());
    int found = -1;
    IMemAPI* memApi = factory.create(vendor, product, found);
    if (index) *index = found;
    if (memApi == nullptr) return false;
    uint32_t count = 0;
    EXPECT_EQ(memApi->CountPrms(&count), S_OK);
    EXPECT_EQ(count, 854u);
    memApi->Release();
    return true;
  }

  void SetUp() override { ASSERT_NE(tree.open(), nullptr); }

  PlugInTree tree;
};

TEST_F(MemAPIFactoryTree, MakesTheModelThatDeclaresTheIds) {
  tree.addModelBundle("Model.plugin", {"7,8", "10,20"});
  int index = -1;
  EXPECT_TRUE(creates(10, 20, &index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(creates(10, 21));
}

TEST_F(MemAPIFactoryTree, TheFirstOfTwoWithTheSameIdsWinsEvenWhenItCannotBeMade) {
  tree.addDeclaringBundle("A.plugin", stringElements({"1,1", "10,20"}));
  tree.addModelBundle("B.plugin", {"10,20"});
  int index = -1;
  EXPECT_FALSE(creates(10, 20, &index));
  EXPECT_EQ(index, 1);
}

TEST_F(MemAPIFactoryTree, TheFirstOfTwoWithTheSameIdsIsMade) {
  tree.addModelBundle("A.plugin", {"10,20"});
  tree.addDeclaringBundle("B.plugin", stringElements({"1,1", "10,20"}));
  int index = -1;
  EXPECT_TRUE(creates(10, 20, &index));
  EXPECT_EQ(index, 0);
}

TEST_F(MemAPIFactoryTree, NameOrderDecidesNotCreationOrder) {
  tree.addModelBundle("b.plugin", {"10,20"});
  tree.addDeclaringBundle("B.plugin", stringElements({"10,20"}));
  EXPECT_FALSE(creates(10, 20));
}

TEST_F(MemAPIFactoryTree, PlugInsNestedInOtherBundlesAreFound) {
  tree.addModelBundle("Top.plugin", {"10,20"});
  tree.addBundle("Outer.bundle", "");
  tree.addModelBundle("Outer.bundle/Contents/PlugIns/Inner.plugin", {"10,30"});
  tree.addModelBundle("Folder/Deeper/Deepest.plugin", {"10,40"});
  EXPECT_TRUE(creates(10, 20));
  EXPECT_TRUE(creates(10, 30));
  EXPECT_TRUE(creates(10, 40));
}

TEST_F(MemAPIFactoryTree, AFolderIsWalkedBeforeTheItemsAfterIt) {
  // "A.bundle" comes before "B.plugin": its nested plug-in is met first.
  tree.addBundle("A.bundle", "");
  tree.addDeclaringBundle("A.bundle/Contents/PlugIns/Inner.plugin", stringElements({"10,20"}));
  tree.addModelBundle("B.plugin", {"10,20"});
  EXPECT_FALSE(creates(10, 20));
}

TEST_F(MemAPIFactoryTree, SymbolicLinksAreNotEntered) {
  tree.addModelBundle("Model.plugin", {"10,20"});
  fs::create_directory_symlink(tree.plugInsFolder(), tree.plugInsFolder() / "Loop");
  fs::create_directories(tree.plugInsFolder() / "Real");
  fs::create_directory_symlink(tree.plugInsFolder() / "Real",
                               tree.plugInsFolder() / "Real" / "Back");
  EXPECT_TRUE(creates(10, 20));
}

TEST_F(MemAPIFactoryTree, WithoutPlugInsFolderNothingIsMade) {
  fs::remove_all(tree.plugInsFolder());
  EXPECT_FALSE(creates(10, 20));
}

TEST(MemAPIFactory, AnUnknownBundleHasNoPlugIns) {
  MemAPIFactory factory("com.velmor.tests.no-such-bundle");
  int index = -1;
  EXPECT_EQ(factory.create(10, 20, index), nullptr);
  EXPECT_EQ(index, -1);
}

}  // namespace
