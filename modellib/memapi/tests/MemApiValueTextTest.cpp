// The text of a value without a text of its own against "%d" through
// snprintf, for every parameter's limits and the values beside them, into
// buffers of every size down to one byte.
#include <ModelLib/SmdLayout.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "MemApiFixture.h"

namespace {

class MemApiValueTextTest : public MemApiFixture {};

TEST_F(MemApiValueTextTest, NumbersAreWrittenAsPrintfWritesThem) {
  int numbers = 0;
  for (IMemAPI* memApi : {qk10, qk20}) {
    for (uint16_t id = 0; id < SMD_ITEM_UID_MAX; ++id) {
      int32_t minimum = 0;
      int32_t maximum = 0;
      if (memApi->GetPrmMinMax(id, 0, &minimum, &maximum) != S_OK) continue;
      for (int64_t wide : {int64_t(minimum), int64_t(minimum) + 1, int64_t(maximum) - 1,
                           int64_t(maximum), int64_t(0), int64_t(-1)}) {
        if (wide < minimum || wide > maximum) continue;
        const auto value = int32_t(wide);
        char full[64] = {};
        ASSERT_EQ(memApi->GetStringFromValue(id, 0, value, full, sizeof full), S_OK) << id;
        char printed[64];
        std::snprintf(printed, sizeof printed, "%d", int(value));
        // A value with a text of its own is not a number's text.
        if (std::strcmp(full, printed) != 0) continue;
        ++numbers;
        for (uint16_t size = 1; size <= std::strlen(printed) + 1; ++size) {
          char cut[64];
          std::memset(cut, 0x55, sizeof cut);
          char expected[64];
          std::memset(expected, 0x55, sizeof expected);
          std::snprintf(expected, size, "%d", int(value));
          memApi->GetStringFromValue(id, 0, value, cut, size);
          ASSERT_EQ(std::string(cut, size), std::string(expected, size))
              << "id " << id << " value " << value << " size " << size;
        }
      }
    }
  }
  EXPECT_GT(numbers, 0);
}

}  // namespace
