// Prints what Windows reads from a program file's resources: the version strings a user sees in
// the file's properties (NAME=value lines), the first icon group (the icon Explorer shows for the
// file) with the sizes in it, then the embedded application manifest.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* text, int length) {
  int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// The first icon group in the file's resource directory, as Explorer picks it.
BOOL CALLBACK FirstGroup(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
  *reinterpret_cast<LPCWSTR*>(found) = name;
  return FALSE;
}

// ICON_GROUP=<id> and ICON_SIZES=<w>x<h>,... (a width or height of 0 means 256).
void PrintIconGroup(HMODULE module) {
  LPCWSTR group = nullptr;
  ::EnumResourceNamesW(module, MAKEINTRESOURCEW(14), &FirstGroup,
                       reinterpret_cast<LONG_PTR>(&group));
  if (group == nullptr || !IS_INTRESOURCE(group)) return;
  std::printf("ICON_GROUP=%u\n", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(group)));
  HRSRC resource = ::FindResourceW(module, group, MAKEINTRESOURCEW(14));
  if (resource == nullptr) return;
  // GRPICONDIR: three WORDs, then one 14-byte entry per image, width and height first.
  const auto* bytes =
      static_cast<const unsigned char*>(::LockResource(::LoadResource(module, resource)));
  const unsigned count = bytes[4] | (bytes[5] << 8);
  std::string sizes;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned char* entry = bytes + 6 + 14 * i;
    const unsigned width = entry[0] == 0 ? 256 : entry[0];
    const unsigned height = entry[1] == 0 ? 256 : entry[1];
    sizes += (sizes.empty() ? "" : ",") + std::to_string(width) + "x" + std::to_string(height);
  }
  std::printf("ICON_SIZES=%s\n", sizes.c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const wchar_t* file = argv[1];

  DWORD ignored = 0;
  DWORD size = ::GetFileVersionInfoSizeW(file, &ignored);
  if (size == 0) return 1;
  std::vector<char> info(size);
  if (!::GetFileVersionInfoW(file, 0, size, info.data())) return 1;
  for (const wchar_t* name : {L"ProductName", L"ProductVersion", L"FileVersion", L"FileDescription",
                              L"OriginalFilename"}) {
    std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    wchar_t* value = nullptr;
    UINT length = 0;
    if (::VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) &&
        value != nullptr) {
      std::printf("%s=%s\n", Utf8(name, -1).c_str(), Utf8(value, -1).c_str());
    }
  }

  HMODULE module =
      ::LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return 1;
  PrintIconGroup(module);
  HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  if (resource == nullptr) return 1;
  HGLOBAL loaded = ::LoadResource(module, resource);
  const char* manifest = static_cast<const char*>(::LockResource(loaded));
  std::fwrite(manifest, 1, ::SizeofResource(module, resource), stdout);
  std::fflush(stdout);
  ::FreeLibrary(module);
  return 0;
}
