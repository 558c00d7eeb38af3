// Placeholder until the Xlib windows and message queue are written.
#include "platform/windows_api.h"
#include "platform/x11/x11_backend.h"

namespace platform::x11 {
HWND X11Backend::CreateWindowEx(const WindowCreateParams&) {
  return nullptr;
}
BOOL X11Backend::DestroyWindow(HWND) {
  return FALSE;
}
BOOL X11Backend::ShowWindow(HWND, int) {
  return FALSE;
}
BOOL X11Backend::SetWindowText(HWND, const std::string&) {
  return FALSE;
}
BOOL X11Backend::GetClientRect(HWND, RECT*) {
  return FALSE;
}
BOOL X11Backend::MoveWindow(HWND, int, int, int, int) {
  return FALSE;
}
HDC X11Backend::GetDC(HWND) {
  return nullptr;
}
int X11Backend::ReleaseDC(HWND, HDC) {
  return 0;
}
BOOL X11Backend::RedrawWindow(HWND) {
  return FALSE;
}
LRESULT X11Backend::SendMessage(HWND, UINT, WPARAM, LPARAM) {
  return 0;
}
BOOL X11Backend::PeekMessage(MSG*) {
  return FALSE;
}
BOOL X11Backend::WaitMessage() {
  return FALSE;
}
LRESULT X11Backend::DispatchMessage(const MSG*) {
  return 0;
}
void X11Backend::PostQuitMessage(int) {}
}  // namespace platform::x11
