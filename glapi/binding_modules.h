// The binding's modules in their start-up order, for the program's module table: start-up runs
// the rows in order, shut-down in reverse.
#pragma once

#include <array>
#include <span>

#include "glapi/binding_chain.h"

struct ModuleSteps {
  const char* name;
  void (*initialization)();
  void (*finalization)();
};

// Runs a module table's start-up steps in order, or its shut-down steps in reverse; a module
// without a step is passed over.
inline void StartUpModules(std::span<const ModuleSteps> modules) {
  for (const ModuleSteps& module : modules)
    if (module.initialization != nullptr) module.initialization();
}
inline void ShutDownModules(std::span<const ModuleSteps> modules) {
  for (auto module = modules.rbegin(); module != modules.rend(); ++module)
    if (module->finalization != nullptr) module->finalization();
}

// The registry and the library first, then the chain's modules in chain order.
inline constexpr std::array<ModuleSteps, 2 + kBindingChain.size()> kBindingModules = [] {
  std::array<ModuleSteps, 2 + kBindingChain.size()> modules{{
      {"unit_TOpenGLVersion_version_011", &unit_TOpenGLVersion_version_011::Initialization,
       &unit_TOpenGLVersion_version_011::Finalization},
      {"unit_opengl_api_library_version_011", &unit_opengl_api_library_version_011::Initialization,
       &unit_opengl_api_library_version_011::Finalization},
  }};
  for (std::size_t row = 0; row < kBindingChain.size(); ++row)
    modules[2 + row] = {kBindingChain[row].module, kBindingChain[row].Initialization,
                        kBindingChain[row].Finalization};
  return modules;
}();
