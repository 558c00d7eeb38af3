// The Windows kernel calls: library loading over dlopen/dlsym, and the performance counter over
// CLOCK_MONOTONIC.
//
// The only library there is to load is "opengl32.dll": a module of this layer that exports the
// OpenGL 1.0 and 1.1 commands of the system GL library and the WGL functions of this layer, as
// the Windows system library does. Later commands are reached through wglGetProcAddress only.
#include <dlfcn.h>

#include <cstdint>
#include <ctime>
#include <mutex>
#include <string_view>

#include "platform/windows_api.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_glx_internal.h"

namespace platform::x11 {
namespace {

constexpr std::u16string_view kOpenGlModuleName = u"opengl32.dll";

std::mutex gModuleMutex;
int gModuleReferences = 0;
// The system GL library stays mapped once opened: the program links it anyway, and the WGL
// functions must stay callable after the last FreeLibrary.
void* gSystemGl = nullptr;
// The module handle is the address of this object: unique, and never a valid pointer to call.
const char gModuleTag = 0;

HMODULE ModuleHandle() {
  return reinterpret_cast<HMODULE>(const_cast<char*>(&gModuleTag));
}

bool IsOpenGlModuleName(LPCWSTR name) {
  std::u16string_view given(name);
  if (given.size() != kOpenGlModuleName.size()) return false;
  for (std::size_t i = 0; i < given.size(); ++i) {
    char16_t c = given[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kOpenGlModuleName[i]) return false;
  }
  return true;
}

// True while the handle names the loaded module. Called with gModuleMutex held.
bool IsLoadedModule(HMODULE module) {
  return module == ModuleHandle() && gModuleReferences > 0;
}

}  // namespace

HMODULE X11Backend::LoadLibraryW(LPCWSTR name) {
  if (name == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!IsOpenGlModuleName(name)) {
    ::SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(gModuleMutex);
  if (gSystemGl == nullptr) {
    // The soname alone: the system's search, never the working folder or an outside path.
    gSystemGl = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (gSystemGl == nullptr) {
      ::SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
  }
  ++gModuleReferences;
  return ModuleHandle();
}

BOOL X11Backend::FreeLibrary(HMODULE module) {
  std::lock_guard<std::mutex> lock(gModuleMutex);
  if (!IsLoadedModule(module)) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  --gModuleReferences;
  return TRUE;
}

FARPROC X11Backend::GetProcAddress(HMODULE module, LPCSTR name) {
  std::lock_guard<std::mutex> lock(gModuleMutex);
  if (!IsLoadedModule(module)) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (name == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A "name" below 64 Ki is an export ordinal on Windows; this module exports by name only.
  if (reinterpret_cast<std::uintptr_t>(name) < 0x10000) {
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (PROC wgl = platform::OpenGL32WglExport(name)) return wgl;
  if (IsOpenGl11Command(name)) {
    if (void* symbol = dlsym(gSystemGl, name)) return reinterpret_cast<FARPROC>(symbol);
  }
  ::SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL X11Backend::QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (frequency == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  frequency->QuadPart = 1000000000;  // the counter counts nanoseconds
  return TRUE;
}

BOOL X11Backend::QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (count == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
    ::SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  count->QuadPart = static_cast<LONGLONG>(now.tv_sec) * 1000000000 + now.tv_nsec;
  return TRUE;
}

}  // namespace platform::x11
