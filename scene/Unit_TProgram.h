// The program routines: the one interface through which the main form drives the scene.
#pragma once

#include <cstdint>

void ProgramCreate();
void ProgramInitialize();
void ProgramResize(std::int32_t width, std::int32_t height);
void ProgramLoop();
void ProgramDraw();
void ProgramMouseLeftDown(std::int32_t x, std::int32_t y);
void ProgramMouseRightDown(std::int32_t x, std::int32_t y);
void ProgramDestroy();
