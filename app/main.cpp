// The entry routine.
#include <cstdio>
#include <exception>
#include <string>

#include "app/UnitMain.h"
#include "app/program_modules.h"
#include "platform/backend.h"
#include "vcl/forms.h"

int main() {
  std::string problem;
  if (!platform::CurrentBackend().Ready(problem)) {
    platform::CurrentBackend().ReportStartUpFailure("tallivox: " + problem);
    return 1;
  }

  FrameworkStartUp();
  ProgramModulesStartUp();
  int status = 0;
  try {
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    Application->Title = "Tallivox";
    Application->CreateForm(FormMain);
    Application->Run();
    // The code of the WM_QUIT that ended the loop: 0 when the form was closed.
    status = Application->ExitCode();
    // The loop also ends when the display goes away; the shut-down below still runs.
    if (!platform::CurrentBackend().Ready(problem)) {
      std::fprintf(stderr, "tallivox: %s\n", problem.c_str());
      std::fflush(stderr);
      status = 1;
    }
  } catch (const std::exception& error) {
    // A fault in the form resource, or a window the system would not create: one clear line.
    platform::CurrentBackend().ReportStartUpFailure(std::string("tallivox: ") + error.what());
    status = 1;
  }
  ProgramModulesShutDown();
  FrameworkShutDown();
  return status;
}
