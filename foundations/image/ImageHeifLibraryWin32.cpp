#include <windows.h>

#include <string>

#include "ImageHeifLibrary.h"

namespace cximage {

namespace {

// libheif.dll in the folder of the module holding this code (Lumivo.dll,
// or a program that links the image layer in). The altered search path
// makes libheif find libde265.dll beside itself rather than on the path.
HMODULE LoadBesideThisModule() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&OpenHeifLibrary), &self))
    return nullptr;
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(self, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return nullptr;
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() >= 32768) return nullptr;
    path.resize(path.size() * 2);
  }
  const std::wstring::size_type slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return nullptr;
  path.resize(slash + 1);
  path += L"libheif.dll";
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

const HeifLibrary* Load() {
  const HMODULE module = LoadBesideThisModule();
  if (!module) return nullptr;
  static HeifLibrary table;
  // GetProcAddress gives a generic function pointer: each is cast to the
  // function's own type, as the header declares it.
#define CXIMAGE_HEIF_ENTRY(name)                                    \
  table.name = reinterpret_cast<decltype(&::name)>(                 \
      reinterpret_cast<void (*)()>(GetProcAddress(module, #name))); \
  if (!table.name) {                                                \
    FreeLibrary(module);                                            \
    return nullptr;                                                 \
  }
  CXIMAGE_HEIF_FUNCTIONS(CXIMAGE_HEIF_ENTRY)
#undef CXIMAGE_HEIF_ENTRY
  table.heif_init(nullptr);
  return &table;
}

}  // namespace

const HeifLibrary* OpenHeifLibrary() {
  static const HeifLibrary* const library = Load();
  return library;
}

}  // namespace cximage
