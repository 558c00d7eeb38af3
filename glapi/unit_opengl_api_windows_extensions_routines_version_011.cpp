#include "glapi/unit_opengl_api_windows_extensions_routines_version_011.h"

#include "glapi/binding_chain.h"

bool TOpenGLAPIWindowsExtensions::Initialize() {
  using Below = ChainRow<TOpenGLAPIWindowsExtensions>::Below;
  if (!Below::IsInitialized()) Below::Initialize();
  if (!Below::IsInitialized()) return false;
  TV_RESOLVE_FROM_LIBRARY(wglGetProcAddress)
  // Without the resolver the swap-control names cannot be looked up; they keep their values.
  if (wglGetProcAddress == nullptr) return false;
  TV_WGL_SWAP_CONTROL_LIST(TV_RESOLVE_FROM_DRIVER)
  TV_WGL_SWAP_CONTROL_LIST(TV_RETURN_FALSE_IF_NIL)
  mInitialized = true;
  return true;
}

namespace unit_opengl_api_windows_extensions_routines_version_011 {

void Initialization() {}
void Finalization() {}

PROC ResolveFromDriver(LPCSTR name) {
  // The flag of this class outlives a later call that found no wglGetProcAddress, so the classes
  // above can get here with the variable nil.
  auto resolver = TOpenGLAPIWindowsExtensions::wglGetProcAddress;
  return resolver != nullptr ? resolver(name) : nullptr;
}

}  // namespace unit_opengl_api_windows_extensions_routines_version_011
