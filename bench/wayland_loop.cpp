// Reference render loop for the Wayland benchmark: the frame of the X11 reference loop (black
// clear, the frame number in white 16-pixel block digits at (10, 10)) drawn straight through
// libwayland-client and EGL with nothing in between, paced the way the program's Wayland backend
// paces: EGL's own interval stays 0, and at interval 1 each swap first waits, for at most 50 ms,
// for the frame callback asked with the swap before, on a private queue. Its config (24 colour
// bits and nothing besides), context (desktop OpenGL, compatibility profile), opaque surface and
// OpenGL calls per frame are the program's, so that renderer and compositor do the same work.
//
// Usage: wayland_loop [--interval 0|1] [WIDTHxHEIGHT]   (default interval 1, 604x422)
// Prints "renderer NAME" (GL_RENDERER) and "version TEXT" (GL_VERSION) once, "fps N" each time a
// measurement interval closes, "first_swap_ms T" after the first swap and "frames N" (swaps in
// total) when it ends. Ends on the compositor's close request, SIGTERM or SIGINT, with status 0.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <poll.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "loop_posix.h"
#include "reference_frame.h"
#include "xdg-shell-client-protocol.h"

namespace {

using bench::g_stop;

constexpr int kFrameWaitMs = 50;  // the backend's bound on a frame-callback wait

struct State {
  wl_compositor* compositor = nullptr;
  xdg_wm_base* shell = nullptr;
  bool configured = false;
  int pending_width = 0, pending_height = 0;  // the last toplevel configure's size (0: ours)
  int width = 0, height = 0;                  // the size to draw at
  bool resized = false;
  wl_callback* frame = nullptr;  // the frame callback the next swap waits for
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  auto* state = static_cast<State*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    state->compositor = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, version < 4 ? version : 4));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    state->shell =
        static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {OnGlobal, OnGlobalRemove};

void OnPing(void*, xdg_wm_base* shell, std::uint32_t serial) {
  xdg_wm_base_pong(shell, serial);
}
const xdg_wm_base_listener kShell = {OnPing};

void OnSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
  auto* state = static_cast<State*>(data);
  xdg_surface_ack_configure(surface, serial);
  state->configured = true;
  const int width = state->pending_width > 0 ? state->pending_width : state->width;
  const int height = state->pending_height > 0 ? state->pending_height : state->height;
  if (width != state->width || height != state->height) {
    state->width = width;
    state->height = height;
    state->resized = true;
  }
}
const xdg_surface_listener kSurface = {OnSurfaceConfigure};

void OnToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                         wl_array*) {
  auto* state = static_cast<State*>(data);
  state->pending_width = width;
  state->pending_height = height;
}
void OnToplevelClose(void*, xdg_toplevel*) {
  g_stop = 1;
}
void OnToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void OnToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevel = {OnToplevelConfigure, OnToplevelClose, OnToplevelBounds,
                                         OnToplevelCapabilities};

void OnFrameDone(void* data, wl_callback* callback, std::uint32_t) {
  auto* state = static_cast<State*>(data);
  if (state->frame == callback) state->frame = nullptr;
  wl_callback_destroy(callback);
}
const wl_callback_listener kFrame = {OnFrameDone};

// Reads what the connection has (waiting at most timeout_ms) and dispatches `queue` (nullptr:
// the default queue); false when the connection failed.
bool Pump(wl_display* display, wl_event_queue* queue, int timeout_ms) {
  const auto dispatch = [display, queue] {
    return queue != nullptr ? wl_display_dispatch_queue_pending(display, queue)
                            : wl_display_dispatch_pending(display);
  };
  while ((queue != nullptr ? wl_display_prepare_read_queue(display, queue)
                           : wl_display_prepare_read(display)) != 0) {
    if (dispatch() < 0) return false;
  }
  if (wl_display_flush(display) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display);
    return false;
  }
  pollfd fd{wl_display_get_fd(display), POLLIN, 0};
  const int ready = poll(&fd, 1, timeout_ms);
  if (ready > 0 && (fd.revents & POLLIN) != 0) {
    if (wl_display_read_events(display) < 0) return false;
  } else {
    wl_display_cancel_read(display);
    if (ready > 0) return false;  // hung up or in error
  }
  return dispatch() >= 0;
}

