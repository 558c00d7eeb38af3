// A program that imports opengl32.dll at load time, the way the loader resolves such an import
// (application folder first). The tests run it beside a planted library to show that the
// planted file would be taken by a load-time import.
#include <windows.h>

extern "C" __declspec(dllimport) const unsigned char* WINAPI glGetString(unsigned name);

int main() {
  // Taking the address keeps the import; it is not called, as there is no context.
  const unsigned char*(WINAPI* volatile imported)(unsigned) = &glGetString;
  return imported != nullptr ? 0 : 1;
}
