// The parts of the settings that need the system's windows and modules.
#include "LumivoTavex.h"

#include "LumivoModule.h"

// Set by the module's entry point; test programs leave it null.
HINSTANCE LumivoInstance = nullptr;

bool StorageInit(HINSTANCE hInstance) {
  const String sModulePath = platform::ModuleFileName(hInstance);
  CHECK_RETURN(!sModulePath.empty(), false);
  return StorageInitForModule(sModulePath);
}

void ShowError(LUMIVOWINDOW hOwner, const String& sText) {
  MessageBoxA(hOwner, GetLangString(sText).c_str(), "Vantoro", MB_ICONERROR | MB_OK);
}

int AskAbortRetryIgnore(LUMIVOWINDOW hOwner, const String& sText) {
  const int iAnswer = MessageBoxA(hOwner, sText.c_str(), "Vantoro",
                                  MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION);
  return iAnswer == IDRETRY || iAnswer == IDIGNORE ? iAnswer : IDABORT;
}
