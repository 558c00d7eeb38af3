// Reference render loop for the benchmark: the same frame as the program (black clear, the
// number of frames before it in white 16-pixel block digits at (10, 10)), drawn straight through
// Xlib and GLX with nothing in between, so the program's rate can be judged against what the driver
// allows. Its pixel format, swap interval and OpenGL calls per frame are the program's, so that the
// renderer does the same work for both.
//
// Usage: reference_loop [WIDTHxHEIGHT]   (client area, default 604x422)
// Prints "renderer NAME" (GL_RENDERER) and "version TEXT" (GL_VERSION) once, "fps N" each time a
// measurement interval closes, "first_swap_ms T" after the first swap and "frames N" (swaps in
// total) when it ends. Ends on the window manager's close request, SIGTERM or SIGINT, with
// status 0.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "loop_posix.h"
#include "reference_frame.h"

namespace {

using bench::g_stop;

// The program's pixel format: 24 colour bits and nothing besides (no alpha, depth, stencil,
// accumulation or multisampling), so that the renderer keeps and clears the same buffers. The
// first such config in the chooser's order, else the chooser's first.
GLXFBConfig PlainConfig(Display* display, GLXFBConfig* configs, int count) {
  for (int i = 0; i < count; ++i) {
    bool plain = true;
    for (int attribute : {GLX_ALPHA_SIZE, GLX_DEPTH_SIZE, GLX_STENCIL_SIZE, GLX_ACCUM_RED_SIZE,
                          GLX_ACCUM_ALPHA_SIZE, GLX_SAMPLE_BUFFERS}) {
      int value = 0;
      if (glXGetFBConfigAttrib(display, configs[i], attribute, &value) != Success || value != 0) {
        plain = false;
      }
    }
    if (plain) return configs[i];
  }
  return configs[0];
}

// The swap interval the program asks for (1), through the extension it prefers.
void SetSwapInterval(Display* display, int screen, GLXDrawable drawable) {
  const char* extensions = glXQueryExtensionsString(display, screen);
  const auto has = [extensions](const char* name) {
    const std::size_t length = std::strlen(name);
    for (const char* at = extensions; at != nullptr && (at = std::strstr(at, name)) != nullptr;
         at += length) {
      if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) {
        return true;
      }
    }
    return false;
  };
  const auto address = [](const char* name) {
    return glXGetProcAddress(reinterpret_cast<const GLubyte*>(name));
  };
  if (has("GLX_EXT_swap_control")) {
    if (auto set = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(address("glXSwapIntervalEXT"))) {
      set(display, drawable, 1);
    }
  } else if (has("GLX_MESA_swap_control")) {
    if (auto set = reinterpret_cast<PFNGLXSWAPINTERVALMESAPROC>(address("glXSwapIntervalMESA"))) {
      set(1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t start = bench::NowNs();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  int width = 604, height = 422;
  if (argc > 2 || (argc == 2 && !bench::ParseSize(argv[1], &width, &height))) {
    std::fprintf(stderr, "usage: %s [WIDTHxHEIGHT]\n", argv[0]);
    return 2;
  }

  bench::StopOnSignals();

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "reference_loop: cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);

  const int attributes[] = {GLX_X_RENDERABLE,
                            True,
                            GLX_DRAWABLE_TYPE,
                            GLX_WINDOW_BIT,
                            GLX_RENDER_TYPE,
                            GLX_RGBA_BIT,
                            GLX_DOUBLEBUFFER,
                            True,
                            GLX_RED_SIZE,
                            8,
                            GLX_GREEN_SIZE,
                            8,
                            GLX_BLUE_SIZE,
                            8,
                            GLX_CONFIG_CAVEAT,
                            GLX_NONE,
                            None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
  if (configs == nullptr || count == 0) {
    std::fprintf(stderr, "reference_loop: no double-buffered RGBA framebuffer config\n");
    XCloseDisplay(display);
    return 1;
  }
  const GLXFBConfig config = PlainConfig(display, configs, count);
  XFree(configs);
  XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
  if (visual == nullptr) {
    std::fprintf(stderr, "reference_loop: the framebuffer config has no visual\n");
    XCloseDisplay(display);
    return 1;
  }

  const Window root = RootWindow(display, screen);
  XSetWindowAttributes window_attributes{};
  window_attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
  window_attributes.border_pixel = 0;
  window_attributes.event_mask = StructureNotifyMask | ExposureMask;
  const Window window =
      XCreateWindow(display, root, 0, 0, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, visual->depth, InputOutput, visual->visual,
                    CWColormap | CWBorderPixel | CWEventMask, &window_attributes);
  XFree(visual);

  const char* const title = "Tallivox reference loop";
  XStoreName(display, window, title);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                  XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title),
                  static_cast<int>(std::strlen(title)));
  const long pid = getpid();
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &delete_window, 1);

  const GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
  if (context == nullptr || !glXMakeCurrent(display, window, context)) {
    std::fprintf(stderr, "reference_loop: cannot create or activate a GLX context\n");
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 1;
  }
  SetSwapInterval(display, screen, window);
  bench::PrintRenderer();

  XMapWindow(display, window);
  XEvent event;
  XIfEvent(
      display, &event, [](Display*, XEvent* e, XPointer) -> Bool { return e->type == MapNotify; },
      nullptr);

  bench::LoopFrames frames(start);
  bench::Surface surface{width, height};
  while (!g_stop) {
    while (XPending(display) > 0) {
      XNextEvent(display, &event);
      if (event.type == ConfigureNotify) {
        if (event.xconfigure.width != surface.width || event.xconfigure.height != surface.height) {
          surface.Resize(event.xconfigure.width, event.xconfigure.height);
        }
      } else if (event.type == ClientMessage &&
                 static_cast<Atom>(event.xclient.data.l[0]) == delete_window) {
        g_stop = 1;
      }
    }
    if (g_stop) break;

    bench::DrawFrame(frames.Number(), surface);
    frames.Drawn();
    glXSwapBuffers(display, window);
    frames.Swapped();
  }

  frames.PrintTotal();
  glXMakeCurrent(display, None, nullptr);
  glXDestroyContext(display, context);
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return 0;
}
