/*
 * Checks how three keys and a type are packed into one tag and found again by key, tag or
 * position. A container is built for one type, and its lookups reject tags of another.
 */
#include <TagContainer.h>
#include <gtest/gtest.h>

namespace {

TEST(TagContainer, TagsAreTypeAndKeysByAddition) {
  // For type 1 and keys 374, 1 and 2: 0x10000000 + 0x1760000 + 0x100 + 2 = 0x11760102.
  EXPECT_EQ(TagContainer::_createTag(1, 374, 1, 2), 0x11760102);
  EXPECT_EQ(TagContainer::_createTag(2, 5, 15, 1), 0x20050F01);
  EXPECT_EQ(TagContainer::_createTag(4, 16, 9, 0), 0x40100900);
  // A second key of 256 carries into the first, as plain addition does.
  EXPECT_EQ(TagContainer::_createTag(1, 0, 256, 0), TagContainer::_createTag(1, 1, 0, 0));
}

TEST(TagContainer, SetTagTwiceFailsTheSecondTimeAndKeepsTheMap) {
  TagContainer tags(1);
  int32_t tag = 0;
  EXPECT_TRUE(tags.setTag(tag, 3, 0, 1));
  EXPECT_EQ(tag, 0x10030001);
  // Cleared so that the next check proves the refused call still writes the tag.
  tag = 0;
  EXPECT_FALSE(tags.setTag(tag, 3, 0, 1));
  EXPECT_EQ(tag, 0x10030001);
  int32_t only = 0;
  EXPECT_TRUE(tags.getTagByIndex(only, 0));
  EXPECT_EQ(only, 0x10030001);
  EXPECT_FALSE(tags.getTagByIndex(only, 1));
  EXPECT_TRUE(tags.isContain(3, 0, 1));
  EXPECT_TRUE(tags.isContain(0x10030001));
}

TEST(TagContainer, AnotherTypesTagIsNotSearched) {
  TagContainer tags(1);
  int32_t tag = 0;
  tags.setTag(tag, 1, 0, 0);
  // Nines match no stored key, so a failed lookup that wrote to them would show.
  unsigned short a = 9, b = 9, c = 9;
  EXPECT_FALSE(tags.getKeyByTag(a, b, c, TagContainer::_createTag(4, 1, 0, 0)));
  EXPECT_EQ(a, 9);
  EXPECT_FALSE(tags.checkBaseTag(0x40010000));
  EXPECT_TRUE(tags.checkBaseTag(0x10010000));
  EXPECT_FALSE(tags.isContain(0x40010000));
  // The type fits here, but no such key was set.
  EXPECT_FALSE(tags.getKeyByTag(a, b, c, 0x10020000));
  EXPECT_TRUE(tags.getKeyByTag(a, b, c, 0x10010000));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 0);
}

// The sorted tags are 0x20000100, 0x20050000 and 0x20050301, so the keys set first come last, at
// position 2.
TEST(TagContainer, PositionsFollowTheAscendingTags) {
  TagContainer tags(2);
  int32_t tag = 0;
  EXPECT_FALSE(tags.getTagByIndex(tag, 0));
  tags.setTag(tag, 5, 3, 1);
  tags.setTag(tag, 0, 1, 0);
  tags.setTag(tag, 5, 0, 0);
  EXPECT_TRUE(tags.getTagByIndex(tag, 0));
  EXPECT_EQ(tag, 0x20000100);
  unsigned short a = 0, b = 0, c = 0;
  EXPECT_TRUE(tags.getKeyByIndex(a, b, c, 2));
  EXPECT_EQ(std::vector<unsigned short>({a, b, c}), std::vector<unsigned short>({5, 3, 1}));
  EXPECT_FALSE(tags.getKeyByIndex(a, b, c, 3));
}

}  // namespace
