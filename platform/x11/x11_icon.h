// The program's icon as X11 window managers take it (_NET_WM_ICON): made by the build from the
// digit table the program draws with (tools/gen_icon.py writes tallivox_icon_x11.cpp), at the
// sizes Windows picks the class icons of the Windows build from.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::x11 {

// For each size: width, height, then the pixels row by row as 0xAARRGGBB.
extern const std::uint32_t kProgramIcon[];
extern const std::size_t kProgramIconLength;

}  // namespace platform::x11
