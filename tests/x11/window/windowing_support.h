// Shared by the windowing tests: a recording window procedure, a second X connection that looks
// at the server the way another client would, and a message pump with a safety deadline.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/windows_api.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_window_internal.h"

namespace windowing_test {

struct Delivered {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Delivered&) const = default;
};

// What RecordingProc received, in order.
std::vector<Delivered>& Deliveries();
// Called by RecordingProc for every message, when set (checks made while a message is handled).
extern std::function<void(HWND, UINT, WPARAM, LPARAM)> gOnMessage;
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Runs a program (searched on PATH) and returns its exit status, or -1 if it did not run.
int RunProgram(const std::vector<std::string>& argv);

// Reads a property as bytes; the type is stored in *type (0 when the property is missing).
std::string ReadProperty(Display* display, Window window, const char* name, Atom* type);
bool WindowExists(Display* display, Window window);  // never raises an X error

class X11Test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A window with RecordingProc; destroyed at the end of the test if still alive.
  HWND Create(int x, int y, int width, int height, HWND parent = nullptr, DWORD style = 0,
              const std::string& caption = "windowing test",
              const std::string& className = "TWindowingTest");
  Window Native(HWND window);  // from the window's registered device context
  // Waits until the server has carried out every request of the backend's connection, so that
  // the second connection sees their effect.
  void Settle();

  // Collects messages from PeekMessage until `done` holds for what was collected so far, or
  // until a generous deadline (a safety net against hangs, not a timing check).
  bool PumpUntil(const std::function<bool(const std::vector<MSG>&)>& done);
  // Sends a close request to `window` from the second connection.
  void SendCloseRequest(Window window);
  // Pumps until a close request sent to `marker` arrives: everything the server sent before it
  // has then been collected.
  std::vector<MSG> PumpPastMarker(HWND marker);

  platform::x11::X11Backend backend_;
  Display* other_ = nullptr;  // the second connection
  std::vector<MSG> received_;
  std::vector<HWND> created_;
};

std::vector<MSG> Only(const std::vector<MSG>& messages, UINT message);

}  // namespace windowing_test
