// The first-level menu entry: the root command, the row commands and the
// enumerator that hands them out.
#include <shobjidl.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ConsoleTrace.h"
#include "LumivoExplorerCommand.h"
#include "LumivoLang.h"
#include "LumivoLib.h"
#include "LumivoMenu.h"
#include "LumivoModule.h"
#include "LumivoResource.h"
#include "LumivoShell.h"
#include "LumivoTavex.h"
#include "Platform.h"
#include "PlatformFiles.h"
#include "PlatformText.h"
#include "TavexLang.h"

const CLSID CLSID_LumivoExplorerCommand = {
    0x7fe92fb1, 0x2066, 0x40c2, {0x95, 0x7c, 0xfa, 0x2b, 0x42, 0x92, 0x77, 0x2f}};

namespace {

// A copy of the text in the task memory the file manager frees.
HRESULT TaskText(const std::wstring& sText, LPWSTR* ppszText) {
  if (!ppszText) return E_POINTER;
  *ppszText = nullptr;
  const std::size_t cb = (sText.size() + 1) * sizeof(wchar_t);
  LPWSTR lpszCopy = static_cast<LPWSTR>(CoTaskMemAlloc(cb));
  if (!lpszCopy) return E_OUTOFMEMORY;
  std::memcpy(lpszCopy, sText.c_str(), cb);
  *ppszText = lpszCopy;
  return S_OK;
}

// A text of the code page (the menu's texts, as the classic menu shows
// them), in UTF-16.
HRESULT TaskTextOfCodePage(const String& sText, LPWSTR* ppszText) {
  const int iNeeded = MultiByteToWideChar(CP_ACP, 0, sText, -1, nullptr, 0);
  if (iNeeded <= 0) return TaskText(std::wstring(), ppszText);
  std::wstring sWide(static_cast<std::size_t>(iNeeded), L'\0');
  MultiByteToWideChar(CP_ACP, 0, sText, -1, &sWide[0], iNeeded);
  sWide.resize(static_cast<std::size_t>(iNeeded) - 1);
  return TaskText(sWide, ppszText);
}

// A UTF-8 text (a path) in UTF-16.
HRESULT TaskTextOfUtf8(const String& sText, LPWSTR* ppszText) {
  std::wstring sWide;
  if (!platform::Utf8ToWide(sText.c_str(), sWide)) return E_FAIL;
  return TaskText(sWide, ppszText);
}

// The window of a site (IOleWindow), or null.
HWND SiteWindow(IUnknown* lpSite) {
  if (!lpSite) return nullptr;
  IOleWindow* lpWindow = nullptr;
  HWND hWnd = nullptr;
  if (SUCCEEDED(lpSite->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&lpWindow))) &&
      lpWindow) {
    if (FAILED(lpWindow->GetWindow(&hWnd))) hWnd = nullptr;
    lpWindow->Release();
  }
  return hWnd;
}

// Holds a site for IObjectWithSite.
class SiteHolder {
 public:
  SiteHolder() = default;
  ~SiteHolder() { Set(nullptr); }
  SiteHolder(const SiteHolder&) = delete;
  SiteHolder& operator=(const SiteHolder&) = delete;
  void Set(IUnknown* lpSite) {
    if (lpSite) lpSite->AddRef();
    if (m_lpSite) m_lpSite->Release();
    m_lpSite = lpSite;
  }
  IUnknown* Get() const { return m_lpSite; }
  HRESULT Query(REFIID riid, void** ppv) const {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return m_lpSite ? m_lpSite->QueryInterface(riid, ppv) : E_FAIL;
  }

 private:
  IUnknown* m_lpSite = nullptr;
};

// What the commands of one entry share: the entry's site, and the
// selection read once for the item arrays they are asked about (every row
// is asked its state in turn for the same selection: each path is looked
// at once, as the classic menu looks at them).
class CMenuState {
 public:
  CMenuState() = default;
  ~CMenuState() { Forget(); }
  CMenuState(const CMenuState&) = delete;
  CMenuState& operator=(const CMenuState&) = delete;

  void AddRef() { InterlockedIncrement(&m_lRef); }
  void Release() {
    if (InterlockedDecrement(&m_lRef) == 0) delete this;
  }

