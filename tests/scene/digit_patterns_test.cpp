// The ten digit patterns: the program's own against the printed table (tests/support), and the
// reference loop's separate copy against the program's, cell by cell.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "digit_table.h"
#include "harness/block_digits.h"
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

// The reference loop keeps its own copy so that it shares no code with the program; it must
// still draw the same cells.
TEST_F(DigitPatternsTest, TheReferenceLoopsPatternsAreTheProgramsCellByCell) {
  static_assert(harness::kRows == Unit_TNumberVisualizer::kRows);
  static_assert(harness::kColumns == Unit_TNumberVisualizer::kColumns);
  for (int digit = 0; digit < 10; ++digit)
    for (int row = 0; row < harness::kRows; ++row) {
      const std::string reference = harness::kDigitRows[digit][row];
      const std::string& program = ProgramRow(digit, row);
      ASSERT_EQ(reference.size(), program.size()) << "digit " << digit << " row " << row;
      for (std::size_t column = 0; column < program.size(); ++column)
        EXPECT_EQ(reference[column] == 'O', program[column] == 'O')
            << "digit " << digit << " row " << row << " column " << column;
    }
}

}  // namespace
