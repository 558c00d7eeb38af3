#include "app/program_modules.h"

#include <algorithm>

#include "control/unit_TOpenGLControl_version_007.h"
#include "scene/Unit_TNumberVisualizer.h"

namespace {

std::array<ModuleSteps, 19> MakeTable() {
  std::array<ModuleSteps, 19> table{};
  auto next = std::copy(kBindingModules.begin(), kBindingModules.end(), table.begin());
  const ModuleSteps rest[] = {
      {"unit_TOpenGLControl_version_007", &unit_TOpenGLControl_version_007::Initialization,
       &unit_TOpenGLControl_version_007::Finalization},
      {"Unit_TNumberVisualizer", &Unit_TNumberVisualizer::Initialization,
       &Unit_TNumberVisualizer::Finalization},
      {"Unit_TField", nullptr, nullptr},
      {"Unit_TTallivox", nullptr, nullptr},
      {"Unit_TProgram", nullptr, nullptr},
      {"UnitMain", nullptr, nullptr},
  };
  std::copy(std::begin(rest), std::end(rest), next);
  return table;
}

}  // namespace

const std::array<ModuleSteps, 19> kProgramModules = MakeTable();

void ProgramModulesStartUp() {
  for (const ModuleSteps& module : kProgramModules)
    if (module.initialization != nullptr) module.initialization();
}

void ProgramModulesShutDown() {
  for (auto module = kProgramModules.rbegin(); module != kProgramModules.rend(); ++module)
    if (module->finalization != nullptr) module->finalization();
}
