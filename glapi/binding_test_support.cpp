/*
 * Puts the binding back in its unloaded state between tests: every class's initialized flag is
 * false, the library handle and its loaded flag are cleared, and every entry-point variable is
 * null. The version registry is left as it is.
 */
#include "glapi/binding_test_support.h"

#include "glapi/unit_opengl_api_300_routines_version_011.h"

// The last class of the chain inherits every entry-point variable; the names are unique.
#define TV_CLEAR_ENTRY_POINT(name) TOpenGLAPIVersion300::name = nullptr;

void ResetBindingForTests() {
  TOpenGLAPILibrary::mInitialized = false;
  TOpenGLAPILibrary::mLibraryHandle = nullptr;
  TOpenGLAPILibrary::mLibraryLoaded = false;
  TOpenGLAPIWindowsCore::mInitialized = false;
  TOpenGLAPIVersion100::mInitialized = false;
  TOpenGLAPIVersion110::mInitialized = false;
  TOpenGLAPIWindowsExtensions::mInitialized = false;
  TOpenGLAPIVersion120::mInitialized = false;
  TOpenGLAPIVersion130::mInitialized = false;
  TOpenGLAPIVersion140::mInitialized = false;
  TOpenGLAPIVersion150::mInitialized = false;
  TOpenGLAPIVersion200::mInitialized = false;
  TOpenGLAPIVersion210::mInitialized = false;
  TOpenGLAPIVersion300::mInitialized = false;

  // Cleared list by list in chain order; a class added to the chain needs its flag and its list
  // added here by hand.
  TV_WGL_CORE_LIST(TV_CLEAR_ENTRY_POINT)
  TV_GL100_LIST(TV_CLEAR_ENTRY_POINT)
  TV_GL110_LIST(TV_CLEAR_ENTRY_POINT)
  TV_WGL_EXTENSIONS_LIST(TV_CLEAR_ENTRY_POINT)
  TV_GL120_LIST(TV_CLEAR_ENTRY_POINT)
  TV_GL130_LIST(TV_CLEAR_ENTRY_POINT)
  TV_GL140_LIST(TV_CLEAR_ENTRY_POINT)
  TV_GL150_LIST(TV_CLEAR_ENTRY_POINT)
  TV_GL200_LIST(TV_CLEAR_ENTRY_POINT)
  TV_GL210_LIST(TV_CLEAR_ENTRY_POINT)
  TV_GL300_LIST(TV_CLEAR_ENTRY_POINT)
}
