// The binding's chain as one table, bottom first, above the library class. Module start-up and
// shut-down, the control's set-up by version and the tests all read it, so a class joins the
// chain with its routines module and one row here.
#pragma once

#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>

#include "glapi/unit_TOpenGLVersion_version_011.h"
#include "glapi/unit_opengl_api_100_routines_version_011.h"
#include "glapi/unit_opengl_api_110_routines_version_011.h"
#include "glapi/unit_opengl_api_120_routines_version_011.h"
#include "glapi/unit_opengl_api_130_routines_version_011.h"
#include "glapi/unit_opengl_api_140_routines_version_011.h"
#include "glapi/unit_opengl_api_150_routines_version_011.h"
#include "glapi/unit_opengl_api_200_routines_version_011.h"
#include "glapi/unit_opengl_api_210_routines_version_011.h"
#include "glapi/unit_opengl_api_300_routines_version_011.h"
#include "glapi/unit_opengl_api_library_version_011.h"
#include "glapi/unit_opengl_api_windows_core_routines_version_011.h"
#include "glapi/unit_opengl_api_windows_extensions_routines_version_011.h"

// How a class resolves its list.
enum class ChainResolver {
  kLibrary,            // GetProcAddress on the library: no context needed
  kLibraryThenDriver,  // its first name from the library, the rest through that name
  kDriver,             // wglGetProcAddress: only while a context is current
};

// X(tag, class, predecessor, name list, resolver, version marked at start-up, module)
#define TV_BINDING_CHAIN(X)                                                                       \
  X(Core, TOpenGLAPIWindowsCore, TOpenGLAPILibrary, TV_WGL_CORE_LIST, kLibrary, GL_VERSION_NONE,  \
    unit_opengl_api_windows_core_routines_version_011)                                            \
  X(100, TOpenGLAPIVersion100, TOpenGLAPIWindowsCore, TV_GL100_LIST, kLibrary, GL_VERSION_100,    \
    unit_opengl_api_100_routines_version_011)                                                     \
  X(110, TOpenGLAPIVersion110, TOpenGLAPIVersion100, TV_GL110_LIST, kLibrary, GL_VERSION_110,     \
    unit_opengl_api_110_routines_version_011)                                                     \
  X(Extensions, TOpenGLAPIWindowsExtensions, TOpenGLAPIVersion110, TV_WGL_EXTENSIONS_LIST,        \
    kLibraryThenDriver, GL_VERSION_NONE, unit_opengl_api_windows_extensions_routines_version_011) \
  X(120, TOpenGLAPIVersion120, TOpenGLAPIWindowsExtensions, TV_GL120_LIST, kDriver,               \
    GL_VERSION_120, unit_opengl_api_120_routines_version_011)                                     \
  X(130, TOpenGLAPIVersion130, TOpenGLAPIVersion120, TV_GL130_LIST, kDriver, GL_VERSION_130,      \
    unit_opengl_api_130_routines_version_011)                                                     \
  X(140, TOpenGLAPIVersion140, TOpenGLAPIVersion130, TV_GL140_LIST, kDriver, GL_VERSION_140,      \
    unit_opengl_api_140_routines_version_011)                                                     \
  X(150, TOpenGLAPIVersion150, TOpenGLAPIVersion140, TV_GL150_LIST, kDriver, GL_VERSION_150,      \
    unit_opengl_api_150_routines_version_011)                                                     \
  X(200, TOpenGLAPIVersion200, TOpenGLAPIVersion150, TV_GL200_LIST, kDriver, GL_VERSION_200,      \
    unit_opengl_api_200_routines_version_011)                                                     \
  X(210, TOpenGLAPIVersion210, TOpenGLAPIVersion200, TV_GL210_LIST, kDriver, GL_VERSION_210,      \
    unit_opengl_api_210_routines_version_011)                                                     \
  X(300, TOpenGLAPIVersion300, TOpenGLAPIVersion210, TV_GL300_LIST, kDriver, GL_VERSION_300,      \
    unit_opengl_api_300_routines_version_011)

struct ChainClass {
  const char* name;
  const char* module;
  ChainResolver resolver;
  TOpenGLVersion version;  // GL_VERSION_NONE: the module marks nothing
  bool (*Initialize)();
  bool (*IsInitialized)();
  void (*Initialization)();  // the module's start-up step
  void (*Finalization)();    // and its shut-down step
};

