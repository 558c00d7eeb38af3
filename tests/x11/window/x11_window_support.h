// Shared by the X11 window tests: a recording window procedure, a second X connection that looks
// at the server the way another client would, and a pump that collects the queue's messages.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "harness/x_client.h"
#include "platform/windows_api.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_window_internal.h"
#include "test_windows.h"

namespace x11_window_test {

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

using x_client::RunProgram;

bool WindowExists(Display* display, Window window);  // never raises an X error

class X11WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A window with RecordingProc; destroyed at the end of the test if still alive.
  HWND Create(int x, int y, int width, int height, HWND parent = nullptr, DWORD style = 0,
              const std::string& caption = "x11 window test",
              const std::string& className = "TX11WindowTest");
  Window Native(HWND window);  // from the window's registered device context
  // Waits until the server has carried out every request of the backend's connection, so that
  // the second connection sees their effect.
  void SyncServer();

  // Collects messages from PeekMessage into received_, undispatched, until `done` holds for what
  // was collected so far, or until a generous deadline (a safety net against hangs, not a timing
  // check).
  bool PumpUntil(const std::function<bool(const std::vector<MSG>&)>& done);
  // Sends a close request to `window` from the second connection.
  void SendCloseRequest(Window window);
  // Pumps until a close request sent to `marker` arrives: everything the server sent before it
  // has then been collected.
  std::vector<MSG> PumpPastMarker(HWND marker);

  platform::x11::X11Backend backend_;
  test_support::TestWindows windows_{backend_};
  Display* other_ = nullptr;  // the second connection
  std::vector<MSG> received_;
};

std::vector<MSG> Only(const std::vector<MSG>& messages, UINT message);

// Splits the test's X screen into monitors side by side (RandR 1.5's monitors, as `xrandr
// --setmonitor` defines them) for as long as it lives; the screen is one monitor again after.
class SplitScreen {
 public:
  struct Part {
    std::string name;
    RECT bounds;
    bool primary;
  };
  explicit SplitScreen(std::vector<Part> parts);
  ~SplitScreen();
  SplitScreen(const SplitScreen&) = delete;
  SplitScreen& operator=(const SplitScreen&) = delete;
  bool Ready() const { return ready_; }

 private:
  std::vector<Part> parts_;
  bool ready_ = true;
};

// A panel of another client: a viewable window along an edge that reserves its strip with
// _NET_WM_STRUT_PARTIAL (left, right, top, bottom, then the start and end of each), as a dock.
Window MakePanel(Display* display, const RECT& bounds, const std::vector<long>& strut);

}  // namespace x11_window_test
