// What a test asks of the X server as another client would, for instance a window manager.
#pragma once

#include <X11/Xlib.h>

namespace x_client {

// Sends the window manager's close request (WM_PROTOCOLS / WM_DELETE_WINDOW) and waits until
// the server has taken it.
void SendCloseRequest(Display* display, Window window);

}  // namespace x_client
