// The program's modules in their start-up order: one explicit table, never the order in which
// C++ happens to initialise files. Start-up runs it in order after the framework has started;
// shut-down runs it in reverse after the message loop, and the framework shuts down last.
#pragma once

#include <array>

#include "control/unit_TOpenGLControl_version_007.h"
#include "glapi/binding_modules.h"
#include "scene/Unit_TNumberVisualizer.h"

// The modules after the binding's.
inline constexpr auto kModulesAfterBinding = std::to_array<ModuleSteps>({
    {"unit_TOpenGLControl_version_007", &unit_TOpenGLControl_version_007::Initialization,
     &unit_TOpenGLControl_version_007::Finalization},
    {"Unit_TNumberVisualizer", &Unit_TNumberVisualizer::Initialization,
     &Unit_TNumberVisualizer::Finalization},
    {"Unit_TField", nullptr, nullptr},
    {"Unit_TTallivox", nullptr, nullptr},
    {"Unit_TProgram", nullptr, nullptr},
    {"UnitMain", nullptr, nullptr},
});

// Sized by its two parts, so a longer list of either cannot overrun it.
inline constexpr std::array<ModuleSteps, kBindingModules.size() + kModulesAfterBinding.size()>
    kProgramModules = [] {
      std::array<ModuleSteps, kBindingModules.size() + kModulesAfterBinding.size()> table{};
      std::size_t next = 0;
      for (const ModuleSteps& module : kBindingModules) table[next++] = module;
      for (const ModuleSteps& module : kModulesAfterBinding) table[next++] = module;
      return table;
    }();

void ProgramModulesStartUp();
void ProgramModulesShutDown();
