#pragma once
// Chunk files: a format chunk that lists items with their types and a data
// chunk with their values, written from the image and recalled into it.
// Recall treats the buffer as outside data: every read is bounds-checked.

#include <ModelLib/CsmdCore.h>
#include <ModelLib/SmdFileLists.h>

#include <cstddef>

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
  // it; changes nothing.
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
  // Walks both bodies in step; writes only when apply is set.
  int32_t recallBodies(const T_SMD_CHUNK& format, const T_SMD_CHUNK& data, uint16_t taskFlags,
                       uint16_t channel, uint32_t excluded, bool apply, uint32_t* tasks,
                       uint32_t* details);

  CsmdCore& core_;
};
