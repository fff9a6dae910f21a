/*
 * Saves a list of items as two chunks and recalls such a pair into the model. The format chunk
 * lists uids, types and channel markers; the data chunk holds bare values in the same order, so a
 * value can be found only by walking the format. Saving runs walk twice, first to measure and then
 * to write. Recalling finds both chunks, checks them against each other, turns the format into
 * steps and applies these under the platform lock. The steps are kept as a plan and used again
 * while format body, typing and channel stay the same.
 */
#include <ModelLib/CsmdFile.h>
#include <ModelLib/CsmdLib.h>

#include <algorithm>
#include <new>

namespace {

// The top bit tells a marker from a uid. walkFormat refuses other words with that bit, so uids in
// a file must stay below 0x8000.
constexpr uint16_t kMarkerWord = 0x8001;
// Shares the high byte of the type word with the item's kind, so a kind must stay below 0x40.
constexpr uint16_t kArrayTypeBit = 0x4000;
constexpr const char* kEndChunk = "END_CHUNK";

uint32_t read32(const uint8_t* p, bool bigEndian) {
  return bigEndian ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                   : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Words in the format body are big-endian whatever the header's byte order says; that byte governs
// the header numbers and the values.
void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

void put32le(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// "F_" or "D_" and the list name cut to 14 characters, zero-padded to 16.
void chunkName(char* out, char prefix, const char* listName) {
  // Clears one byte more than the name field, so out must hold kNameBytes + 1 characters.
  CsmdLib::MemSet(reinterpret_cast<uint8_t*>(out), 0, CsmdFile::kNameBytes + 1);
  out[0] = prefix;
  out[1] = '_';
  CsmdLib::StrNcpy(out + 2, listName, CsmdFile::kNameBytes - 2);
  out[CsmdFile::kNameBytes] = 0;
}

void writeHeader(uint8_t* at, char prefix, const char* listName, int32_t parameter, int32_t version,
                 uint32_t size) {
  char name[CsmdFile::kNameBytes + 1];
  chunkName(name, prefix, listName);
  // Clearing the header also leaves byte 16 at 0, which _findTag reads as little-endian. This
  // agrees with put32le and with the value bytes that walk writes.
  CsmdLib::MemSet(at, 0, CsmdFile::kHeaderBytes);
  CsmdLib::MemNcpy(at, reinterpret_cast<const uint8_t*>(name), CsmdFile::kNameBytes);
  put32le(at + 20, uint32_t(parameter));
  put32le(at + 24, uint32_t(version));
  put32le(at + 28, size);
}

// A value of size 1, 2 or 4 bytes from the first of four readable bytes, in
// the given byte order, sign- or zero-extended: one load and two shifts in
// place of a branch on the size, which changes from one entry to the next.
int32_t wideValue(const uint8_t* p, uint8_t size, bool bigEndian, bool isSigned) {
  // The value is moved to the top of the word and shifted down again, which drops the foreign
  // bytes and extends the sign. For bytes 12 34 56 78 and size 2, big-endian gives 0x12345678 >>
  // 16 = 0x1234, little-endian 0x34120000 >> 16 = 0x3412. Size 0 would shift by 32, which is
  // undefined.
  const uint32_t unused = 32 - 8u * size;
  const uint32_t word =
      uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  const uint32_t top = bigEndian ? __builtin_bswap32(word) : word << unused;
  return isSigned ? int32_t(top) >> unused : int32_t(top >> unused);
}

}  // namespace

// Reads a body front to back without ever passing its end.
class CsmdFile::Cursor {
 public:
  Cursor(const uint8_t* body, uint32_t size) : at_(body), left_(size) {}
  bool empty() const { return left_ == 0; }
  bool word(uint16_t* w) {
    if (left_ < 2) return false;
    *w = uint16_t((at_[0] << 8) | at_[1]);
    take(2);
    return true;
  }
  // A value of size bytes in the given byte order, sign- or zero-extended.
  bool value(uint8_t size, bool bigEndian, bool isSigned, int32_t* v) {
    // On a short body neither *v nor the position changes.
    if (left_ < size) return false;
    const uint8_t* p = at_;
    // wideValue loads four bytes whatever the size, so the last values of a body may have to take
    // the loop below.
    if (left_ >= 4 && size >= 1 && size <= 4) {
      take(size);
      *v = wideValue(p, size, bigEndian, isSigned);
      return true;
    }
    uint32_t raw = 0;
    for (uint8_t i = 0; i < size; ++i) raw = (raw << 8) | p[bigEndian ? i : size - 1 - i];
    take(size);
    if (isSigned && size < 4) {
      const uint32_t sign = 1u << (8 * size - 1);
      // Extends the sign without a branch: for size 1, 0xFE ^ 0x80 is 0x7E, and 0x7E - 0x80 is -2.
      raw = (raw ^ sign) - sign;
    }
    *v = int32_t(raw);
    return true;
  }

 private:
  void take(uint32_t n) {
    at_ += n;
    left_ -= n;
  }
  const uint8_t* at_;
  uint32_t left_;
};

// Finds the first chunk with the given name. The returned body points into buffer, which must
// outlive the chunk; chunk is left alone when nothing is found.
bool CsmdFile::_findTag(const uint8_t* buffer, size_t size, const char* name, T_SMD_CHUNK* chunk) {
  if (buffer == nullptr || name == nullptr || chunk == nullptr) return false;
  size_t position = 0;
  // position never passes size, so size - position cannot wrap; the body's size is
  // compared with what remains rather than added to the position.
  while (size - position >= kHeaderBytes) {
    const uint8_t* header = buffer + position;
    // Each header carries its own byte order, so the size must not be read before this byte.
    const bool bigEndian = header[16] != 0;
    const uint32_t bodySize = read32(header + 28, bigEndian);
    if (bodySize > size - position - kHeaderBytes) return false;
    const char* chunkName = reinterpret_cast<const char*>(header);
    // An empty end chunk stops the search, so chunks behind it are not seen.
    if (bodySize == 0 && CsmdLib::StrNcmp(chunkName, kEndChunk, kNameBytes) == 0) return false;
    if (CsmdLib::StrNcmp(chunkName, name, kNameBytes) == 0) {
      chunk->byteOrder = header[16];
      chunk->parameter = int32_t(read32(header + 20, bigEndian));
      chunk->version = int32_t(read32(header + 24, bigEndian));
      chunk->size = bodySize;
      chunk->body = header + kHeaderBytes;
      return true;
    }
    position += kHeaderBytes + bodySize;
  }
  return false;
}

// Measures both bodies, and writes them too when format and data are given. Sizing and writing
// share this one path so that the measured sizes fit the later write, provided the list and model
// do not change in between.
int32_t CsmdFile::walk(int32_t version, const T_FILE_ITEM* list, uint16_t channel, uint8_t* format,
                       uint8_t* data, Sizes* sizes) {
  if (list == nullptr) return SMD_ERR_ARGUMENT;
  CsmdModel& model = core_.Model();
  const bool every = channel == SMD_ALL_CHANNELS;
  const bool typed = version >= kTypedVersion;
  // Until a marker says otherwise, an every-channel save writes one channel per item, which is
  // also what walkFormat assumes.
  uint16_t channels = 1;
  *sizes = {0, 0};
  for (const T_FILE_ITEM* entry = list; entry->kind != SMD_FILE_END; ++entry) {
    if (entry->kind & SMD_FILE_MARKER) {
      // A one-slot save leaves markers out, so its values read back as a one-channel group that
      // can go to any slot.
      if (!every) continue;
      channels = uint16_t(entry->kind & SMD_FILE_MARKER_CHANNELS);
      if (format != nullptr) {
        put16(format + sizes->format, kMarkerWord);
        put16(format + sizes->format + 2, channels);
      }
      sizes->format += 4;
      continue;
    }
    if (entry->kind != SMD_FILE_ITEM) continue;
    const T_SMD_ITEM* item = model.Item(uint32_t(entry->item));
    if (item == nullptr) return SMD_ERR_STORAGE;
    const bool array = item->count & SMD_COUNT_ARRAY;
    const uint16_t elements = smd_ElementCount(*item);
    if (format != nullptr) {
      uint8_t* at = format + sizes->format;
      put16(at, item->uid);
      if (typed) {
        // Kind goes to the high byte and size to the low one: kind 2 with size 2 and the array bit
        // gives 0x4202, followed by the element count.
        put16(at + 2, uint16_t((item->kind << 8) | item->size | (array ? kArrayTypeBit : 0)));
        if (array) put16(at + 4, elements);
      }
    }
    // Must match the bytes put above: uid, then type if typed, then count if an array.
    sizes->format += typed ? (array ? 6 : 4) : 2;
    const uint16_t first = every ? 0 : channel;
    const uint32_t last = every ? channels : uint32_t(channel) + 1;
    for (uint32_t ch = first; ch < last; ++ch) {
      for (uint16_t index = 0; index < elements; ++index) {
        int32_t value = 0;
        // Property 7 is the current value. One unreadable element fails the whole save.
        const int32_t read = core_.GetItemDataForFile(7, index, &value, item, uint16_t(ch));
        if (read < 0) return read;
        if (data != nullptr) {
          for (uint8_t b = 0; b < item->size; ++b) {
            data[sizes->data + b] = uint8_t(uint32_t(value) >> (8 * b));
          }
        }
        sizes->data += item->size;
      }
    }
  }
  return SMD_OK;
}

// Gives the capacity that GetCnvFileData needs for the same arguments. A single two-byte item in a
// typed version takes 4 format and 2 data bytes, plus the two headers.
int32_t CsmdFile::GetCnvFileDataSize(uint32_t* size, int32_t version, const T_FILE_ITEM* list,
                                     uint16_t channel) {
  if (size == nullptr) return SMD_ERR_ARGUMENT;
  Sizes sizes{};
  const int32_t result = walk(version, list, channel, nullptr, nullptr, &sizes);
  if (result < 0) return result;
  const uint64_t total = sizes.format + sizes.data + 2 * kHeaderBytes;
  if (total > UINT32_MAX) return SMD_ERR_SIZE;
  *size = uint32_t(total);
  return SMD_OK;
}

int32_t CsmdFile::GetCnvFileData(uint8_t* buffer, uint32_t capacity, const char* listName,
                                 int32_t parameter, int32_t version, const T_FILE_ITEM* list,
                                 uint16_t channel) {
  if (buffer == nullptr || listName == nullptr) return SMD_ERR_ARGUMENT;
  CsmdPlatform& platform = core_.Model().Platform();
  // Held across both walks, so the sizes and the values come from one state of the model.
  platform.Lock();
  Sizes sizes{};
  int32_t result = walk(version, list, channel, nullptr, nullptr, &sizes);
  // Tested before the first byte is written, so a buffer that is too small stays untouched.
  if (result >= 0 && sizes.format + sizes.data + 2 * kHeaderBytes > capacity) {
    result = SMD_ERR_SIZE;
  }
  if (result >= 0) {
    uint8_t* format = buffer + kHeaderBytes;
    // The buffer holds format header, format body, data header and data body without gaps.
    uint8_t* data = format + sizes.format + kHeaderBytes;
    result = walk(version, list, channel, format, data, &sizes);
    writeHeader(buffer, 'F', listName, parameter, version, uint32_t(sizes.format));
    writeHeader(format + sizes.format, 'D', listName, parameter, version, uint32_t(sizes.data));
  }
  platform.Unlock();
  return result;
}

// Walks a format body and hands visit one step per file channel of each item, including values
// that cannot be stored, whose steps have no target. limit is the size of the data body; on
// success bytes is the number of value bytes the format calls for. Nothing is written to the image
// here, so the walk can serve as a check.
template <class Visit>
int32_t CsmdFile::walkFormat(const T_SMD_CHUNK& format, uint16_t channel, uint64_t limit,
                             uint64_t* bytes, Visit visit) {
  CsmdModel& model = core_.Model();
  const bool every = channel == SMD_ALL_CHANNELS;
  const bool typed = format.version >= kTypedVersion;
  Cursor entries(format.body, format.size);
  // The file's own channel count of the items that follow: the values are
  // always read for each of them, so a file written for every slot stays in
  // step when one slot is recalled from it.
  uint16_t fileChannels = 1;
  *bytes = 0;
  while (!entries.empty()) {
    uint16_t word = 0;
    if (!entries.word(&word)) return SMD_ERR_FILE_FORMAT;
    if (word & 0x8000) {
      if (word != kMarkerWord || !entries.word(&fileChannels)) return SMD_ERR_FILE_FORMAT;
      // One slot from a group of several takes that slot's values; a group
      // without the slot cannot give them.
      if (!every && fileChannels != 1 && channel >= fileChannels) return SMD_ERR_FILE_FORMAT;
      continue;
    }
    const uint16_t uid = word;
    const T_SMD_ITEM* item = model.Item(uid);
    const T_SMD_ITEM* target = nullptr;
    uint8_t size = 0;
    uint16_t elements = 1;
    bool isSigned = false;
    if (typed) {
      uint16_t type = 0;
      if (!entries.word(&type)) return SMD_ERR_FILE_FORMAT;
      if (type & kArrayTypeBit) {
        if (!entries.word(&elements)) return SMD_ERR_FILE_FORMAT;
        // The top bit of the count is ignored, and a count of 0 is read as 1.
        elements &= 0x7FFF;
        if (elements == 0) elements = 1;
      }
      size = uint8_t(type & 0xFF);
      if (size != 1 && size != 2 && size != 4) return SMD_ERR_FILE_FORMAT;
      const uint8_t kind = uint8_t((type & ~kArrayTypeBit) >> 8);
      isSigned = kind == SMD_KIND_SIGNED;
      // An unknown item, or one whose kind has changed, gets no target. Its values are stepped
      // over, since the type word still tells how long they are.
      if (item != nullptr && item->kind == kind) target = item;
    } else {
      // Without a type word only the model knows the length, so an unknown uid would put all later
      // values out of step and the file is refused.
      if (item == nullptr) return SMD_ERR_FILE_UID;
      size = item->size;
      elements = smd_ElementCount(*item);
      isSigned = item->kind == SMD_KIND_SIGNED;
      target = item;
      if (size != 1 && size != 2 && size != 4) return SMD_ERR_FILE_FORMAT;
    }
    // Only the destination moves to the aliased item; size and element count stay those of the
    // file entry.
    if (target != nullptr && target->aliasUid != SMD_NO_ALIAS)
      target = model.Item(target->aliasUid);
    // Up to 4 * 65535 * 32767 bytes do not fit in 32 bits. The subtraction below cannot wrap, as
    // bytes never passes limit.
    const uint64_t need = uint64_t(size) * fileChannels * elements;
    if (need > limit - *bytes) return SMD_ERR_FILE_FORMAT;
    const uint64_t first = *bytes;
    *bytes += need;
    // Values lie channel by channel, each with all its elements. With first 10, size 2 and 3
    // elements, channel 2 starts at 10 + 2 * 2 * 3 = 22.
    for (uint32_t ch = 0; ch < fileChannels; ++ch) {
      // Every channel: each value to its own channel. One slot: the value of
      // that slot, or the only one of a one-channel group. A value the
      // engine refuses (channel or index beyond the item) is skipped: the
      // elements that lie inside the item and the image come first.
      Step step{nullptr,  uint32_t(first + uint64_t(ch) * size * elements),
                0,        elements,
                0,        every ? uint16_t(ch) : channel,
                size,     0,
                isSigned, false};
      uint64_t start = 0;
      if ((every || fileChannels == 1 || ch == channel) && target != nullptr &&
          model.LocateItemChannel(*target, step.into, &start) >= 0) {
        uint32_t offset = 0;
        // Counting stops at the first refused element, so located is the length of a leading run
        // that applyStep can store without locating again.
        while (step.located < elements &&
               model.LocateElement(*target, start, step.located, &offset) >= 0) {
          ++step.located;
        }
        if (step.located != 0) {
          step.target = target;
          step.start = uint32_t(start);
          // The image advances by the target's own size, while the file advances by step.size; the
          // two may differ in a typed file.
          step.stride = (target->count & SMD_COUNT_ARRAY) ? target->size : 0;
        }
      }
      visit(step);
    }
  }
  return SMD_OK;
}

// Accepts a format only if it can be walked and accounts for exactly the bytes of the data body.
// On success steps points to the plan, or is null when none could be kept and the caller must walk
// again. The pointer holds until a later call builds another plan.
int32_t CsmdFile::checkBodies(const T_SMD_CHUNK& format, const T_SMD_CHUNK& data, uint16_t channel,
                              const std::vector<Step>** steps) {
  const bool typed = format.version >= kTypedVersion;
  uint64_t bytes = 0;
  *steps = nullptr;
  // The byte order is not compared, because steps hold only positions and applyStep takes the
  // order from the data chunk.
  if (planned_ && planTyped_ == typed && planChannel_ == channel &&
      planFormat_.size() == format.size &&
      std::equal(planFormat_.begin(), planFormat_.end(), format.body)) {
    *steps = &plan_;
    bytes = planBytes_;
  } else if (data.size <= kPlannedBytes && format.size <= kPlannedBytes) {
    // Cleared before the old plan is overwritten, so that a refused format or a failed allocation
    // cannot leave a half-built plan marked as usable.
    planned_ = false;
    try {
      planFormat_.assign(format.body, format.body + format.size);
      plan_.clear();
      const int32_t walked = walkFormat(format, channel, data.size, &bytes,
                                        [this](const Step& step) { plan_.push_back(step); });
      if (walked < 0) return walked;
      // A file the plan serves has exactly these value bytes.
      for (Step& step : plan_) step.wide = wideStep(step, bytes);
      planned_ = true;
      planTyped_ = typed;
      planChannel_ = channel;
      planBytes_ = bytes;
      *steps = &plan_;
    } catch (const std::bad_alloc&) {
      planned_ = false;
    }
  }
  // Bodies too large for a plan, or a lack of memory, end up here: the same check without storing
  // steps. walkFormat starts bytes at 0 again, so an abandoned walk does not count.
  if (*steps == nullptr) {
    const int32_t walked = walkFormat(format, channel, data.size, &bytes, [](const Step&) {});
    if (walked < 0) return walked;
  }
  // Values the format does not account for: the two bodies are out of step.
  return bytes == data.size ? SMD_OK : SMD_ERR_FILE_FORMAT;
}

// Tells whether four bytes can be read at every element, both in the values and in the image.
// Three one-byte values from position 10 end with a load of bytes 12 to 15, so at least 16 value
// bytes are needed. located is tested first, because a step without it has no target and located -
// 1 would wrap.
bool CsmdFile::wideStep(const Step& step, uint64_t valueBytes) const {
  return step.located != 0 && CsmdModel::Readable(*step.target) &&
         step.at + uint64_t(step.located - 1) * step.size + 4 <= valueBytes &&
         step.start + uint64_t(step.located - 1) * step.stride + 4 <= core_.Model().ImageSize();
}

// Stores the located elements of one step and gathers task bits for the caller's single SetFlg.
// Results of the writes are not looked at, so one refused value does not stop the recall.
[[gnu::always_inline]] inline void CsmdFile::applyStep(const Step& step, const T_SMD_CHUNK& values,
                                                       uint16_t taskFlags, uint32_t excluded,
                                                       uint32_t* tasks, uint32_t* details) {
  // The values are known to be there.
  const bool bigEndian = values.byteOrder != 0;
  const uint8_t* at = values.body + step.at;
  if (step.wide) {
    for (uint16_t index = 0; index < step.located; ++index) {
      core_.SetWideAtForFile(
          taskFlags, index, step.start + uint32_t(index) * step.stride,
          wideValue(at + uint32_t(index) * step.size, step.size, bigEndian, step.isSigned),
          *step.target, step.into, excluded, tasks, details);
    }
    return;
  }
  // Steps too near the end of the values or the image for four-byte access take this path, as do
  // items that CsmdModel::Readable turns down.
  Cursor cursor(at, values.size - step.at);
  for (uint16_t index = 0; index < step.located; ++index) {
    int32_t value = 0;
    cursor.value(step.size, bigEndian, step.isSigned, &value);
    core_.SetItemDataAtForFile(SMD_FLG_CLAMP, taskFlags, index,
                               step.start + uint32_t(index) * step.stride, &value, step.target,
                               step.into, excluded, tasks, details);
  }
}

// Names are cut to 14 characters, so lists that share their first 14 characters look for the same
// chunks.
int32_t CsmdFile::findBodies(const uint8_t* data, uint32_t size, const char* listName,
                             T_SMD_CHUNK* format, T_SMD_CHUNK* values) {
  if (listName == nullptr) return SMD_ERR_ARGUMENT;
  char formatName[kNameBytes + 1];
  char dataName[kNameBytes + 1];
  chunkName(formatName, 'F', listName);
  chunkName(dataName, 'D', listName);
  if (!_findTag(data, size, formatName, format) || !_findTag(data, size, dataName, values)) {
    return SMD_ERR_NO_CHUNK;
  }
  return SMD_OK;
}

// Runs the same check as RecallFileData without touching the image. It also leaves the plan
// behind, so a recall of the same layout and channel need not walk the format again.
int32_t CsmdFile::CheckFileData(const uint8_t* data, uint32_t size, const char* listName,
                                uint16_t channel) {
  T_SMD_CHUNK format{};
  T_SMD_CHUNK values{};
  const int32_t found = findBodies(data, size, listName, &format, &values);
  if (found < 0) return found;
  const std::vector<Step>* steps = nullptr;
  return checkBodies(format, values, channel, &steps);
}

int32_t CsmdFile::RecallFileData(const uint8_t* data, uint32_t size, const char* listName,
                                 uint16_t taskFlags, uint16_t channel, uint32_t excluded,
                                 uint32_t migrationMask) {
  T_SMD_CHUNK format{};
  T_SMD_CHUNK values{};
  const int32_t found = findBodies(data, size, listName, &format, &values);
  if (found < 0) return found;
  // The whole file is checked first: a refused one changes nothing.
  const std::vector<Step>* steps = nullptr;
  const int32_t checked = checkBodies(format, values, channel, &steps);
  if (checked < 0) return checked;
  CsmdModel& model = core_.Model();
  // The lock spans values, post-processing and signalling, so another task that takes it cannot
  // see a half-recalled model.
  model.Platform().Lock();
  uint32_t tasks = 0;
  uint32_t details = 0;
  if (steps != nullptr) {
    for (const Step& step : *steps) applyStep(step, values, taskFlags, excluded, &tasks, &details);
  } else {
    uint64_t bytes = 0;
    // Without a plan the format is walked a second time, and each step is applied as soon as it is
    // found. The result is not tested, as checkBodies has already accepted this walk.
    walkFormat(format, channel, values.size, &bytes, [&](Step step) {
      step.wide = wideStep(step, values.size);
      applyStep(step, values, taskFlags, excluded, &tasks, &details);
    });
  }
  uint32_t postTasks = 0;
  uint32_t postDetails = 0;
  // Runs after all values are in place. Its bits are gathered apart from those of the values
  // because they alone decide the return code.
  model.RecallPostProcess(format.version, migrationMask, channel, excluded, &postTasks,
                          &postDetails);
  core_.SetFlg(taskFlags & SMD_TASKFLG_OWN, taskFlags & SMD_TASKFLG_OTHERS, tasks | postTasks,
               details | postDetails);
  model.Platform().Unlock();
  // Tells the caller that post-processing reported details of its own, beyond the values taken
  // from the file.
  return postDetails != 0 ? SMD_RECALL_CHANGED : SMD_OK;
}
