// The binding's classes as data for the tests, built from the same X-macro lists as the classes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "glapi/unit_opengl_api_300_routines_version_011.h"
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

enum ChainIndex : std::size_t {
  kCore,
  k100,
  k110,
  kExtensions,
  k120,
  k130,
  k140,
  k150,
  k200,
  k210,
  k300,
  kChainSize
};

// The lookups of the classes [first, last], in chain order.
std::vector<std::string> LookupsOf(std::size_t first, std::size_t last);

// Makes `name` of chain class `index` resolve to nil, at the resolver that class uses for it.
void MakeMissing(platform::FakeBackend& fake, std::size_t index, const std::string& name);

bool AllNil(const std::vector<PROC>& values);
bool NoneNil(const std::vector<PROC>& values);

}  // namespace glapi_test
