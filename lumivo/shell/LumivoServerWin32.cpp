// The module as an in-process server: its start at first use and its end
// at unload, the object count, the class factories of the context-menu
// handler and of the first-level menu entry, and the two entry points
// for the command line (rundll32).
#include <new>

#include "ConsoleTrace.h"
#include "LumivoExplorerCommand.h"
#include "LumivoLang.h"
#include "LumivoMenu.h"
#include "LumivoModule.h"
#include "LumivoResource.h"
#include "LumivoShell.h"
#include "LumivoTavex.h"
#include "Platform.h"
#include "PlatformFiles.h"

const CLSID CLSID_LumivoMenu = {
    0x8353d879, 0x8e6d, 0x4ed3, {0xba, 0xc7, 0x9b, 0x01, 0x0b, 0xc3, 0x9d, 0xd7}};
const GUID LIBID_LUMIVOLib = {
    0x6cea0adb, 0xbb97, 0x41d1, {0x90, 0xa3, 0x62, 0xac, 0xf6, 0xec, 0xeb, 0x81}};

SHOWMENU2ITEM LumivoTitleItem = {2, 0, 0, LUMIVO_PRODUCT_TITLE};
MENUWINDOWUSERDATA* LumivoMenuUserData = nullptr;

namespace {

LONG g_lObjects = 0;
INIT_ONCE g_StartOnce = INIT_ONCE_STATIC_INIT;
bool g_bStarted = false;

const int kMenuBitmaps[] = {IDB_REDUCE, IDB_OPTIONS, IDB_EXTRACT, IDB_ROTATELEFT, IDB_ROTATERIGHT};
const int kMenuBitmapCount = sizeof kMenuBitmaps / sizeof kMenuBitmaps[0];
HBITMAP g_ahMenuBitmaps[kMenuBitmapCount] = {};

BOOL CALLBACK StartOnce(PINIT_ONCE, PVOID, PVOID*) {
  ConsoleTrace("InitInstance~");
  LumivoMenuUserData = MenuWindowUserDataCreate(LumivoInstance, nullptr, &LumivoTitleItem, 1);
  for (int i = 0; i < kMenuBitmapCount; ++i) {
    g_ahMenuBitmaps[i] = static_cast<HBITMAP>(LoadImageA(
        LumivoInstance, MAKEINTRESOURCEA(kMenuBitmaps[i]), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  }
  StorageInit(LumivoInstance);
  String sLine;
  sLine.format("InitInstance %s [%s]", LUMIVO_PRODUCT_TITLE,
               platform::ModuleFileName(LumivoInstance).c_str());
  TraceLog(sLine);
  g_bStarted = true;
  return TRUE;
}

// The classic menu's object, asked for riid.
HRESULT CreateLumivoMenu(REFIID riid, void** ppv) {
  CLumivoMenu* lpMenu = new (std::nothrow) CLumivoMenu();
  if (!lpMenu) return E_OUTOFMEMORY;
  // The object's first reference is the one asked for; when there is
  // none it goes at once.
  lpMenu->AddRef();
  const HRESULT hr = lpMenu->QueryInterface(riid, ppv);
  lpMenu->Release();
  return hr;
}

typedef HRESULT (*CreateObjectFn)(REFIID riid, void** ppv);

// The class factory of one of the module's classes.
class CLumivoClassFactory : public LumivoComObject<IClassFactory> {
 public:
  explicit CLumivoClassFactory(CreateObjectFn lpCreate) : m_lpCreate(lpCreate) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
      return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP CreateInstance(IUnknown* lpOuter, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (lpOuter) return CLASS_E_NOAGGREGATION;
    return m_lpCreate(riid, ppv);
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  CreateObjectFn m_lpCreate;
};

}  // namespace

void LumivoModuleStart() { InitOnceExecuteOnce(&g_StartOnce, StartOnce, nullptr, nullptr); }

void LumivoModuleStop() {
  if (!g_bStarted) return;
  TraceLog("Exiting Instance");
  MenuWindowUserDataDestroy(LumivoMenuUserData);
  LumivoMenuUserData = nullptr;
  for (HBITMAP& hBitmap : g_ahMenuBitmaps) {
    if (hBitmap) DeleteObject(hBitmap);
    hBitmap = nullptr;
  }
  TraceLog("ExitInstance");
  StorageExit();
  ConsoleTrace("ExitInstance!");
  // Only a console the start opened (ShowConsole): the host's is the
  // host's.
  platform::CloseConsole();
  g_bStarted = false;
}

void LumivoObjectCreated() { InterlockedIncrement(&g_lObjects); }
void LumivoObjectDestroyed() { InterlockedDecrement(&g_lObjects); }
LONG LumivoObjectCount() { return InterlockedCompareExchange(&g_lObjects, 0, 0); }

HBITMAP LumivoMenuBitmap(int iResource) {
  for (int i = 0; i < kMenuBitmapCount; ++i) {
    if (kMenuBitmaps[i] == iResource) return g_ahMenuBitmaps[i];
  }
  return nullptr;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  CreateObjectFn lpCreate = nullptr;
  if (IsEqualCLSID(rclsid, CLSID_LumivoMenu))
    lpCreate = CreateLumivoMenu;
  else if (IsEqualCLSID(rclsid, CLSID_LumivoExplorerCommand))
    lpCreate = LumivoCreateExplorerCommand;
  else
    return CLASS_E_CLASSNOTAVAILABLE;
  LumivoModuleStart();
  CLumivoClassFactory* lpFactory = new (std::nothrow) CLumivoClassFactory(lpCreate);
  if (!lpFactory) return E_OUTOFMEMORY;
  lpFactory->AddRef();
  const HRESULT hr = lpFactory->QueryInterface(riid, ppv);
  lpFactory->Release();
  return hr;
}

STDAPI DllCanUnloadNow() { return LumivoObjectCount() == 0 ? S_OK : S_FALSE; }

extern "C" int CALLBACK LumivoSetup(HWND hWnd, HINSTANCE, LPSTR, int) {
  LumivoModuleStart();
  StorageConfigure(hWnd);
  return 0;
}

extern "C" int CALLBACK LumivoMakeLangFile(HWND, HINSTANCE, LPSTR, int) {
  LumivoModuleStart();
  const String sFile = LanguageFileName();
  // Every key of the plug-in and the library, not only the main tree's.
  const bool bWritten = !sFile.empty() && LumivoWriteTemplateLangFile(sFile);
  const String sText = LangFormat(kTextLangFileWritten, sFile.c_str());
  const UINT uType = MB_OK | (bWritten ? MB_ICONINFORMATION : MB_ICONERROR);
  // The message is UTF-8, as the path it names.
  std::wstring sWide;
  if (platform::Utf8ToWide(sText.c_str(), sWide))
    MessageBoxW(nullptr, sWide.c_str(), L"" LUMIVO_PRODUCT_TITLE, uType);
  else
    MessageBoxA(nullptr, sText, LUMIVO_PRODUCT_TITLE, uType);
  return 0;
}
