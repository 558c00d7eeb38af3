#include "app/program_modules.h"

void ProgramModulesStartUp() {
  for (const ModuleSteps& module : kProgramModules)
    if (module.initialization != nullptr) module.initialization();
}

void ProgramModulesShutDown() {
  for (auto module = kProgramModules.rbegin(); module != kProgramModules.rend(); ++module)
    if (module->finalization != nullptr) module->finalization();
}