  SiteHolder& Site() { return m_Site; }

  // The selection of the item array, its paths looked at only when they
  // are not those already read (the array is kept with a reference to it,
  // so that another one is never taken for it).
  void Read(IShellItemArray* lpItems) {
    if (!lpItems) {
      Forget();
      return;
    }
    if (lpItems == m_lpItems) return;
    std::vector<std::wstring> vNames = NamesOf(lpItems);
    lpItems->AddRef();
    if (m_lpItems) m_lpItems->Release();
    m_lpItems = lpItems;
    if (m_bRead && vNames == m_vNames) return;
    m_vNames = std::move(vNames);
    m_bRead = true;
    m_vPaths.clear();
    m_vBadNames.clear();
    for (const std::wstring& sName : m_vNames) {
      String sPath;
      if (LumivoSelectedPath(sName, sPath, &m_vBadNames)) m_vPaths.push_back(sPath);
    }
    m_Types = LumivoSelectionTypes(m_vPaths);
  }
  const std::vector<String>& Paths() const { return m_vPaths; }
  const std::vector<String>& BadNames() const { return m_vBadNames; }
  const SELECTIONTYPES& Types() const { return m_Types; }

 private:
  // The file system paths of the items, in UTF-16: an item of no file
  // system (a printer, a phone) has none and is left out, as a name the
  // file list cannot give.
  static std::vector<std::wstring> NamesOf(IShellItemArray* lpItems) {
    std::vector<std::wstring> vNames;
    DWORD dwCount = 0;
    if (FAILED(lpItems->GetCount(&dwCount))) dwCount = 0;
    vNames.reserve(dwCount);
    for (DWORD dwIndex = 0; dwIndex < dwCount; ++dwIndex) {
      IShellItem* lpItem = nullptr;
      if (FAILED(lpItems->GetItemAt(dwIndex, &lpItem)) || !lpItem) continue;
      LPWSTR lpszPath = nullptr;
      if (SUCCEEDED(lpItem->GetDisplayName(SIGDN_FILESYSPATH, &lpszPath)) && lpszPath) {
        vNames.push_back(lpszPath);
        CoTaskMemFree(lpszPath);
      }
      lpItem->Release();
    }
    return vNames;
  }

  void Forget() {
    if (m_lpItems) m_lpItems->Release();
    m_lpItems = nullptr;
    m_bRead = false;
    m_vNames.clear();
    m_vPaths.clear();
    m_vBadNames.clear();
    m_Types = SELECTIONTYPES();
  }

  LONG m_lRef = 1;
  SiteHolder m_Site;
  IShellItemArray* m_lpItems = nullptr;
  bool m_bRead = false;
  std::vector<std::wstring> m_vNames;
  std::vector<String> m_vPaths;
  std::vector<String> m_vBadNames;
  SELECTIONTYPES m_Types;
};

// What a command (the entry or a row) shares: IExplorerCommand and
// IObjectWithSite served, the entry's state, a site.
class CLumivoCommandBase : public LumivoComObject<IExplorerCommand, IObjectWithSite> {
 public:
  explicit CLumivoCommandBase(CMenuState* lpState) : m_lpState(lpState) { m_lpState->AddRef(); }
  ~CLumivoCommandBase() override { m_lpState->Release(); }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IExplorerCommand))
      *ppv = static_cast<IExplorerCommand*>(this);
    else if (IsEqualIID(riid, IID_IObjectWithSite))
      *ppv = static_cast<IObjectWithSite*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

  // IObjectWithSite: a row without a site of its own speaks through its
  // entry's.
  STDMETHODIMP SetSite(IUnknown* lpSite) override {
    m_Site.Set(lpSite);
    return S_OK;
  }
  STDMETHODIMP GetSite(REFIID riid, void** ppv) override { return m_Site.Query(riid, ppv); }

  STDMETHODIMP GetCanonicalName(GUID* lpGuid) override {
    if (lpGuid) *lpGuid = GUID_NULL;
    return E_NOTIMPL;
  }

 protected:
  HWND OwnerWindow() const {
    HWND hWnd = SiteWindow(m_Site.Get());
    return hWnd ? hWnd : SiteWindow(m_lpState->Site().Get());
  }

  CMenuState* m_lpState;
  SiteHolder m_Site;
};

