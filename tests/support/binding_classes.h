// The binding's classes as data for the tests, built from the chain's table and the classes' own
// lists. The orders themselves are pinned separately, against literal lists (tests/glapi).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "glapi/binding_chain.h"
#include "platform/fake/fake_backend.h"

namespace glapi_test {

struct BindingClass {
  const char* name;
  bool (*initialize)();
  bool (*isInitialized)();
  std::vector<std::string> names;    // the list, in order
  std::vector<PROC> (*values)();     // the list's variables, in order
  std::vector<std::string> lookups;  // the calls that resolving the list records, in order
};

// The chain above TOpenGLAPILibrary, bottom first.
const std::vector<BindingClass>& Chain();

#define TV_CHAIN_INDEX(tag, ...) k##tag,
enum ChainIndex : std::size_t { TV_BINDING_CHAIN(TV_CHAIN_INDEX) kChainSize };
#undef TV_CHAIN_INDEX
static_assert(kChainSize == kBindingChain.size());
// The top of the chain, TopOfChain's row: the whole chain is this row and everything below.
inline constexpr std::size_t kTop = kChainSize - 1;

// The lookups of the classes [first, last], in chain order.
std::vector<std::string> LookupsOf(std::size_t first, std::size_t last);

// Makes `name` of chain class `index` resolve to nil, at the resolver that class uses for it.
void MakeMissing(platform::FakeBackend& fake, std::size_t index, const std::string& name);

bool AllNil(const std::vector<PROC>& values);
bool NoneNil(const std::vector<PROC>& values);

}  // namespace glapi_test
