// The window table and posted-message queue that the X11 and Wayland backends share, over a
// record of the test's own: the rules of WM_QUIT (a lost connection brings exactly one, and a
// posted one outlives the windows) and DestroyWindow's order, which no backend test can reach
// without losing its display.
#include "platform/window_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/windows_api.h"
#include "platform/windows_types.h"

namespace {

using platform::PostedMessages;

TEST(PostedMessagesTest, ALostConnectionBringsExactlyOneQuitAndKeepsWhatWasPosted) {
  PostedMessages queue;
  const HWND window = reinterpret_cast<HWND>(0x10000);
  queue.Post(MSG{window, WM_CLOSE, 0, 0, 0, POINT{0, 0}});
  EXPECT_FALSE(queue.QuitQueued(false));
  EXPECT_TRUE(queue.QuitQueued(true)) << "the lost connection's WM_QUIT is on its way";

  MSG msg{};
  ASSERT_TRUE(queue.Take(&msg));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE)) << "the posted message was lost";
  EXPECT_FALSE(queue.Take(&msg));
  EXPECT_TRUE(queue.Waiting(true));
  ASSERT_TRUE(queue.TakeLostConnectionQuit(true, &msg, 42, POINT{3, 4}));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 1u) << "the program did not end by choice";
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.time, 42u);
  // Only one: the loop that took it is not kept awake, and a later box is not ended by it.
  EXPECT_FALSE(queue.TakeLostConnectionQuit(true, &msg, 0, POINT{0, 0}));
  EXPECT_FALSE(queue.Waiting(true));
  EXPECT_FALSE(queue.QuitQueued(true));
}

TEST(PostedMessagesTest, APostedQuitStaysWhenWindowsGo) {
  PostedMessages queue;
  const HWND gone = reinterpret_cast<HWND>(0x10000);
  const HWND kept = reinterpret_cast<HWND>(0x10010);
  queue.Post(MSG{gone, WM_PAINT, 0, 0, 0, POINT{0, 0}});
  queue.Post(MSG{nullptr, WM_QUIT, 7, 0, 0, POINT{0, 0}});
  queue.Post(MSG{kept, WM_CLOSE, 0, 0, 0, POINT{0, 0}});
  EXPECT_TRUE(queue.QuitQueued(false));
  queue.Forget({gone});
  std::vector<UINT> left;
  MSG msg{};
  while (queue.Take(&msg)) left.push_back(msg.message);
  EXPECT_EQ(left, (std::vector<UINT>{WM_QUIT, WM_CLOSE}));
  EXPECT_FALSE(queue.QuitQueued(false));
}

struct Record {
  HWND handle = nullptr;
  HWND parent = nullptr;
  platform::WNDPROC proc = nullptr;
  bool destroying = false;
  HDC hdc = nullptr;
};

struct Table : platform::WindowTable<Record> {
  HWND Add(HWND parent, platform::WNDPROC proc) {
    auto record = std::make_unique<Record>();
    record->handle = NewHandle();
    record->parent = parent;
    record->proc = proc;
    const HWND handle = record->handle;
    windows.emplace(handle, std::move(record));
    return handle;
  }
};

Table* gTable = nullptr;
std::vector<std::string> gLog;

std::string Name(HWND window) {
  return std::to_string(reinterpret_cast<std::uintptr_t>(window));
}

// WM_DESTROY: every window of the tree still answers, and destroying again is the same job.
LRESULT Proc(HWND window, UINT message, WPARAM, LPARAM) {
  if (message != WM_DESTROY) return 0;
  std::string line = "destroy " + Name(window) + ":";
  for (const auto& [handle, record] : gTable->windows) line += " " + Name(handle);
  gLog.push_back(line);
  EXPECT_EQ(gTable->Destroy(window, [](const std::vector<HWND>&) { ADD_FAILURE(); }), TRUE);
  return 0;
}

TEST(WindowTableTest, DestroyTellsParentsFirstWhileAllExistThenFreesAndForgets) {
  Table table;
  gTable = &table;
  gLog.clear();
  const HWND top = table.Add(nullptr, &Proc);
  const HWND child = table.Add(top, &Proc);
  const HWND grandchild = table.Add(child, &Proc);
  const HWND other = table.Add(nullptr, &Proc);
  table.posted.Post(MSG{grandchild, WM_PAINT, 0, 0, 0, POINT{0, 0}});
  table.posted.Post(MSG{other, WM_PAINT, 0, 0, 0, POINT{0, 0}});

  std::vector<HWND> released;
  EXPECT_EQ(table.Destroy(top, [&](const std::vector<HWND>& subtree) { released = subtree; }),
            TRUE);
  const std::string all =
      ": " + Name(top) + " " + Name(child) + " " + Name(grandchild) + " " + Name(other);
  EXPECT_EQ(gLog,
            (std::vector<std::string>{"destroy " + Name(top) + all, "destroy " + Name(child) + all,
                                      "destroy " + Name(grandchild) + all}));
  EXPECT_EQ(released, (std::vector<HWND>{top, child, grandchild}));
  for (HWND gone : {top, child, grandchild}) {
    ::SetLastError(0);
    EXPECT_EQ(table.Destroy(gone, [](const std::vector<HWND>&) { ADD_FAILURE(); }), FALSE);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  }
  MSG msg{};
  ASSERT_TRUE(table.posted.Take(&msg));
  EXPECT_EQ(msg.hwnd, other) << "the destroyed windows' messages went with them";
  EXPECT_FALSE(table.posted.Take(&msg));
  // Handles are never reused: a stale one stays invalid.
  const HWND fresh = table.Add(nullptr, nullptr);
  for (HWND gone : {top, child, grandchild}) EXPECT_NE(fresh, gone);
  EXPECT_EQ(table.Lookup(top), nullptr);
  gTable = nullptr;
}

}  // namespace
