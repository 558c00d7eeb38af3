// What a test asks of the X server as another client would, for instance a window manager.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace x_client {

// Sends the window manager's close request (WM_PROTOCOLS / WM_DELETE_WINDOW) and waits until
// the server has taken it.
void SendCloseRequest(Display* display, Window window);

// The viewable top-level window titled `title` (_NET_WM_NAME); 0 when there is none.
Window FindViewableWindow(Display* display, const std::string& title);
// The same, waited for up to 15 seconds.
Window WaitForViewableWindow(Display* display, const std::string& title);

}  // namespace x_client
