#pragma once
// Chunk files: a format chunk that lists items with their types and a data
// chunk with their values, written from the image and recalled into it.
// Recall treats the buffer as outside data: every read is bounds-checked.

#include <ModelLib/CsmdCore.h>
#include <ModelLib/SmdFileLists.h>

#include <cstddef>
#include <vector>

// One chunk found by CsmdFile::_findTag; the numbers already in host order.
struct T_SMD_CHUNK {
  uint8_t byteOrder;  // 0 little-endian, anything else big-endian
  int32_t parameter;
  int32_t version;
  uint32_t size;
  const uint8_t* body;
};

class CsmdFile {
 public:
  static constexpr uint32_t kHeaderBytes = 32;
  static constexpr uint32_t kNameBytes = 16;
  // From this version on, format entries carry a type word.
  static constexpr int32_t kTypedVersion = 10100;

  explicit CsmdFile(CsmdCore& core) : core_(core) {}

  // The bytes GetCnvFileData will write; SMD_OK or the error of the first value
  // that cannot be read.
  int32_t GetCnvFileDataSize(uint32_t* size, int32_t version, const T_FILE_ITEM* list,
                             uint16_t channel);
  // Writes the chunk file into buffer, which holds capacity bytes: SMD_OK,
  // SMD_ERR_SIZE when it does not fit, or the error of the first value that cannot
  // be read (a file without that value would not match its own format body).
  int32_t GetCnvFileData(uint8_t* buffer, uint32_t capacity, const char* listName,
                         int32_t parameter, int32_t version, const T_FILE_ITEM* list,
                         uint16_t channel);
  // SMD_OK, SMD_RECALL_CHANGED when the post-processing changed something,
  // SMD_ERR_NO_CHUNK, SMD_ERR_FILE_UID or SMD_ERR_FILE_FORMAT. The file is checked
  // whole first; a refused one changes nothing.
  int32_t RecallFileData(const uint8_t* data, uint32_t size, const char* listName,
                         uint16_t taskFlags, uint16_t channel, uint32_t excluded,
                         uint32_t migrationMask);

  // Whether RecallFileData would take the file (SMD_OK) or which error refuses
  // it; changes nothing but the kept walk of the last format (not thread-safe,
  // as a recall is not).
  int32_t CheckFileData(const uint8_t* data, uint32_t size, const char* listName, uint16_t channel);

  // Finds the chunk named name (compared over 16 characters); false when it is
  // missing, runs past the buffer or follows an "END_CHUNK" of size 0.
  static bool _findTag(const uint8_t* buffer, size_t size, const char* name, T_SMD_CHUNK* chunk);

 private:
  struct Sizes {
    uint64_t format;
    uint64_t data;
  };
  // Walks the list; with non-null bodies also writes them.
  int32_t walk(int32_t version, const T_FILE_ITEM* list, uint16_t channel, uint8_t* format,
               uint8_t* data, Sizes* sizes);
  int32_t findBodies(const uint8_t* data, uint32_t size, const char* listName, T_SMD_CHUNK* format,
                     T_SMD_CHUNK* values);

  // One item's values for one of the file's channels, as a recall takes them.
  struct Step {
    const T_SMD_ITEM* target;  // null when no value goes anywhere
    uint32_t at;               // where the first value lies in the data body
    uint32_t start;            // where element 0 of the channel lies
    uint16_t elements;         // the file's values
    uint16_t located;          // how many of the first values have an element
    uint16_t into;             // the channel they go to
    uint8_t size;              // the file's bytes per value
    uint8_t stride;            // from one element to the next: 0 for an item of one
    bool isSigned;
    bool wide;  // every value and element read in one load (wideStep)
  };
  class Cursor;
  // Walks the format body and gives each step to visit. The values take
  // *bytes bytes; a format whose values would pass limit is refused where it
  // does, as the file's own values would run out there.
  template <class Visit>
  int32_t walkFormat(const T_SMD_CHUNK& format, uint16_t channel, uint64_t limit, uint64_t* bytes,
                     Visit visit);
  // Whether the bodies make a file a recall takes; *steps is the format's
  // plan, or null where the walk must be made as the values are taken.
  int32_t checkBodies(const T_SMD_CHUNK& format, const T_SMD_CHUNK& data, uint16_t channel,
                      const std::vector<Step>** steps);
  // Whether every value of the step, in a data body of valueBytes, and every
  // element it goes to can be read in one load of four bytes: the step's
  // checks made once for all of them, and for a kept plan once for every
  // file it serves.
  bool wideStep(const Step& step, uint64_t valueBytes) const;
  // The step's values, from where they lie in the data body, into the image.
  void applyStep(const Step& step, const T_SMD_CHUNK& values, uint16_t taskFlags, uint32_t excluded,
                 uint32_t* tasks, uint32_t* details);

  CsmdCore& core_;
  // The steps of the last format recalled, with what they were made from:
  // a device's files repeat one format, so its walk is made once. Kept only
  // for bodies of up to kPlannedBytes each.
  static constexpr uint32_t kPlannedBytes = 64 * 1024;
  std::vector<Step> plan_;
  std::vector<uint8_t> planFormat_;
  bool planned_ = false;
  bool planTyped_ = false;
  uint16_t planChannel_ = 0;
  uint64_t planBytes_ = 0;
};
