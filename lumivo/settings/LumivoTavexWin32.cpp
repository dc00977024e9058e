// The parts of the settings that need the system's windows and modules.
#include "LumivoTavex.h"

bool StorageInit(HINSTANCE hInstance) {
  const String sModulePath = platform::ModuleFileName(hInstance);
  CHECK_RETURN(!sModulePath.empty(), false);
  return StorageInitForModule(sModulePath);
}

void ShowError(LUMIVOWINDOW hOwner, const String& sText) {
  MessageBoxA(hOwner, GetLangString(sText).c_str(), "Vantoro", MB_ICONERROR | MB_OK);
}