#define TV_CHAIN_ROW(tag, Class, Predecessor, LIST, resolver, version, unit) \
  ChainClass{#Class,                                                         \
             #unit,                                                          \
             ChainResolver::resolver,                                        \
             version,                                                        \
             &Class::Initialize,                                             \
             &Class::IsInitialized,                                          \
             &unit::Initialization,                                          \
             &unit::Finalization},

inline constexpr std::array kBindingChain = {TV_BINDING_CHAIN(TV_CHAIN_ROW)};

// Each row's predecessor is the row below it (the library class under the first), and each
// class derives from its predecessor: a row in the wrong place does not compile.
namespace binding_chain_detail {
#define TV_CHAIN_COMMA_CLASS(tag, Class, ...) , Class
#define TV_CHAIN_PREDECESSOR_COMMA(tag, Class, Predecessor, ...) Predecessor,
#define TV_CHAIN_DERIVES(tag, Class, Predecessor, ...) \
  static_assert(std::is_base_of_v<Predecessor, Class> && !std::is_same_v<Predecessor, Class>);
using Classes = std::tuple<TOpenGLAPILibrary TV_BINDING_CHAIN(TV_CHAIN_COMMA_CLASS)>;
using Predecessors = std::tuple<TV_BINDING_CHAIN(TV_CHAIN_PREDECESSOR_COMMA)
                                    std::tuple_element_t<kBindingChain.size(), Classes>>;
static_assert(std::is_same_v<Classes, Predecessors>, "each row's predecessor is the row below");
TV_BINDING_CHAIN(TV_CHAIN_DERIVES)
}  // namespace binding_chain_detail

// The last class of the chain; every entry-point variable is reachable through it.
using TopOfChain = std::tuple_element_t<kBindingChain.size(), binding_chain_detail::Classes>;
// The version its module marks: the highest the registry records once the binding has started.
inline constexpr TOpenGLVersion kTopOfChainVersion = kBindingChain.back().version;

// A class's own row, looked up by the class: the routines modules read their predecessor, the way
// they resolve and the version they mark here instead of writing them again.
template <class Class>
struct ChainRow;
#define TV_CHAIN_ROW_OF(tag, Class, Predecessor, LIST, resolver, version, unit) \
  template <>                                                                   \
  struct ChainRow<Class> {                                                      \
    using Below = Predecessor;                                                  \
    static constexpr ChainResolver kResolver = ChainResolver::resolver;         \
    static constexpr TOpenGLVersion kVersion = version;                         \
  };
TV_BINDING_CHAIN(TV_CHAIN_ROW_OF)

// One name looked up where a row says: in the library, or through the driver.
template <ChainResolver Resolver>
PROC ResolveAs(LPCSTR name) {
  static_assert(Resolver != ChainResolver::kLibraryThenDriver, "that class resolves by hand");
  if constexpr (Resolver == ChainResolver::kDriver)
    return unit_opengl_api_windows_extensions_routines_version_011::ResolveFromDriver(name);
  else
    return unit_opengl_api_library_version_011::ResolveFromLibrary(name);
}

// The Initialize of a class whose list resolves in one way, from its row: the class below first,
// then every name of LIST looked up the way the row says before any result is tested.
#define TV_RESOLVE_AS_ROW(name) \
  name = reinterpret_cast<PFN_##name>(ResolveAs<Row::kResolver>(#name));
#define TV_INITIALIZE_FROM_ROW(Class, LIST) \
  InitializeAbove<ChainRow<Class>::Below>(  \
      mInitialized,                         \
      [] {                                  \
        using Row = ChainRow<Class>;        \
        LIST(TV_RESOLVE_AS_ROW)             \
      },                                    \
      [] {                                  \
        LIST(TV_RETURN_FALSE_IF_NIL)        \
        return true;                        \
      })

// The start-up step of a version class's module: its row's version is available.
template <class Class>
void MarkRowVersionAvailable() {
  static_assert(ChainRow<Class>::kVersion != GL_VERSION_NONE, "the row marks no version");
  OpenGLVersionAvailable[ChainRow<Class>::kVersion] = true;
}

#undef TV_CHAIN_ROW
#undef TV_CHAIN_ROW_OF
#undef TV_CHAIN_COMMA_CLASS
#undef TV_CHAIN_PREDECESSOR_COMMA
#undef TV_CHAIN_DERIVES
