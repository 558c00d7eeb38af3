// Message boxes.
#pragma once

#include <string>

// A modal box with the text and an OK button, returning when it is closed. X = Y = -1 leaves
// the placement to the backend. The backend keeps the last-error code across the box, so a
// caller that reads GetLastError afterwards sees the code of the call that failed.
void ShowMessagePos(const std::string& Msg, int X, int Y);
void ShowMessage(const std::string& Msg);
