// The module's entry point: the instance is kept and the settings built
// at load, destroyed at unload. Only the DLL holds this unit; the test
// programs call StorageInit themselves.
#include "LumivoModule.h"
#include "LumivoTavex.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  switch (dwReason) {
    case DLL_PROCESS_ATTACH:
      LumivoInstance = hInstance;
      // Without trees the plug-in offers nothing (StorageIsReady).
      StorageInit(hInstance);
      DisableThreadLibraryCalls(hInstance);
      break;
    case DLL_PROCESS_DETACH:
      StorageExit();
      break;
    default:
      break;
  }
  return TRUE;
}
