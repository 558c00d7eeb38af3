// The reference loop's own measurement and frame: they must match what the program does, or the
// ratio the benchmark prints compares different things.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "frame_rate.h"
#include "harness/block_digits.h"

namespace {

constexpr std::int64_t kSecond = 1000000000;

struct RateCase {
  const char* name;
  std::int64_t frames;      // frames drawn, evenly spread; the last one at `elapsed`
  std::int64_t elapsed_ns;  // since the interval opened
  bool closes;
  std::int32_t rate;
};

class FrameRateTest : public testing::TestWithParam<RateCase> {};

TEST_P(FrameRateTest, ClosesAndRoundsLikeTheCaption) {
  const RateCase& c = GetParam();
  bench::FrameRate rate(5 * kSecond, kSecond);
  std::int32_t shown = -1;
  bool closed = false;
  for (std::int64_t i = 1; i <= c.frames; ++i) {
    const std::int64_t now = 5 * kSecond + (i == c.frames ? c.elapsed_ns : 1000 * i);
    closed = rate.Frame(now, &shown);
    if (i < c.frames) {
      ASSERT_FALSE(closed) << "frame " << i;
    }
  }
  EXPECT_EQ(closed, c.closes);
  if (c.closes) {
    EXPECT_EQ(shown, c.rate);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameRateTest,
    testing::Values(RateCase{"JustUnderASecond", 10, kSecond - 1, false, 0},
                    RateCase{"ExactlyOneSecond", 60, kSecond, true, 60},
                    RateCase{"OneAndAHalfRoundsUp", 3, 2 * kSecond, true, 2},
                    RateCase{"TwoAndAHalfRoundsToEven", 5, 2 * kSecond, true, 2},
                    RateCase{"BelowAHalfRoundsDown", 1, 2500000000, true, 0},
                    RateCase{"ThreeAndAHalfRoundsToEven", 7, 2 * kSecond, true, 4}),
    [](const testing::TestParamInfo<RateCase>& info) { return info.param.name; });

TEST(FrameRate, NextIntervalStartsAtTheClosingFrame) {
  bench::FrameRate rate(0, kSecond);
  std::int32_t shown = 0;
  ASSERT_TRUE(rate.Frame(kSecond + kSecond / 2, &shown));  // 1 frame in 1.5 s
  EXPECT_EQ(shown, 1);
  // Counting restarts at zero and time at 1.5 s: 4 frames up to 2.5 s make exactly 4 fps.
  EXPECT_FALSE(rate.Frame(2 * kSecond, &shown));
  EXPECT_FALSE(rate.Frame(2 * kSecond + 1, &shown));
  EXPECT_FALSE(rate.Frame(2 * kSecond + 2, &shown));
  ASSERT_TRUE(rate.Frame(2 * kSecond + kSecond / 2, &shown));
  EXPECT_EQ(shown, 4);
}

// A counter without a frequency: no ticks is never a closed interval (0 / 0 is NaN, and a NaN
// rate converted to an integer is undefined); with ticks the rate is 0, as the caption shows.
TEST(FrameRate, ZeroCounterFrequencyGivesADefinedRate) {
  bench::FrameRate rate(100, 0);
  std::int32_t shown = -1;
  EXPECT_FALSE(rate.Frame(100, &shown));
  EXPECT_FALSE(rate.Frame(100, &shown));
  ASSERT_TRUE(rate.Frame(600, &shown));
  EXPECT_EQ(shown, 0);
}

std::vector<std::pair<int, int>> Quads(std::int64_t value, int x, int y) {
  std::vector<std::pair<int, int>> quads;
  harness::ForEachQuad(value, x, y, [&](int left, int top) { quads.emplace_back(left, top); });
  return quads;
}

TEST(BlockDigits, EachDigitHasItsNumberOfCells) {
  const int expected[10] = {42, 25, 33, 32, 26, 38, 36, 21, 40, 36};
  for (int d = 0; d < 10; ++d) {
    const auto quads = Quads(d, 10, 10);
    EXPECT_EQ(static_cast<int>(quads.size()), expected[d]) << "digit " << d;
    for (const auto& [left, top] : quads) {
      EXPECT_TRUE(left >= 10 && left + 16 <= 10 + 192 && top >= 10 && top + 16 <= 10 + 176)
          << "digit " << d << " cell at " << left << "," << top;
      EXPECT_EQ((left - 10) % 16, 0);
      EXPECT_EQ((top - 10) % 16, 0);
    }
  }
}

TEST(BlockDigits, ZeroCarriesTheDiagonalFromTopRightToBottomLeft) {
  const auto quads = Quads(0, 0, 0);
  const std::set<std::pair<int, int>> cells(quads.begin(), quads.end());
  // Row 1 column 9 down to row 8 column 2.
  for (int r = 1; r <= 8; ++r) {
    EXPECT_TRUE(cells.count({(10 - r) * 16, r * 16})) << "row " << r;
  }
}

TEST(BlockDigits, DigitsAdvanceByOneBoxAndMinusLeavesAnEmptyBox) {
  const auto seven = Quads(7, 10, 10);
  const auto minus_seven = Quads(-7, 10, 10);
  const auto seventy_seven = Quads(77, 10, 10);
  ASSERT_EQ(minus_seven.size(), seven.size());
  ASSERT_EQ(seventy_seven.size(), 2 * seven.size());
  for (std::size_t i = 0; i < seven.size(); ++i) {
    EXPECT_EQ(minus_seven[i], std::make_pair(seven[i].first + 192, seven[i].second));
    EXPECT_EQ(seventy_seven[i], seven[i]);
    EXPECT_EQ(seventy_seven[seven.size() + i],
              std::make_pair(seven[i].first + 192, seven[i].second));
  }
}

TEST(BlockDigits, LargestFrameNumberDrawsAllItsDigits) {
  // 9223372036854775807: nineteen digits, none of them lost to the text buffer.
  const auto quads = Quads(INT64_MAX, 0, 0);
  int rightmost = 0;
  for (const auto& quad : quads) rightmost = std::max(rightmost, quad.first);
  EXPECT_GE(rightmost, 18 * 192);
  EXPECT_LT(rightmost, 19 * 192);
}

}  // namespace
