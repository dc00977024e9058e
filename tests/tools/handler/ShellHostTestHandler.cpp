// A small context-menu handler for the shell host's tests: a sub-menu
// "Test handler" holding "Alpha" (verb ALPHA_VERB), a separator and an
// owner-drawn "Beta" (verb BETA_VERB, 48x20). It records the last command
// invoked and the number of files it was given.
// clang-format off
#include <windows.h>  // first: the other system headers need it
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

#include <new>

// {5B0F4E2A-7C1D-4E8B-9A33-2D6C1F0A9E51}
static const CLSID CLSID_ShellHostTestHandler = {
    0x5b0f4e2a, 0x7c1d, 0x4e8b, {0x9a, 0x33, 0x2d, 0x6c, 0x1f, 0x0a, 0x9e, 0x51}};

namespace {

LONG g_cObjects = 0;
int g_lastInvoked = -1;
int g_lastFileCount = -1;

const char* const kVerbs[] = {nullptr, "ALPHA_VERB", "BETA_VERB"};

class TestMenu : public IShellExtInit, public IContextMenu3 {
 public:
  TestMenu() { InterlockedIncrement(&g_cObjects); }
  virtual ~TestMenu() { InterlockedDecrement(&g_cObjects); }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IShellExtInit)) {
      *ppv = static_cast<IShellExtInit*>(this);
    } else if (IsEqualIID(riid, IID_IContextMenu) || IsEqualIID(riid, IID_IContextMenu2) ||
               IsEqualIID(riid, IID_IContextMenu3)) {
      *ppv = static_cast<IContextMenu3*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_cRef); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG cRef = InterlockedDecrement(&m_cRef);
    if (cRef == 0) delete this;
    return cRef;
  }

  STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE, IDataObject* pData, HKEY) override {
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {};
    if (!pData || FAILED(pData->GetData(&format, &medium))) return E_INVALIDARG;
    g_lastFileCount = static_cast<int>(
        DragQueryFileA(static_cast<HDROP>(medium.hGlobal), 0xFFFFFFFF, nullptr, 0));
    ReleaseStgMedium(&medium);
    return S_OK;
  }

  STDMETHODIMP QueryContextMenu(HMENU hMenu, UINT indexMenu, UINT idCmdFirst, UINT,
                                UINT uFlags) override {
    if (uFlags & CMF_DEFAULTONLY) return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
    HMENU hSub = CreatePopupMenu();
    AppendMenuA(hSub, MF_STRING, idCmdFirst + 1, "Alpha");
    AppendMenuA(hSub, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(hSub, MF_OWNERDRAW, idCmdFirst + 2, nullptr);
    MENUITEMINFOA item = {};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
    item.wID = idCmdFirst;
    item.hSubMenu = hSub;
    item.dwTypeData = const_cast<char*>("Test handler");
    InsertMenuItemA(hMenu, indexMenu, TRUE, &item);
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 3);
  }

  STDMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO* pInfo) override {
    if (!pInfo || HIWORD(pInfo->lpVerb)) return E_INVALIDARG;
    const int offset = LOWORD(pInfo->lpVerb);
    if (offset != 1 && offset != 2) return E_INVALIDARG;
    g_lastInvoked = offset;
    return S_OK;
  }

  STDMETHODIMP GetCommandString(UINT_PTR idCmd, UINT uType, UINT*, CHAR* pszName,
                                UINT cchMax) override {
    if (idCmd < 1 || idCmd > 2) return E_INVALIDARG;
    const char* text = nullptr;
    if (uType == GCS_VERBA || uType == GCS_VERBW) text = kVerbs[idCmd];
    if (uType == GCS_HELPTEXTA && idCmd == 1) text = "Alpha help";
    if (!text) return E_INVALIDARG;
    if (uType == GCS_VERBW)
      MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<wchar_t*>(pszName),
                          static_cast<int>(cchMax));
    else
      lstrcpynA(pszName, text, static_cast<int>(cchMax));
    return S_OK;
  }

  STDMETHODIMP HandleMenuMsg(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    LRESULT result = 0;
    return HandleMenuMsg2(uMsg, wParam, lParam, &result);
  }
  STDMETHODIMP HandleMenuMsg2(UINT uMsg, WPARAM, LPARAM lParam, LRESULT* pResult) override {
    if (uMsg == WM_MEASUREITEM) {
      auto* pMeasure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      pMeasure->itemWidth = 48;
      pMeasure->itemHeight = 20;
      if (pResult) *pResult = TRUE;
    } else if (uMsg == WM_DRAWITEM) {
      auto* pDraw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      DrawTextA(pDraw->hDC, "Beta", -1, &pDraw->rcItem, DT_SINGLELINE | DT_VCENTER);
      if (pResult) *pResult = TRUE;
    }
    return S_OK;
  }

 private:
  LONG m_cRef = 1;
};

class Factory : public IClassFactory {
 public:
  Factory() { InterlockedIncrement(&g_cObjects); }
  virtual ~Factory() { InterlockedDecrement(&g_cObjects); }
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_cRef); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG cRef = InterlockedDecrement(&m_cRef);
    if (cRef == 0) delete this;
    return cRef;
  }
  STDMETHODIMP CreateInstance(IUnknown* pOuter, REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (pOuter) return CLASS_E_NOAGGREGATION;
    TestMenu* pMenu = new (std::nothrow) TestMenu;
    if (!pMenu) return E_OUTOFMEMORY;
    const HRESULT hr = static_cast<IShellExtInit*>(pMenu)->QueryInterface(riid, ppv);
    static_cast<IShellExtInit*>(pMenu)->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  LONG m_cRef = 1;
};

}  // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  *ppv = nullptr;
  if (!IsEqualCLSID(rclsid, CLSID_ShellHostTestHandler)) return CLASS_E_CLASSNOTAVAILABLE;
  Factory* pFactory = new (std::nothrow) Factory;
  if (!pFactory) return E_OUTOFMEMORY;
  const HRESULT hr = pFactory->QueryInterface(riid, ppv);
  pFactory->Release();
  return hr;
}

STDAPI DllCanUnloadNow() { return g_cObjects == 0 ? S_OK : S_FALSE; }

extern "C" int TestHandlerLastInvoked() { return g_lastInvoked; }
extern "C" int TestHandlerLastFileCount() { return g_lastFileCount; }