// The swap before this one asked for a frame callback: waits for it, at most kFrameWaitMs.
bool WaitForFrame(wl_display* display, wl_event_queue* queue, State* state) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFrameWaitMs);
  // Pump dispatches what it read: the queue is dispatched here only once, for what came before.
  if (wl_display_dispatch_queue_pending(display, queue) < 0) return false;
  while (state->frame != nullptr) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return true;
    if (!Pump(display, queue, static_cast<int>(left))) return false;
  }
  return true;
}

// The program's pixel format: 24 colour bits and nothing besides, for desktop OpenGL windows; the
// chooser's first such config, else its first.
EGLConfig PlainConfig(EGLDisplay egl) {
  const EGLint wanted[] = {EGL_SURFACE_TYPE,
                           EGL_WINDOW_BIT,
                           EGL_RENDERABLE_TYPE,
                           EGL_OPENGL_BIT,
                           EGL_RED_SIZE,
                           8,
                           EGL_GREEN_SIZE,
                           8,
                           EGL_BLUE_SIZE,
                           8,
                           EGL_CONFIG_CAVEAT,
                           EGL_NONE,
                           EGL_NONE};
  EGLConfig configs[256];
  EGLint count = 0;
  if (eglChooseConfig(egl, wanted, configs, 256, &count) != EGL_TRUE || count == 0) return nullptr;
  for (EGLint i = 0; i < count; ++i) {
    // Exactly 8 bits a colour: the chooser ranks deeper colour (10 bits) first.
    bool plain = true;
    for (const auto& [attribute, size] :
         {std::pair{EGL_RED_SIZE, 8}, std::pair{EGL_GREEN_SIZE, 8}, std::pair{EGL_BLUE_SIZE, 8},
          std::pair{EGL_ALPHA_SIZE, 0}, std::pair{EGL_DEPTH_SIZE, 0},
          std::pair{EGL_STENCIL_SIZE, 0}, std::pair{EGL_SAMPLE_BUFFERS, 0}}) {
      EGLint value = 0;
      if (eglGetConfigAttrib(egl, configs[i], attribute, &value) != EGL_TRUE || value != size) {
        plain = false;
      }
    }
    if (plain) return configs[i];
  }
  return configs[0];
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t start = bench::NowNs();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  int width = 604, height = 422, interval = 1;
  int arg = 1;
  if (arg + 1 < argc && std::strcmp(argv[arg], "--interval") == 0) {
    interval = std::strcmp(argv[arg + 1], "0") == 0   ? 0
               : std::strcmp(argv[arg + 1], "1") == 0 ? 1
                                                      : -1;
    arg += 2;
  }
  if (interval < 0 || argc - arg > 1 ||
      (argc - arg == 1 && !bench::ParseSize(argv[arg], &width, &height))) {
    std::fprintf(stderr, "usage: %s [--interval 0|1] [WIDTHxHEIGHT]\n", argv[0]);
    return 2;
  }

  bench::StopOnSignals();

  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "wayland_loop: cannot connect to a Wayland compositor\n");
    return 1;
  }
  State state;
  state.width = width;
  state.height = height;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &state);
  wl_display_roundtrip(display);
  if (state.compositor == nullptr || state.shell == nullptr) {
    std::fprintf(stderr, "wayland_loop: the compositor offers no wl_compositor or xdg_wm_base\n");
    return 1;
  }
  xdg_wm_base_add_listener(state.shell, &kShell, &state);

  wl_surface* surface = wl_compositor_create_surface(state.compositor);
  xdg_surface* shell_surface = xdg_wm_base_get_xdg_surface(state.shell, surface);
  xdg_surface_add_listener(shell_surface, &kSurface, &state);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(shell_surface);
  xdg_toplevel_add_listener(toplevel, &kToplevel, &state);
  xdg_toplevel_set_title(toplevel, "Tallivox reference loop");
  xdg_toplevel_set_app_id(toplevel, "tallivox-reference-loop");
  // Everything drawn is opaque, as the program's surfaces say.
  wl_region* opaque = wl_compositor_create_region(state.compositor);
  wl_region_add(opaque, 0, 0, 32767, 32767);
  wl_surface_set_opaque_region(surface, opaque);
  wl_region_destroy(opaque);
  wl_surface_commit(surface);
  while (!state.configured && !g_stop) {
    if (wl_display_dispatch(display) < 0) {
      std::fprintf(stderr, "wayland_loop: lost the compositor before the first configure\n");
      return 1;
    }
  }

  EGLDisplay egl = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, display, nullptr);
  if (egl == EGL_NO_DISPLAY || eglInitialize(egl, nullptr, nullptr) != EGL_TRUE ||
      eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
    std::fprintf(stderr, "wayland_loop: no EGL with desktop OpenGL on this display\n");
    return 1;
  }
  const EGLConfig config = PlainConfig(egl);
  if (config == nullptr) {
    std::fprintf(stderr, "wayland_loop: no RGB window config for desktop OpenGL\n");
    return 1;
  }
  const EGLint context_attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                       EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  const EGLContext context = eglCreateContext(egl, config, EGL_NO_CONTEXT, context_attributes);
  wl_egl_window* window = wl_egl_window_create(surface, state.width, state.height);
  const EGLSurface egl_surface = window == nullptr
                                     ? EGL_NO_SURFACE
                                     : eglCreatePlatformWindowSurface(egl, config, window, nullptr);
  if (context == EGL_NO_CONTEXT || egl_surface == EGL_NO_SURFACE ||
      eglMakeCurrent(egl, egl_surface, egl_surface, context) != EGL_TRUE) {
    std::fprintf(stderr, "wayland_loop: cannot create or activate an EGL context and surface\n");
    return 1;
  }
  // Pacing is ours; EGL's own wait has no bound.
  eglSwapInterval(egl, 0);
  bench::PrintRenderer();

  // The frame callbacks come on a queue of their own, as the backend's do.
  wl_event_queue* frame_queue = wl_display_create_queue(display);
  auto* frame_surface = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(frame_surface), frame_queue);

  bench::LoopFrames frames(start);
  bench::Surface size{state.width, state.height};
  int status = 0;
  while (!g_stop) {
    // The message step: whatever the compositor sent, without waiting.
    if (!Pump(display, nullptr, 0)) {
      std::fprintf(stderr, "wayland_loop: lost the compositor\n");
      status = 1;
      break;
    }
    if (g_stop) break;
    if (state.resized) {
      state.resized = false;
      wl_egl_window_resize(window, state.width, state.height, 0, 0);
      size.Resize(state.width, state.height);
    }

    bench::DrawFrame(frames.Number(), size);
    frames.Drawn();
    if (interval > 0) {
      if (state.frame != nullptr && !WaitForFrame(display, frame_queue, &state)) {
        std::fprintf(stderr, "wayland_loop: lost the compositor\n");
        status = 1;
        break;
      }
      // A callback that did not come in time would answer for a later frame: a fresh one.
      if (state.frame != nullptr) wl_callback_destroy(state.frame);
      state.frame = wl_surface_frame(frame_surface);
      wl_callback_add_listener(state.frame, &kFrame, &state);
    }
    eglSwapBuffers(egl, egl_surface);
    frames.Swapped();
  }

  frames.PrintTotal();
  if (state.frame != nullptr) wl_callback_destroy(state.frame);
  eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroySurface(egl, egl_surface);
  eglDestroyContext(egl, context);
  wl_egl_window_destroy(window);
  eglTerminate(egl);
  wl_proxy_wrapper_destroy(frame_surface);
  wl_event_queue_destroy(frame_queue);
  xdg_toplevel_destroy(toplevel);
  xdg_surface_destroy(shell_surface);
  wl_surface_destroy(surface);
  wl_display_disconnect(display);
  return status;
}
