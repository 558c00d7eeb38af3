#include "scene/Unit_TProgram.h"

#include <cstdint>

#include "scene/Unit_TField.h"
#include "scene/Unit_TTallivox.h"

// The routines may be reached while the scene does not exist (the control's context set-up
// failed, so its OnCreate never came, yet it still paints): then they do nothing.

void ProgramCreate() {
  // A window whose context could not be made current at destruction raises no OnDestroy; the
  // next creation then replaces the old pair instead of leaking it.
  ProgramDestroy();
  ProgramField = new TField();
  ProgramTallivox = new TTallivox();
}

void ProgramInitialize() {}

void ProgramResize(std::int32_t width, std::int32_t height) {
  if (ProgramField == nullptr) return;
  ProgramField->SetWidth(width);
  ProgramField->SetHeight(height);
}

void ProgramLoop() {
  if (ProgramTallivox == nullptr) return;
  ProgramTallivox->SingleLoop();
}

void ProgramDraw() {
  if (ProgramField == nullptr || ProgramTallivox == nullptr) return;
  ProgramField->Draw();
  ProgramTallivox->Draw();
}

void ProgramMouseLeftDown(std::int32_t, std::int32_t) {}

void ProgramMouseRightDown(std::int32_t, std::int32_t) {}

void ProgramDestroy() {
  // Reverse order of creation; both globals are nil afterwards, so nothing uses freed objects.
  delete ProgramTallivox;
  ProgramTallivox = nullptr;
  delete ProgramField;
  ProgramField = nullptr;
}
