#include "glapi/unit_opengl_api_library_version_011.h"

#include "platform/windows_api.h"

bool TOpenGLAPILibrary::Initialize() {
  mInitialized = true;
  return true;
}

bool TOpenGLAPILibrary::LoadLibrary() {
  mLibraryLoaded = false;
  mLibraryHandle = ::LoadLibraryW(u"opengl32.dll");
  if (mLibraryHandle == nullptr) return false;
  mLibraryLoaded = true;
  return true;
}

bool TOpenGLAPILibrary::UnloadLibrary() {
  if (mLibraryHandle == nullptr) return false;
  if (::FreeLibrary(mLibraryHandle) == FALSE) return false;
  mLibraryLoaded = false;
  // A freed handle must not reach GetProcAddress again.
  mLibraryHandle = nullptr;
  return true;
}

namespace unit_opengl_api_library_version_011 {

void Initialization() {
  TOpenGLAPILibrary::LoadLibrary();
}

void Finalization() {
  TOpenGLAPILibrary::UnloadLibrary();
}

FARPROC ResolveFromLibrary(LPCSTR name) {
  // A null handle would make the platform search the program itself.
  HMODULE library = TOpenGLAPILibrary::mLibraryHandle;
  return library != nullptr ? ::GetProcAddress(library, name) : nullptr;
}

}  // namespace unit_opengl_api_library_version_011
