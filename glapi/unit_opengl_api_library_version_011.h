// The root of the binding's chain: loads and frees the OpenGL library and owns its handle.
// Every binding class is a line of single inheritance from here; classes are never instantiated
// and keep all state in static members, each class with its own mInitialized.
#pragma once

#include "platform/windows_types.h"

class TOpenGLAPILibrary {
 public:
  TOpenGLAPILibrary() = delete;

  static inline bool mInitialized = false;
  static inline HMODULE mLibraryHandle = nullptr;  // nullptr: no library
  static inline bool mLibraryLoaded = false;

  static bool IsInitialized() { return mInitialized; }
  // The bottom of the chain: always succeeds, loads nothing.
  static bool Initialize();

  // Start-up and shut-down only.
  static bool LoadLibrary();
  static bool UnloadLibrary();
};

namespace unit_opengl_api_library_version_011 {
void Initialization();  // loads the library
void Finalization();    // frees it

// GetProcAddress on the library's current handle; nil while no library is loaded.
FARPROC ResolveFromLibrary(LPCSTR name);
}  // namespace unit_opengl_api_library_version_011

// Helpers for the X-macro lists of the binding's classes.
// One entry-point variable: named as the command, typed by its prototype, nil at start.
#define TV_ENTRY_POINT(name) static inline PFN_##name name = nullptr;
#define TV_RETURN_FALSE_IF_NIL(name) \
  if ((name) == nullptr) return false;
#define TV_RESOLVE_FROM_LIBRARY(name)  \
  name = reinterpret_cast<PFN_##name>( \
      unit_opengl_api_library_version_011::ResolveFromLibrary(#name));

// The body of a chain class's Initialize: the class below first (initialized when it is not
// yet), then every lookup of the list before any result is tested; the class's flag is set only
// when the whole list resolved. TV_INITIALIZE_FROM_ROW (binding_chain.h) fills it in from the
// class's row.
template <class Below, class Resolve, class AllResolved>
bool InitializeAbove(bool& initialized, Resolve resolve, AllResolved allResolved) {
  if (!Below::IsInitialized()) Below::Initialize();
  if (!Below::IsInitialized()) return false;
  resolve();
  if (!allResolved()) return false;
  initialized = true;
  return true;
}
