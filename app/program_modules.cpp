/*
 * Thin wrappers that pass kProgramModules to the binding's start-up and shut-down runners.
 */
#include "app/program_modules.h"

#include "glapi/binding_modules.h"

void ProgramModulesStartUp() {
  StartUpModules(kProgramModules);
}

void ProgramModulesShutDown() {
  ShutDownModules(kProgramModules);
}