// One row of the menu table.
class CLumivoRowCommand : public CLumivoCommandBase {
 public:
  CLumivoRowCommand(CMenuState* lpState, int iRow) : CLumivoCommandBase(lpState), m_iRow(iRow) {}

  STDMETHODIMP GetTitle(IShellItemArray*, LPWSTR* ppszName) override {
    if (!ppszName) return E_POINTER;
    *ppszName = nullptr;
    if (!LumivoMenuEntries[m_iRow].szText) return E_NOTIMPL;
    return TaskTextOfCodePage(LumivoRowText(m_iRow), ppszName);
  }
  STDMETHODIMP GetIcon(IShellItemArray*, LPWSTR* ppszIcon) override {
    if (!ppszIcon) return E_POINTER;
    *ppszIcon = nullptr;
    const String sIcon = LumivoRowIcon(m_iRow);
    return sIcon.empty() ? E_NOTIMPL : TaskTextOfUtf8(sIcon, ppszIcon);
  }
  STDMETHODIMP GetToolTip(IShellItemArray* lpItems, LPWSTR* ppszInfotip) override {
    if (!ppszInfotip) return E_POINTER;
    *ppszInfotip = nullptr;
    m_lpState->Read(lpItems);
    const String sHelp = LumivoRowHelp(m_iRow, m_lpState->Types());
    if (sHelp.empty()) return E_NOTIMPL;
    return TaskTextOfCodePage(sHelp, ppszInfotip);
  }
  STDMETHODIMP GetState(IShellItemArray* lpItems, BOOL, EXPCMDSTATE* lpState) override {
    if (!lpState) return E_POINTER;
    m_lpState->Read(lpItems);
    const bool bShown = !m_lpState->Paths().empty() && LumivoRowShown(m_iRow, m_lpState->Types());
    *lpState = bShown ? ECS_ENABLED : ECS_HIDDEN;
    return S_OK;
  }
  STDMETHODIMP Invoke(IShellItemArray* lpItems, IBindCtx*) override {
    const MENUENTRY& entry = LumivoMenuEntries[m_iRow];
    TraceLog(String().format("CLumivoExplorerCommand::Invoke(%d) %d %s", m_iRow, entry.iCommand,
                             entry.szId));
    m_lpState->Read(lpItems);
    return LumivoRunRow(m_iRow, OwnerWindow(), m_lpState->Paths(), m_lpState->BadNames());
  }
  STDMETHODIMP GetFlags(EXPCMDFLAGS* lpFlags) override {
    if (!lpFlags) return E_POINTER;
    *lpFlags = LumivoMenuEntries[m_iRow].szText ? ECF_DEFAULT : ECF_ISSEPARATOR;
    return S_OK;
  }
  STDMETHODIMP EnumSubCommands(IEnumExplorerCommand** ppEnum) override {
    if (ppEnum) *ppEnum = nullptr;
    return E_NOTIMPL;
  }

 private:
  int m_iRow;
};

// The rows in table order, every one of them: each says for itself
// whether the selection shows it.
class CLumivoCommandEnum : public LumivoComObject<IEnumExplorerCommand> {
 public:
  CLumivoCommandEnum(CMenuState* lpState, int iNext) : m_lpState(lpState), m_iNext(iNext) {
    m_lpState->AddRef();
  }
  ~CLumivoCommandEnum() override { m_lpState->Release(); }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IEnumExplorerCommand))
      return E_NOINTERFACE;
    *ppv = static_cast<IEnumExplorerCommand*>(this);
    AddRef();
    return S_OK;
  }

  STDMETHODIMP Next(ULONG uCount, IExplorerCommand** ppCommands, ULONG* lpFetched) override {
    if (lpFetched) *lpFetched = 0;
    if (!ppCommands || (uCount > 1 && !lpFetched)) return E_INVALIDARG;
    ULONG uFetched = 0;
    while (uFetched < uCount && m_iNext < kLumivoMenuEntryCount) {
      CLumivoRowCommand* lpCommand = new (std::nothrow) CLumivoRowCommand(m_lpState, m_iNext);
      if (!lpCommand) break;
      lpCommand->AddRef();
      ppCommands[uFetched++] = lpCommand;
      ++m_iNext;
    }
    if (lpFetched) *lpFetched = uFetched;
    if (uFetched == uCount) return S_OK;
    return uFetched > 0 || m_iNext >= kLumivoMenuEntryCount ? S_FALSE : E_OUTOFMEMORY;
  }
  STDMETHODIMP Skip(ULONG uCount) override {
    const ULONG uLeft = static_cast<ULONG>(kLumivoMenuEntryCount - m_iNext);
    m_iNext += static_cast<int>(uCount < uLeft ? uCount : uLeft);
    return uCount <= uLeft ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    m_iNext = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumExplorerCommand** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    CLumivoCommandEnum* lpClone = new (std::nothrow) CLumivoCommandEnum(m_lpState, m_iNext);
    if (!lpClone) return E_OUTOFMEMORY;
    lpClone->AddRef();
    *ppEnum = lpClone;
    return S_OK;
  }

 private:
  CMenuState* m_lpState;
  int m_iNext;
};

