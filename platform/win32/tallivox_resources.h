// Numbers of the program's resources, read both by tallivox.rc and by the code that loads them
// (hence a macro: the resource compiler reads no C++).
#pragma once

// The program's icon group, its first: the one Explorer and the taskbar show for the file.
#define TALLIVOX_ICON_ID 1
