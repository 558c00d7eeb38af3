/*
 * Counts each loop step in a 64-bit counter starting at zero and hands that count to the number
 * visualizer to draw.
 */
#include "scene/Unit_TTallivox.h"

#include "scene/Unit_TNumberVisualizer.h"

TTallivox* ProgramTallivox = nullptr;

void TTallivox::SingleLoop() {
  mFrameNumber = mFrameNumber + 1;
}

void TTallivox::Draw() {
  Unit_TNumberVisualizer::DrawNumber(10, 10, mFrameNumber);
}
