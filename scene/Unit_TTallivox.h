// The frame-number object: counts loop steps and draws the count.
#pragma once

#include <cstdint>

#include "vcl/classes.h"

class TTallivox : public TObject {
 public:
  void SingleLoop();
  void Draw();

  // Read by tests; the program itself only draws it.
  std::int64_t FrameNumber() const { return mFrameNumber; }

 private:
  std::int64_t mFrameNumber = 0;
};

// The one frame-number object; nil until the first ProgramCreate.
extern TTallivox* ProgramTallivox;
