// Reads the next message box that any program shows, writes its caption and text (UTF-8, one line
// each) and its owner ("owner: none", "owner: shown" or "owner: hidden") to standard output and
// presses its OK button; exit status 1 when none came within the seconds given (default 20). The
// end-to-end tests read the control's error boxes with it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
  utf8.resize(std::char_traits<char>::length(utf8.c_str()));
  return utf8;
}

BOOL CALLBACK FindBox(HWND window, LPARAM found) {
  wchar_t className[16] = {};
  ::GetClassNameW(window, className, 16);
  if (::IsWindowVisible(window) && std::wstring(className) == L"#32770") {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  HWND box = nullptr;
  for (int tries = 0; box == nullptr && tries < seconds * 20; ++tries) {
    ::EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&box));
    if (box == nullptr) ::Sleep(50);
  }
  if (box == nullptr) return 1;
  wchar_t caption[512] = {};
  wchar_t text[512] = {};
  ::GetWindowTextW(box, caption, 512);
  // The text of a message box is its static control 0xFFFF.
  ::GetDlgItemTextW(box, 0xFFFF, text, 512);
  HWND owner = ::GetWindow(box, GW_OWNER);
  const char* ownerState = owner == nullptr                ? "none"
                           : ::IsWindowVisible(owner) != 0 ? "shown"
                                                           : "hidden";
  std::printf("%s\n%s\nowner: %s\n", Utf8(caption).c_str(), Utf8(text).c_str(), ownerState);
  std::fflush(stdout);
  ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  return 0;
}
