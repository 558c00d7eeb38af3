// The ten digit patterns: the program's own against the printed table (harness/), and the
// reference loops' quads against that table, cell by cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/block_digits.h"
#include "harness/digit_table.h"
#include "scene/Unit_TNumberVisualizer.h"

namespace {

using digit_table::kPrintedDigits;
static_assert(digit_table::kPrintedRows == Unit_TNumberVisualizer::kRows);
static_assert(digit_table::kPrintedColumns == Unit_TNumberVisualizer::kColumns);

class DigitPatternsTest : public ::testing::Test {
 protected:
  void SetUp() override { Unit_TNumberVisualizer::Initialization(); }
  void TearDown() override { Unit_TNumberVisualizer::Finalization(); }

  static const std::string& ProgramRow(int digit, int row) {
    return Unit_TNumberVisualizer::PatternOf(static_cast<char16_t>(u'0' + digit))[row];
  }
};

TEST_F(DigitPatternsTest, TheProgramsPatternsAreThePrintedTable) {
  for (int digit = 0; digit < 10; ++digit)
    for (int row = 0; row < Unit_TNumberVisualizer::kRows; ++row)
      EXPECT_EQ(ProgramRow(digit, row), kPrintedDigits[row][digit])
          << "digit " << digit << " row " << row;
}

// The reference loops share no code with the program: they draw the printed table's cells as
// quads of their own, which must land where the program's cells are.
TEST_F(DigitPatternsTest, TheReferenceLoopsQuadsAreTheProgramsCells) {
  static_assert(harness::kRows == Unit_TNumberVisualizer::kRows);
  static_assert(harness::kColumns == Unit_TNumberVisualizer::kColumns);
  for (int digit = 0; digit < 10; ++digit) {
    // Drawn as the second character at (7, 3), so that both the advance and the origin count.
    std::vector<std::string> drawn(harness::kRows, std::string(harness::kColumns, ' '));
    harness::ForEachQuad(10 + digit, 7, 3, [&](int left, int top) {
      const int column = (left - 7 - harness::kAdvance) / harness::kCell;
      const int row = (top - 3) / harness::kCell;
      if (left < 7 + harness::kAdvance) return;  // the leading 1
      ASSERT_EQ((left - 7) % harness::kCell, 0);
      ASSERT_EQ((top - 3) % harness::kCell, 0);
      ASSERT_TRUE(row >= 0 && row < harness::kRows && column >= 0 && column < harness::kColumns);
      drawn[row][column] = 'O';
    });
    for (int row = 0; row < harness::kRows; ++row)
      EXPECT_EQ(drawn[row], ProgramRow(digit, row)) << "digit " << digit << " row " << row;
  }
}

}  // namespace
