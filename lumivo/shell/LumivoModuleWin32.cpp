// The module's entry point. Nothing that can load a module, start the
// component system, open the console or wait runs under the loader lock:
// the load keeps the instance handle, the rest waits for the module's
// first use (LumivoModuleStart). Only the DLL holds this unit.
#include "LumivoModule.h"
#include "LumivoShell.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved) {
  switch (dwReason) {
    case DLL_PROCESS_ATTACH:
      LumivoInstance = hInstance;
      DisableThreadLibraryCalls(hInstance);
      break;
    case DLL_PROCESS_DETACH:
      // The process is ending (lpReserved set): its other threads are gone,
      // perhaps holding a lock, and the system frees everything. Only an
      // unload (FreeLibrary) stops the module.
      if (!lpReserved) LumivoModuleStop();
      break;
    default:
      break;
  }
  return TRUE;
}
