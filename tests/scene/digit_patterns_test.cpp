// The ten digit patterns: the program's own, cell by cell against the table as it is printed
// for the digits (row by row, digits side by side), and the reference loop's separate copy
// against the program's.
#include <gtest/gtest.h>

#include <string>

#include "bench/block_digits.h"
#include "scene/Unit_TNumberVisualizer.h"

namespace {

// clang-format off
const char* const kPrinted[Unit_TNumberVisualizer::kRows][10] = {
    {"  OOOOOOOO  ", "     OO     ", "    OOOOOO  ", "  OOOOOOOO  ", " O        O ", " OOOOOOOOOO ", "      OOOOO ", " OOOOOOOOOOO", "  OOOOOOOO  ", "  OOOOOOOO  "},  // row 0
    {" O       OO ", "   OO O     ", "  OO      O ", " O        O ", " O        O ", " O          ", "    OO      ", "          O ", " O        O ", " O        O "},  // row 1
    {" O      O O ", " OO   O     ", " O         O", "           O", " O        O ", " O          ", "  OO        ", "         O  ", " O        O ", " O        O "},  // row 2
    {" O     O  O ", "      O     ", "           O", "           O", " O        O ", " O          ", " O          ", "        O   ", " O        O ", " O        O "},  // row 3
    {" O    O   O ", "      O     ", "          O ", "          O ", " O        O ", " O          ", " O          ", "       O    ", " O        O ", " O        O "},  // row 4
    {" O   O    O ", "      O     ", "        OO  ", "    OOOOOO  ", " OOOOOOOOOOO", " OOOOOOOOOO ", " OOOOOOOOO  ", "      O     ", "  OOOOOOOO  ", "  OOOOOOOO  "},  // row 5
    {" O  O     O ", "      O     ", "      OO    ", "          O ", "          O ", "           O", " O        O ", "     O      ", " O        O ", "          O "},  // row 6
    {" O O      O ", "      O     ", "    OO      ", "           O", "          O ", "           O", " O        O ", "    O       ", " O        O ", "          O "},  // row 7
    {" OO       O ", "      O     ", "  OO        ", "           O", "          O ", "           O", " O        O ", "   O        ", " O        O ", "          O "},  // row 8
    {" O        O ", "      O     ", " O          ", " O        O ", "          O ", "           O", " O        O ", "  O         ", " O        O ", "          O "},  // row 9
    {"  OOOOOOOO  ", " OOOOOOOOOO ", " OOOOOOOOOOO", "  OOOOOOOO  ", "          O ", " OOOOOOOOOO ", "  OOOOOOOO  ", " O          ", "  OOOOOOOO  ", "  OOOOOOOO  "},  // row 10
};
// clang-format on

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
      EXPECT_EQ(ProgramRow(digit, row), kPrinted[row][digit])
          << "digit " << digit << " row " << row;
}

// The reference loop keeps its own copy so that it shares no code with the program; it must
// still draw the same cells.
TEST_F(DigitPatternsTest, TheReferenceLoopsPatternsAreTheProgramsCellByCell) {
  static_assert(bench::kRows == Unit_TNumberVisualizer::kRows);
  static_assert(bench::kColumns == Unit_TNumberVisualizer::kColumns);
  for (int digit = 0; digit < 10; ++digit)
    for (int row = 0; row < bench::kRows; ++row) {
      const std::string reference = bench::kDigitRows[digit][row];
      const std::string& program = ProgramRow(digit, row);
      ASSERT_EQ(reference.size(), program.size()) << "digit " << digit << " row " << row;
      for (std::size_t column = 0; column < program.size(); ++column)
        EXPECT_EQ(reference[column] == 'O', program[column] == 'O')
            << "digit " << digit << " row " << row << " column " << column;
    }
}

}  // namespace
