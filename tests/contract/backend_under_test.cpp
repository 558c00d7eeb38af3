/*
 * Keeps the factory list in a function-local static, so registrations made during other files'
 * static initialization always find it built.
 */
#include "backend_under_test.h"

#include <memory>
#include <vector>

namespace contract {

std::vector<Factory>& Factories() {
  static std::vector<Factory> factories;
  return factories;
}

Registration::Registration(const char* name, std::unique_ptr<BackendUnderTest> (*make)()) {
  Factories().push_back(Factory{name, make});
}

}  // namespace contract
