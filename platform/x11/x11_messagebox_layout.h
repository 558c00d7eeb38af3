// The message box's layout: the text wrapped and the box sized around it and its OK button. It
// knows nothing of X, so the wrapping can be checked on its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/windows_types.h"

namespace platform::x11 {

struct MessageBoxLayout {
  std::vector<std::u32string> lines;  // the text, wrapped
  int width = 0;                      // of the whole box
  int height = 0;
  int textLeft = 0;
  int textTop = 0;  // top of the first line
  int lineHeight = 0;
};

constexpr int kMessageBoxMargin = 20;
constexpr int kMessageBoxButtonWidth = 80;
constexpr int kMessageBoxButtonHeight = 26;
constexpr int kMessageBoxMinWidth = 240;

// Decodes UTF-8; bytes that do not form a valid sequence become U+FFFD.
std::u32string DecodeUtf8(const std::string& text);

// Wraps the text (paragraphs split at '\n') at spaces so that no line is wider than
// maxTextWidth as measured by textWidth; a word wider than that is split between characters.
MessageBoxLayout LayoutMessageBox(const std::u32string& text,
                                  const std::function<int(const std::u32string&)>& textWidth,
                                  int lineHeight, int maxTextWidth);

// The OK button of a box of the given size.
RECT MessageBoxButtonRect(int boxWidth, int boxHeight);

}  // namespace platform::x11