// The entry itself: the product's name and icon, the rows below it.
class CLumivoExplorerCommand : public CLumivoCommandBase {
 public:
  explicit CLumivoExplorerCommand(CMenuState* lpState) : CLumivoCommandBase(lpState) {}

  // The rows speak through the entry's site.
  STDMETHODIMP SetSite(IUnknown* lpSite) override {
    m_Site.Set(lpSite);
    m_lpState->Site().Set(lpSite);
    return S_OK;
  }
  STDMETHODIMP GetTitle(IShellItemArray*, LPWSTR* ppszName) override {
    return TaskTextOfCodePage(LUMIVO_PRODUCT_NAME, ppszName);
  }
  STDMETHODIMP GetIcon(IShellItemArray*, LPWSTR* ppszIcon) override {
    if (!ppszIcon) return E_POINTER;
    *ppszIcon = nullptr;
    const String sIcon =
        String(platform::ModuleFileName(LumivoInstance)) + String().format(",-%d", IDI_PRODUCT);
    return TaskTextOfUtf8(sIcon, ppszIcon);
  }
  STDMETHODIMP GetToolTip(IShellItemArray*, LPWSTR* ppszInfotip) override {
    if (ppszInfotip) *ppszInfotip = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetCanonicalName(GUID* lpGuid) override {
    if (!lpGuid) return E_POINTER;
    *lpGuid = CLSID_LumivoExplorerCommand;
    return S_OK;
  }
  STDMETHODIMP GetState(IShellItemArray* lpItems, BOOL, EXPCMDSTATE* lpState) override {
    if (!lpState) return E_POINTER;
    // Nothing to offer without a path, as the classic menu adds nothing.
    m_lpState->Read(lpItems);
    *lpState = m_lpState->Paths().empty() ? ECS_HIDDEN : ECS_ENABLED;
    return S_OK;
  }
  STDMETHODIMP Invoke(IShellItemArray*, IBindCtx*) override { return E_NOTIMPL; }
  STDMETHODIMP GetFlags(EXPCMDFLAGS* lpFlags) override {
    if (!lpFlags) return E_POINTER;
    *lpFlags = ECF_HASSUBCOMMANDS;
    return S_OK;
  }
  STDMETHODIMP EnumSubCommands(IEnumExplorerCommand** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    CLumivoCommandEnum* lpEnum = new (std::nothrow) CLumivoCommandEnum(m_lpState, 0);
    if (!lpEnum) return E_OUTOFMEMORY;
    lpEnum->AddRef();
    *ppEnum = lpEnum;
    return S_OK;
  }
};

}  // namespace

HRESULT LumivoCreateExplorerCommand(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  CMenuState* lpState = new (std::nothrow) CMenuState();
  if (!lpState) return E_OUTOFMEMORY;
  CLumivoExplorerCommand* lpCommand = new (std::nothrow) CLumivoExplorerCommand(lpState);
  lpState->Release();
  if (!lpCommand) return E_OUTOFMEMORY;
  // The object's first reference is the one asked for; when there is none
  // it goes at once.
  lpCommand->AddRef();
  const HRESULT hr = lpCommand->QueryInterface(riid, ppv);
  lpCommand->Release();
  return hr;
}
