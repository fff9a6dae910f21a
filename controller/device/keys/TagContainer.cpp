/*
 * Packs a type and three keys into one tag and finds either from the other. setTag stores the keys
 * beside the tag, and lookups read them back from the map instead of unpacking the number. Lookups
 * by tag test the type bits first; lookups by index follow the map's ascending order.
 */
#include "TagContainer.h"

#include <iterator>

// Type 2 with keys 3, 1 and 5 gives 0x20030105. A second key of 256 carries into the place of
// first.
int32_t TagContainer::_createTag(unsigned short type, unsigned short first, unsigned short second,
                                 unsigned short third) {
  // Plain addition, as the tag is defined; unsigned so that no key can overflow.
  return int32_t((uint32_t(type) << 28) + (uint32_t(first) << 16) + (uint32_t(second) << 8) +
                 uint32_t(third));
}

bool TagContainer::setTag(int32_t& tag, unsigned short first, unsigned short second,
                          unsigned short third) {
  tag = _createTag(type_, first, second, third);
  // A tag already present keeps its stored keys.
  if (checkBaseTag(tag) && tags_.contains(tag)) return false;
  tags_[tag] = {first, second, third};
  return true;
}

bool TagContainer::isContain(int32_t tag) const {
  return checkBaseTag(tag) && tags_.contains(tag);
}

bool TagContainer::isContain(unsigned short first, unsigned short second,
                             unsigned short third) const {
  return isContain(_createTag(type_, first, second, third));
}

bool TagContainer::checkBaseTag(int32_t tag) const {
  // One common type bit is enough; a tag of 0 does not pass.
  return (tag & typeMask()) != 0;
}

bool TagContainer::getKeyByTag(unsigned short& first, unsigned short& second, unsigned short& third,
                               int32_t tag) const {
  if (!checkBaseTag(tag)) return false;
  auto found = tags_.find(tag);
  if (found == tags_.end()) return false;
  first = found->second.first;
  second = found->second.second;
  third = found->second.third;
  return true;
}

bool TagContainer::getTagByIndex(int32_t& tag, unsigned short index) const {
  if (index >= tags_.size()) return false;
  // Steps through the map from its start; a lower tag added later moves the positions above it.
  tag = std::next(tags_.begin(), index)->first;
  return true;
}

bool TagContainer::getKeyByIndex(unsigned short& first, unsigned short& second,
                                 unsigned short& third, unsigned short index) const {
  if (index >= tags_.size()) return false;
  const Keys& keys = std::next(tags_.begin(), index)->second;
  first = keys.first;
  second = keys.second;
  third = keys.third;
  return true;
}
