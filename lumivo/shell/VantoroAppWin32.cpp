// Vantoro.exe: the package's application and its Start menu entry. It opens
// the plug-in's options dialog, as the menu's Options row and rundll32 do,
// and ends when the dialog is closed. The plug-in beside it is linked at
// load time: without it the system's loader tells the user which module
// is missing.
#include <windows.h>

extern "C" __declspec(dllimport) int CALLBACK
    LumivoSetup(HWND hWnd, HINSTANCE hInstance, LPSTR lpszCommandLine, int iShow);

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpszCommandLine, int iShow) {
  return LumivoSetup(nullptr, hInstance, lpszCommandLine, iShow);
}
