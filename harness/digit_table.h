// The ten block digits as they are printed for the program: row by row, the digits side by side,
// "O" a white cell of 16 x 16 pixels, written out apart from the program's own table. The
// program's patterns are checked against it, the benchmark's reference loops draw it
// (block_digits.h), the end-to-end tests read the window with it, and the Windows suite's script
// parses it from here.
#pragma once

namespace digit_table {

inline constexpr int kPrintedRows = 11;
inline constexpr int kPrintedColumns = 12;

// clang-format off
inline constexpr const char* kPrintedDigits[kPrintedRows][10] = {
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

}  // namespace digit_table
