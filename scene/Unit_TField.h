// The field: clears the drawing surface and records the viewport size.
#pragma once

#include <cstdint>

#include "vcl/classes.h"

class TField : public TObject {
 public:
  TField() = default;  // Create: only the base construction
  ~TField() override = default;

  std::int32_t GetWidth() const { return mWidth; }
  void SetWidth(std::int32_t value) { mWidth = value; }
  std::int32_t GetHeight() const { return mHeight; }
  void SetHeight(std::int32_t value) { mHeight = value; }
  bool GetInitialized() const { return mInitialized; }
  void SetInitialized(bool value) { mInitialized = value; }

  void Draw();

 private:
  std::int32_t mWidth = 0;
  std::int32_t mHeight = 0;
  bool mInitialized = false;
};

// The one field; nil until the first ProgramCreate.
extern TField* ProgramField;
