#include "scene/Unit_TNumberVisualizer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "glapi/unit_opengl_api_100_types_version_011.h"
#include "glapi/unit_opengl_api_110_routines_version_011.h"

namespace Unit_TNumberVisualizer {

namespace {

constexpr int kCodes = 65536;

// The ten digit entries, rows top to bottom, as the program has always drawn them.
// clang-format off
const TDigitPattern kDigits[10] = {
    {{  // 0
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
    }},
    {{  // 1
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
    }},
    {{  // 2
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
    }},
    {{  // 3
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
    }},
    {{  // 4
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
    }},
    {{  // 5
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
    }},
    {{  // 6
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
    }},
    {{  // 7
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
    }},
    {{  // 8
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
    }},
    {{  // 9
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
    }},
};
// clang-format on

// The filled cells of one pattern, row by row, left to right: what a frame sends, found once
// rather than by reading every row of every character in every frame.
struct TCells {
  int count = 0;
  std::array<std::array<std::int8_t, 2>, static_cast<std::size_t>(kRows) * kColumns>
      at;  // (column, row)
};

// Every code indexes the table directly. The 65,526 codes without a pattern share one empty
// entry, so the table is one pointer per code rather than 65,536 sets of strings.
struct TDigitTable {
  TDigitPattern empty;
  std::array<TDigitPattern, 10> digits;
  std::array<const TDigitPattern*, kCodes> entries;
  std::array<TCells, 10> digitCells;
  TCells emptyCells;
};

std::unique_ptr<TDigitTable> DigitPatterns;

TCells CellsOf(const TDigitPattern& pattern) {
  TCells cells;
  for (int r = 0; r < kRows; ++r) {
    const std::string& s = pattern[r];
    for (std::size_t c = 0; c < s.size() && c < kColumns; ++c) {
      if (s[c] == 'O')
        cells.at[cells.count++] = {static_cast<std::int8_t>(c), static_cast<std::int8_t>(r)};
    }
  }
  return cells;
}

}  // namespace

void Initialization() {
  // Every entry is written just below: the table is not zeroed first (half a megabyte).
  DigitPatterns = std::make_unique_for_overwrite<TDigitTable>();
  DigitPatterns->entries.fill(&DigitPatterns->empty);
  for (int digit = 0; digit < 10; ++digit) {
    DigitPatterns->digits[digit] = kDigits[digit];
    DigitPatterns->digitCells[digit] = CellsOf(kDigits[digit]);
    DigitPatterns->entries[u'0' + digit] = &DigitPatterns->digits[digit];
  }
}

void Finalization() {
  DigitPatterns.reset();
}

const TDigitPattern& PatternOf(char16_t character) {
  return *DigitPatterns->entries[character];
}

namespace {

const TCells& FilledCells(char16_t character) {
  const TDigitPattern* pattern = DigitPatterns->entries[character];
  if (pattern == &DigitPatterns->empty) return DigitPatterns->emptyCells;
  return DigitPatterns
      ->digitCells[static_cast<std::size_t>(pattern - DigitPatterns->digits.data())];
}

// Positions are computed in 64 bits: a box near the edge of the 32-bit range would overflow
// there, and OpenGL clips what lies off the surface anyway.
void SendQuads(std::int64_t x, std::int64_t y, char16_t character) {
  const TCells& cells = FilledCells(character);
  // The binding does not change while a frame is drawn.
  const auto vertex = TOpenGLAPIVersion110::glVertex2f;
  for (int i = 0; i < cells.count; ++i) {
    const std::int64_t left = x + std::int64_t{kCellSize} * cells.at[i][0];
    const std::int64_t top = y + std::int64_t{kCellSize} * cells.at[i][1];
    const auto leftF = static_cast<GLfloat>(left);
    const auto topF = static_cast<GLfloat>(top);
    const auto rightF = static_cast<GLfloat>(left + kCellSize);
    const auto bottomF = static_cast<GLfloat>(top + kCellSize);
    vertex(leftF, topF);
    vertex(rightF, topF);
    vertex(rightF, bottomF);
    vertex(leftF, bottomF);
  }
}

}  // namespace

void DrawDigit(std::int32_t x, std::int32_t y, char16_t character) {
  SendQuads(x, y, character);
}

void DrawNumberText(std::int32_t x, std::int32_t y, std::u16string_view text) {
  TOpenGLAPIVersion110::glBegin(GL_QUADS);
  TOpenGLAPIVersion110::glColor3f(1.0f, 1.0f, 1.0f);
  for (std::size_t i = 0; i < text.size(); ++i)
    SendQuads(x + std::int64_t{kCharacterAdvance} * static_cast<std::int64_t>(i), y, text[i]);
  TOpenGLAPIVersion110::glEnd();
}

void DrawNumber(std::int32_t x, std::int32_t y, std::int64_t value) {
  // Built on the stack: this runs every frame and must not allocate.
  char16_t buffer[24];
  char16_t* end = buffer + sizeof buffer / sizeof buffer[0];
  char16_t* start = end;
  // Unsigned magnitude, so the most negative value converts too.
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    *--start = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--start = u'-';
  DrawNumberText(x, y, std::u16string_view(start, static_cast<std::size_t>(end - start)));
}

}  // namespace Unit_TNumberVisualizer
