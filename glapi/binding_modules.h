// The binding's modules in their start-up order, for the program's module table: start-up runs
// the rows in order, shut-down in reverse.
#pragma once

#include <array>

struct ModuleSteps {
  const char* name;
  void (*initialization)();
  void (*finalization)();
};

extern const std::array<ModuleSteps, 13> kBindingModules;
