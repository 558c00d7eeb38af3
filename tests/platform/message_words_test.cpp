// Two words in one message parameter: what goes in comes back, negative coordinates included,
// and the packed value is never sign-extended past its 32 bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/windows_types.h"

namespace {

TEST(MessageWordsTest, PackAndReadBack) {
  const struct {
    int low;
    int high;
    LPARAM packed;
  } cases[] = {
      {0, 0, 0},
      {12, 34, 0x00220000 | 12},
      {604, 422, (422 << 16) | 604},
      {-7, -9, 0xFFF7FFF9},
      {-1, 0, 0x0000FFFF},
      {0, -1, 0xFFFF0000},
      {32767, -32768, 0x80007FFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + ", " + std::to_string(c.high));
    EXPECT_EQ(MakeLParam(c.low, c.high), c.packed);
    EXPECT_EQ(MakeWParam(c.low, c.high), static_cast<WPARAM>(c.packed));
    EXPECT_EQ(LowWordSigned(static_cast<std::uintptr_t>(c.packed)), c.low);
    EXPECT_EQ(HighWordSigned(static_cast<std::uintptr_t>(c.packed)), c.high);
    EXPECT_EQ(LowWord(static_cast<std::uintptr_t>(c.packed)),
              static_cast<unsigned>(c.low) & 0xFFFF);
    EXPECT_EQ(HighWord(static_cast<std::uintptr_t>(c.packed)),
              static_cast<unsigned>(c.high) & 0xFFFF);
  }
  // Bits above a word are dropped, as Windows' own packing drops them.
  EXPECT_EQ(MakeLParam(0x12345, 0x6789A), 0x789A2345);
}

}  // namespace
