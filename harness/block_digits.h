// The block digits the program draws, as quads: 12 x 11 cells per character, each filled cell a
// 16-pixel quad, characters 192 pixels apart, from the printed table (digit_table.h), not from the
// program's own: the benchmark's reference loops draw and read them, and they must not share code
// with what they measure.
#pragma once

#include <cstdint>
#include <cstdio>

#include "harness/digit_table.h"

namespace harness {

constexpr int kCell = 16;
constexpr int kColumns = digit_table::kPrintedColumns;
constexpr int kRows = digit_table::kPrintedRows;
constexpr int kAdvance = kColumns * kCell;

// Calls quad(left, top) for every filled cell of the decimal text of value, left to right,
// top to bottom within each character. A "-" takes a character's advance and draws nothing.
template <typename Quad>
void ForEachQuad(std::int64_t value, int x, int y, Quad&& quad) {
  char text[24];
  const int length = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  for (int i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') continue;
    const int digit = text[i] - '0';
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        if (digit_table::kPrintedDigits[r][digit][c] == 'O')
          quad(x + i * kAdvance + c * kCell, y + r * kCell);
      }
    }
  }
}

}  // namespace harness
