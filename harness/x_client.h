// What a test or the benchmark asks of the X server as another client would, for instance a
// window manager. The searches work on a bare server and under a reparenting window manager alike.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

namespace x_client {

// Sends the window manager's close request (WM_PROTOCOLS / WM_DELETE_WINDOW) and waits until
// the server has taken it.
void SendCloseRequest(Display* display, Window window);

// Sends the window a mouse-button event (type ButtonPress or ButtonRelease) at (x, y) in it, with
// the modifier and button `state`, as any client can; not flushed.
void SendButtonEvent(Display* display, Window window, int type, unsigned button, int x, int y,
                     unsigned state = 0);

// The window's children, bottom of the stack first; empty when it has none or is gone.
std::vector<Window> Children(Display* display, Window parent);
// The window's parent (a window manager's frame, or the root); 0 when the window is gone.
Window Parent(Display* display, Window window);

// True while a window manager has announced itself on the root window.
bool WindowManagerRunning(Display* display);

// The first window below the root, at any depth (a window manager puts a top-level window
// inside a frame of its own), that `match` accepts; 0 when there is none.
Window FindWindow(Display* display, const std::function<bool(Window)>& match);

// The window's UTF-8 title (_NET_WM_NAME), empty when it has none.
std::string Title(Display* display, Window window);

// A property's items as bytes (32-bit items as Xlib hands them out: longs), whatever its type;
// the type goes to *type when asked for (0 when the window has no such property).
std::string Property(Display* display, Window window, Atom property, Atom* type = nullptr);
// A property of 8-bit items, whatever its type; false when the window has none such.
bool TextProperty(Display* display, Window window, Atom property, std::string* value);
// The title a user sees: _NET_WM_NAME when set, WM_NAME otherwise.
std::string ShownTitle(Display* display, Window window);

// The viewable window titled `title`, at any depth below the root; 0 when there is none.
Window FindViewableWindow(Display* display, const std::string& title);
// The same, waited for up to 15 seconds.
Window WaitForViewableWindow(Display* display, const std::string& title);

// A message box of the program (found by its class, whatever its caption) that is on the screen;
// 0 when there is none.
Window FindProgramMessageBox(Display* display);
// From any thread, on a connection of its own: a close request to the program's message box,
// if one is on the screen (what a watchdog does about a box that a test's helper missed).
void CloseProgramMessageBox();

// The window itself, or the window manager's frame around it: whichever is the root's child.
Window OuterWindow(Display* display, Window window);

// Runs a program of the X tools (xdotool, ...), searched on PATH, and returns its exit status,
// or -1 if it did not run.
int RunProgram(const std::vector<std::string>& argv);

// The position of the window's top-left corner on the root window.
void RootPosition(Display* display, Window window, int* x, int* y);

}  // namespace x_client
