/*
 * Expands the chain table to clear every class's flag and each of its entry-point variables, after
 * clearing the library's own flags and handle.
 */
#include "binding_reset.h"

#include "glapi/binding_chain.h"

#define TV_CLEAR_ENTRY_POINT(name) TopOfChain::name = nullptr;
#define TV_RESET_CLASS(tag, Class, Predecessor, LIST, ...) \
  Class::mInitialized = false;                             \
  LIST(TV_CLEAR_ENTRY_POINT)

void ResetBindingForTests() {
  TOpenGLAPILibrary::mInitialized = false;
  TOpenGLAPILibrary::mLibraryHandle = nullptr;
  TOpenGLAPILibrary::mLibraryLoaded = false;
  TV_BINDING_CHAIN(TV_RESET_CLASS)
}
