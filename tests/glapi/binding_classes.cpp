/*
 * Builds a table of the binding's chain classes, bottom first, from the same X-macro lists the
 * classes use: each row holds the class's name, its Initialize and IsInitialized functions, its
 * names, a function that reads its variables, and the lookup strings that resolving it records.
 * Chain builds the table on its first call and every later call returns that same table. LookupsOf
 * joins the recorded lookups of a range of rows. MakeMissing uses a row's lookups to choose which
 * of the fake's missing sets a name goes into. AllNil and NoneNil judge a row's variables.
 */
#include "binding_classes.h"

#include <algorithm>
#include <stdexcept>

namespace glapi_test {

namespace {

// Each list entry turns into a comma-terminated string literal, so LIST(TV_NAME) expands to the
// names in list order inside a brace list.
#define TV_NAME(name) #name,
// Every variable is reachable through the last class of the chain; the names are unique.
#define TV_VALUE(name) reinterpret_cast<PROC>(TOpenGLAPIVersion300::name),

// Builds the strings the fake records for lookups: resolver "GetProcAddress" and name "glFlush"
// give "GetProcAddress(glFlush)".
std::vector<std::string> Prefixed(const std::string& resolver,
                                  const std::vector<std::string>& names) {
  std::vector<std::string> calls;
  for (const auto& name : names) calls.push_back(resolver + "(" + name + ")");
  return calls;
}

// The lambda is called on the spot so that lookups can be filled from names once the aggregate
// exists. The values member is a captureless lambda, so it converts to a plain function pointer.
// It reads the variables at call time, which means a test sees their current values, not the ones
// they held when the table was built.
#define TV_CLASS(Class, LIST, resolver)                                  \
  [] {                                                                   \
    BindingClass entry{#Class,                                           \
                       &Class::Initialize,                               \
                       &Class::IsInitialized,                            \
                       {LIST(TV_NAME)},                                  \
                       [] { return std::vector<PROC>{LIST(TV_VALUE)}; }, \
                       {}};                                              \
    entry.lookups = Prefixed(resolver, entry.names);                     \
    return entry;                                                        \
  }()

std::vector<BindingClass> MakeChain() {
  // The row order has to match ChainIndex, because tests index this vector with kCore through
  // k300.
  std::vector<BindingClass> chain = {
      TV_CLASS(TOpenGLAPIWindowsCore, TV_WGL_CORE_LIST, "GetProcAddress"),
      TV_CLASS(TOpenGLAPIVersion100, TV_GL100_LIST, "GetProcAddress"),
      TV_CLASS(TOpenGLAPIVersion110, TV_GL110_LIST, "GetProcAddress"),
      TV_CLASS(TOpenGLAPIWindowsExtensions, TV_WGL_EXTENSIONS_LIST, "wglGetProcAddress"),
      TV_CLASS(TOpenGLAPIVersion120, TV_GL120_LIST, "wglGetProcAddress"),
      TV_CLASS(TOpenGLAPIVersion130, TV_GL130_LIST, "wglGetProcAddress"),
      TV_CLASS(TOpenGLAPIVersion140, TV_GL140_LIST, "wglGetProcAddress"),
      TV_CLASS(TOpenGLAPIVersion150, TV_GL150_LIST, "wglGetProcAddress"),
      TV_CLASS(TOpenGLAPIVersion200, TV_GL200_LIST, "wglGetProcAddress"),
      TV_CLASS(TOpenGLAPIVersion210, TV_GL210_LIST, "wglGetProcAddress"),
      TV_CLASS(TOpenGLAPIVersion300, TV_GL300_LIST, "wglGetProcAddress"),
  };
  // The extension class takes its resolver itself from the library.
  chain[kExtensions].lookups[0] = "GetProcAddress(wglGetProcAddress)";
  return chain;
}

}  // namespace

const std::vector<BindingClass>& Chain() {
  // A function-local static, so the table is built once, on first use, and shared by every caller.
  static const std::vector<BindingClass> chain = MakeChain();
  return chain;
}

// The range is inclusive: LookupsOf(kCore, kCore) gives the core class's lookups. If first is
// greater than last, the result is empty. Chain() is indexed without a check, so last must stay
// below kChainSize.
std::vector<std::string> LookupsOf(std::size_t first, std::size_t last) {
  std::vector<std::string> calls;
  for (std::size_t index = first; index <= last; ++index) {
    const auto& lookups = Chain()[index].lookups;
    calls.insert(calls.end(), lookups.begin(), lookups.end());
  }
  return calls;
}

void MakeMissing(platform::FakeBackend& fake, std::size_t index, const std::string& name) {
  const BindingClass& entry = Chain()[index];
  auto found = std::find(entry.names.begin(), entry.names.end(), name);
  // Throwing makes a test with a mistyped name fail loudly instead of quietly making nothing
  // missing.
  if (found == entry.names.end()) throw std::logic_error(name + " is not in " + entry.name);
  auto position = static_cast<std::size_t>(found - entry.names.begin());
  // The recorded lookup for that position picks the set. A name resolved with "GetProcAddress(" is
  // a library export, including the extension class's own wglGetProcAddress, because its first
  // lookup is overridden. Every other name goes through the driver resolver.
  if (entry.lookups[position].rfind("GetProcAddress(", 0) == 0)
    fake.missingExports.insert(name);
  else
    fake.missingDriverNames.insert(name);
}

// True for an empty vector, and so is NoneNil.
bool AllNil(const std::vector<PROC>& values) {
  return std::all_of(values.begin(), values.end(), [](PROC value) { return value == nullptr; });
}

bool NoneNil(const std::vector<PROC>& values) {
  return std::none_of(values.begin(), values.end(), [](PROC value) { return value == nullptr; });
}

}  // namespace glapi_test
