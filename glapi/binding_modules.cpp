/*
 * Lists the binding's thirteen modules as rows of a name and its two steps, in the order
 * StartUpModules walks them, while ShutDownModules walks the same rows backwards. The registry's
 * module comes first and the library's second. The chain's modules follow in chain order, from the
 * Windows core class up to 3.0, so the reverse walk shuts them all down before the library.
 */
#include "glapi/binding_modules.h"

#include "glapi/unit_TOpenGLVersion_version_011.h"
#include "glapi/unit_opengl_api_100_routines_version_011.h"
#include "glapi/unit_opengl_api_110_routines_version_011.h"
#include "glapi/unit_opengl_api_120_routines_version_011.h"
#include "glapi/unit_opengl_api_130_routines_version_011.h"
#include "glapi/unit_opengl_api_140_routines_version_011.h"
#include "glapi/unit_opengl_api_150_routines_version_011.h"
#include "glapi/unit_opengl_api_200_routines_version_011.h"
#include "glapi/unit_opengl_api_210_routines_version_011.h"
#include "glapi/unit_opengl_api_300_routines_version_011.h"
#include "glapi/unit_opengl_api_library_version_011.h"
#include "glapi/unit_opengl_api_windows_core_routines_version_011.h"
#include "glapi/unit_opengl_api_windows_extensions_routines_version_011.h"

// Stringizes the namespace into the row's name and takes the addresses of its two steps, so a
// row's name always matches its steps.
#define TV_MODULE(unit)                               \
  ModuleSteps {                                       \
#unit, &unit::Initialization, &unit::Finalization \
  }

const std::array<ModuleSteps, 13> kBindingModules = {
    TV_MODULE(unit_TOpenGLVersion_version_011),
    TV_MODULE(unit_opengl_api_library_version_011),
    TV_MODULE(unit_opengl_api_windows_core_routines_version_011),
    TV_MODULE(unit_opengl_api_100_routines_version_011),
    TV_MODULE(unit_opengl_api_110_routines_version_011),
    TV_MODULE(unit_opengl_api_windows_extensions_routines_version_011),
    TV_MODULE(unit_opengl_api_120_routines_version_011),
    TV_MODULE(unit_opengl_api_130_routines_version_011),
    TV_MODULE(unit_opengl_api_140_routines_version_011),
    TV_MODULE(unit_opengl_api_150_routines_version_011),
    TV_MODULE(unit_opengl_api_200_routines_version_011),
    TV_MODULE(unit_opengl_api_210_routines_version_011),
    TV_MODULE(unit_opengl_api_300_routines_version_011),
};
