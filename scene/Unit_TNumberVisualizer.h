// Draws integers as large block digits with fixed-function OpenGL: every filled cell of a
// 12 x 11 character pattern is a white 16 x 16 pixel quad.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Unit_TNumberVisualizer {

constexpr int kCellSize = 16;
constexpr int kColumns = 12;
constexpr int kRows = 11;
constexpr int kCharacterAdvance = kColumns * kCellSize;  // 192: boxes abut

// The 11 text rows of one character, row 0 at the top; "O" is a filled cell.
using TDigitPattern = std::array<std::string, kRows>;

// Module start-up fills the digit table; shut-down releases it.
void Initialization();
void Finalization();

// The rows drawn for a 16-bit character code (the empty pattern for all but "0" to "9").
// Valid between start-up and shut-down.
const TDigitPattern& PatternOf(char16_t character);

// Sends the quads of one character; only between glBegin(GL_QUADS) and glEnd.
void DrawDigit(std::int32_t x, std::int32_t y, char16_t character);
// Draws the characters side by side in one white batch of quads.
void DrawNumberText(std::int32_t x, std::int32_t y, std::u16string_view text);
// Draws the decimal text of the value.
void DrawNumber(std::int32_t x, std::int32_t y, std::int64_t value);

}  // namespace Unit_TNumberVisualizer
