// The block digits the program draws: 12 x 11 cells per character, each filled cell a 16-pixel
// quad, characters 192 pixels apart, written out independently of the program's own table: the
// benchmark's reference loop draws and reads them, and a scene test holds the program's table
// against them. The reference loop must not share code with what it measures.
#pragma once

#include <cstdint>
#include <cstdio>

namespace harness {

constexpr int kCell = 16;
constexpr int kColumns = 12;
constexpr int kRows = 11;
constexpr int kAdvance = kColumns * kCell;

// clang-format off
inline constexpr const char* kDigitRows[10][kRows] = {
    {  // 0
        "  OOOOOOOO  ",
        " O       OO ",
        " O      O O ",
        " O     O  O ",
        " O    O   O ",
        " O   O    O ",
        " O  O     O ",
        " O O      O ",
        " OO       O ",
        " O        O ",
        "  OOOOOOOO  ",
    },
    {  // 1
        "     OO     ",
        "   OO O     ",
        " OO   O     ",
        "      O     ",
        "      O     ",
        "      O     ",
        "      O     ",
        "      O     ",
        "      O     ",
        "      O     ",
        " OOOOOOOOOO ",
    },
    {  // 2
        "    OOOOOO  ",
        "  OO      O ",
        " O         O",
        "           O",
        "          O ",
        "        OO  ",
        "      OO    ",
        "    OO      ",
        "  OO        ",
        " O          ",
        " OOOOOOOOOOO",
    },
    {  // 3
        "  OOOOOOOO  ",
        " O        O ",
        "           O",
        "           O",
        "          O ",
        "    OOOOOO  ",
        "          O ",
        "           O",
        "           O",
        " O        O ",
        "  OOOOOOOO  ",
    },
    {  // 4
        " O        O ",
        " O        O ",
        " O        O ",
        " O        O ",
        " O        O ",
        " OOOOOOOOOOO",
        "          O ",
        "          O ",
        "          O ",
        "          O ",
        "          O ",
    },
    {  // 5
        " OOOOOOOOOO ",
        " O          ",
        " O          ",
        " O          ",
        " O          ",
        " OOOOOOOOOO ",
        "           O",
        "           O",
        "           O",
        "           O",
        " OOOOOOOOOO ",
    },
    {  // 6
        "      OOOOO ",
        "    OO      ",
        "  OO        ",
        " O          ",
        " O          ",
        " OOOOOOOOO  ",
        " O        O ",
        " O        O ",
        " O        O ",
        " O        O ",
        "  OOOOOOOO  ",
    },
    {  // 7
        " OOOOOOOOOOO",
        "          O ",
        "         O  ",
        "        O   ",
        "       O    ",
        "      O     ",
        "     O      ",
        "    O       ",
        "   O        ",
        "  O         ",
        " O          ",
    },
    {  // 8
        "  OOOOOOOO  ",
        " O        O ",
        " O        O ",
        " O        O ",
        " O        O ",
        "  OOOOOOOO  ",
        " O        O ",
        " O        O ",
        " O        O ",
        " O        O ",
        "  OOOOOOOO  ",
    },
    {  // 9
        "  OOOOOOOO  ",
        " O        O ",
        " O        O ",
        " O        O ",
        " O        O ",
        "  OOOOOOOO  ",
        "          O ",
        "          O ",
        "          O ",
        "          O ",
        "  OOOOOOOO  ",
    },
};
// clang-format on

// Calls quad(left, top) for every filled cell of the decimal text of value, left to right,
// top to bottom within each character. A "-" takes a character's advance and draws nothing.
template <typename Quad>
void ForEachQuad(std::int64_t value, int x, int y, Quad&& quad) {
  char text[24];
  const int length = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  for (int i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') continue;
    const char* const* rows = kDigitRows[text[i] - '0'];
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        if (rows[r][c] == 'O') quad(x + i * kAdvance + c * kCell, y + r * kCell);
      }
    }
  }
}

}  // namespace harness
