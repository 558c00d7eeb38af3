// Prints what Windows reads from a program file's resources: the version strings a user sees in
// the file's properties (NAME=value lines), then the embedded application manifest.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Converts in two passes: the first call, with no buffer, returns the byte count needed, and the
// second fills a string of exactly that size. With a length of -1 the count includes the
// terminating null, so the string ends in a '\0' character, where printing with c_str() stops
// anyway.
std::string Utf8(const wchar_t* text, int length) {
  int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Exactly one argument, the file to read; usage errors exit with 2, and any failure to read the
  // file exits with 1.
  if (argc != 2) return 2;
  const wchar_t* file = argv[1];

  DWORD ignored = 0;
  // Zero means the file has no version information or could not be read, so nothing is printed at
  // all.
  DWORD size = ::GetFileVersionInfoSizeW(file, &ignored);
  if (size == 0) return 1;
  std::vector<char> info(size);
  if (!::GetFileVersionInfoW(file, 0, size, info.data())) return 1;
  for (const wchar_t* name : {L"ProductName", L"ProductVersion", L"FileVersion", L"FileDescription",
                              L"OriginalFilename"}) {
    // Only this one string block is queried, so strings stored under another block are never
    // found.
    std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    wchar_t* value = nullptr;
    UINT length = 0;
    // A name the block lacks is skipped rather than printed with an empty value.
    if (::VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) &&
        value != nullptr) {
      std::printf("%s=%s\n", Utf8(name, -1).c_str(), Utf8(value, -1).c_str());
    }
  }

  // The file is mapped for its resources only, as data, so nothing in it runs.
  HMODULE module =
      ::LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return 1;
  HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  if (resource == nullptr) return 1;
  HGLOBAL loaded = ::LoadResource(module, resource);
  const char* manifest = static_cast<const char*>(::LockResource(loaded));
  // The manifest is written as raw bytes of the resource's size, not as a null-terminated string,
  // and flushed while the module that holds those bytes is still loaded.
  std::fwrite(manifest, 1, ::SizeofResource(module, resource), stdout);
  std::fflush(stdout);
  ::FreeLibrary(module);
  return 0;
}
