/*
 * Turns the TV_BINDING_CHAIN table into one BindingClass per row, in chain order. Each row carries
 * the class's name, its two static functions, its list of names as strings, a getter for the
 * list's variables, and the lookup calls that resolving the list records. The chain is built once,
 * on first use, and later calls reuse it. LookupsOf and MakeMissing read that data: one joins the
 * expected lookups, the other uses the recorded prefix of a name's lookup to decide which of the
 * fake's missing sets it joins.
 */
#include "binding_classes.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace glapi_test {

namespace {

#define TV_NAME(name) #name,
// Every variable is reachable through the last class of the chain; the names are unique.
#define TV_VALUE(name) reinterpret_cast<PROC>(TopOfChain::name),

// With kLibrary every name goes through GetProcAddress. With kLibraryThenDriver only the first
// name does, since calls is empty only then. Any other resolver sends every name to
// wglGetProcAddress. For example, names {a, b} with kLibraryThenDriver give "GetProcAddress(a)"
// then "wglGetProcAddress(b)".
std::vector<std::string> Lookups(ChainResolver resolver, const std::vector<std::string>& names) {
  std::vector<std::string> calls;
  for (const auto& name : names) {
    bool fromLibrary = resolver == ChainResolver::kLibrary ||
                       (resolver == ChainResolver::kLibraryThenDriver && calls.empty());
    calls.push_back((fromLibrary ? "GetProcAddress(" : "wglGetProcAddress(") + name + ")");
  }
  return calls;
}

// Each row becomes a lambda that is called at once. values stays a function, so the variables are
// read when a test calls it, not when the chain is built. lookups is filled after the entry exists
// because it is derived from names.
#define TV_CLASS(tag, Class, Predecessor, LIST, resolver, ...)           \
  [] {                                                                   \
    BindingClass entry{#Class,                                           \
                       &Class::Initialize,                               \
                       &Class::IsInitialized,                            \
                       {LIST(TV_NAME)},                                  \
                       [] { return std::vector<PROC>{LIST(TV_VALUE)}; }, \
                       {}};                                              \
    entry.lookups = Lookups(ChainResolver::resolver, entry.names);       \
    return entry;                                                        \
  }(),

std::vector<BindingClass> MakeChain() {
  return {TV_BINDING_CHAIN(TV_CLASS)};
}

}  // namespace

const std::vector<BindingClass>& Chain() {
  static const std::vector<BindingClass> chain = MakeChain();
  return chain;
}

// The range includes both ends. Both indexes must be below kChainSize, since operator[] does not
// check them. If first is greater than last, the result is empty.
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
  if (found == entry.names.end()) throw std::logic_error(name + " is not in " + entry.name);
  auto position = static_cast<std::size_t>(found - entry.names.begin());
  // Matching the prefix at position 0 separates the two resolvers: "wglGetProcAddress(" does not
  // begin with "GetProcAddress(".
  if (entry.lookups[position].rfind("GetProcAddress(", 0) == 0)
    fake.missingExports.insert(name);
  else
    fake.missingDriverNames.insert(name);
}

// Both helpers hold for an empty list.
bool AllNil(const std::vector<PROC>& values) {
  return std::all_of(values.begin(), values.end(), [](PROC value) { return value == nullptr; });
}

bool NoneNil(const std::vector<PROC>& values) {
  return std::none_of(values.begin(), values.end(), [](PROC value) { return value == nullptr; });
}

}  // namespace glapi_test
