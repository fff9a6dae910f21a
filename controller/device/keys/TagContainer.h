#pragma once
// The tags of one controller's values, in ascending order, each with its three
// keys. A tag is (type << 28) + (first << 16) + (second << 8) + third.

#include <cstdint>
#include <map>

class TagContainer {
 public:
  // type: 1 parameters, 2 meters, 4 status items and function commands.
  explicit TagContainer(unsigned short type) : type_(type) {}
  virtual ~TagContainer() = default;

  static int32_t _createTag(unsigned short type, unsigned short first, unsigned short second,
                            unsigned short third);

  // The tag is written in every case; false when it is in the map already.
  bool setTag(int32_t& tag, unsigned short first, unsigned short second, unsigned short third);
  bool isContain(int32_t tag) const;
  bool isContain(unsigned short first, unsigned short second, unsigned short third) const;
  // Whether the tag carries this container's type bits.
  bool checkBaseTag(int32_t tag) const;
  bool getKeyByTag(unsigned short& first, unsigned short& second, unsigned short& third,
                   int32_t tag) const;
  // Positions in ascending order of the tags.
  bool getTagByIndex(int32_t& tag, unsigned short index) const;
  bool getKeyByIndex(unsigned short& first, unsigned short& second, unsigned short& third,
                     unsigned short index) const;

 private:
  struct Keys {
    unsigned short first;
    unsigned short second;
    unsigned short third;
  };

  int32_t typeMask() const { return int32_t(uint32_t(type_) << 28); }

  unsigned short type_;
  std::map<int32_t, Keys> tags_;
};
