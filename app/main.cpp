// The entry routine.
#include <exception>
#include <string>

#include "app/UnitMain.h"
#include "app/program_modules.h"
#include "platform/backend.h"
#include "vcl/forms.h"

namespace {

// Every failure that stops the program reaches the user one way: a line where they will see it.
int Fail(const std::string& problem) {
  platform::CurrentBackend().ReportStartUpFailure("tallivox: " + problem);
  return 1;
}

}  // namespace

int main() {
  std::string problem;
  if (!platform::CurrentBackend().Ready(problem)) return Fail(problem);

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
    if (!platform::CurrentBackend().Ready(problem)) status = Fail(problem);
  } catch (const std::exception& error) {
    // A fault in the form resource, or a window the system would not create.
    status = Fail(error.what());
  }
  ProgramModulesShutDown();
  FrameworkShutDown();
  return status;
}
