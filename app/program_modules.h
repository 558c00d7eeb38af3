// The program's modules in their start-up order: one explicit table, never the order in which
// C++ happens to initialise files. Start-up runs it in order after the framework has started;
// shut-down runs it in reverse after the message loop, and the framework shuts down last.
#pragma once

#include <array>

#include "glapi/binding_modules.h"

extern const std::array<ModuleSteps, 19> kProgramModules;

void ProgramModulesStartUp();
void ProgramModulesShutDown();
