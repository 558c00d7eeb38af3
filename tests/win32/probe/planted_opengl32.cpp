// A stand-in "opengl32.dll" planted beside a program by the tests. If any process loads it, it
// leaves planted-opengl32-loaded.txt in its own folder, naming the program that loaded it.
#include <windows.h>

extern "C" __declspec(dllexport) const unsigned char* WINAPI glGetString(unsigned) {
  return nullptr;
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t path[MAX_PATH] = {};
  DWORD length = ::GetModuleFileNameW(self, path, MAX_PATH);
  while (length > 0 && path[length - 1] != L'\\') --length;
  lstrcpyW(path + length, L"planted-opengl32-loaded.txt");
  HANDLE marker =
      ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marker == INVALID_HANDLE_VALUE) return TRUE;
  char program[MAX_PATH] = {};
  DWORD programLength = ::GetModuleFileNameA(nullptr, program, MAX_PATH);
  DWORD written = 0;
  ::WriteFile(marker, program, programLength, &written, nullptr);
  ::CloseHandle(marker);
  return TRUE;
}
