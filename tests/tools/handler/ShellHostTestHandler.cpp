// A small context-menu handler for the shell host's tests: a sub-menu
// "Test handler" holding "Alpha" (verb ALPHA_VERB), a separator and an
// owner-drawn "Beta" (verb BETA_VERB, 48x20). It records the last command
// invoked and the number of files it was given.
// Beside it a first-level menu command (IExplorerCommand) "Test command"
// whose sub-commands are "Alpha" (with an icon), a separator, "Hidden" (for
// no selection) and "Gamma" (disabled); an invoked one records its number
// (10 and up), the number of items it was given and its site's window.
// clang-format off
#include <windows.h>  // first: the other system headers need it
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

#include <new>

// {5B0F4E2A-7C1D-4E8B-9A33-2D6C1F0A9E51}
static const CLSID CLSID_ShellHostTestHandler = {
    0x5b0f4e2a, 0x7c1d, 0x4e8b, {0x9a, 0x33, 0x2d, 0x6c, 0x1f, 0x0a, 0x9e, 0x51}};
// {9C4E1B7A-2F3D-4A6E-8B51-7D0E2C9F1A64}
static const CLSID CLSID_ShellHostTestCommand = {
    0x9c4e1b7a, 0x2f3d, 0x4a6e, {0x8b, 0x51, 0x7d, 0x0e, 0x2c, 0x9f, 0x1a, 0x64}};

namespace {

// Living objects of all three classes here: each constructor adds one and each destructor takes
// one away. DllCanUnloadNow lets the DLL go at zero, so a reference leaked by the host keeps the
// module loaded, and the tests see it.
LONG g_cObjects = 0;
// -1 means nothing was invoked yet. TestMenu writes 1 or 2, TestCommand 10 or more, so the value
// also tells which of the two ran. These records vanish with the DLL and must be read while it is
// loaded.
int g_lastInvoked = -1;
int g_lastFileCount = -1;
HWND g_lastOwner = nullptr;

// Indexed by command offset. Offset 0 is the sub-menu item, which has no verb; GetCommandString
// refuses it before it gets here.
const char* const kVerbs[] = {nullptr, "ALPHA_VERB", "BETA_VERB"};

// A host first calls Initialize with the selection, then QueryContextMenu, and from then on
// addresses the items by their offset from idCmdFirst. Those offsets are the link between the
// menu, the verbs and InvokeCommand.
class TestMenu : public IShellExtInit, public IContextMenu3 {
 public:
  TestMenu() { InterlockedIncrement(&g_cObjects); }
  virtual ~TestMenu() { InterlockedDecrement(&g_cObjects); }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    // Both bases carry an IUnknown of their own. It is handed out through IShellExtInit each time,
    // because COM compares IUnknown pointers to tell whether two interfaces belong to one object.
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
    // The count is kept in a local, since m_cRef no longer exists after the delete.
    const LONG cRef = InterlockedDecrement(&m_cRef);
    if (cRef == 0) delete this;
    return cRef;
  }

  STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE, IDataObject* pData, HKEY) override {
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {};
    // Without a file list the handler refuses to start, and g_lastFileCount keeps its former
    // value.
    if (!pData || FAILED(pData->GetData(&format, &medium))) return E_INVALIDARG;
    g_lastFileCount = static_cast<int>(
        DragQueryFileA(static_cast<HDROP>(medium.hGlobal), 0xFFFFFFFF, nullptr, 0));
    ReleaseStgMedium(&medium);
    return S_OK;
  }

  STDMETHODIMP QueryContextMenu(HMENU hMenu, UINT indexMenu, UINT idCmdFirst, UINT,
                                UINT uFlags) override {
    // A caller that wants just the default item gets none: nothing is inserted and 0 ids are
    // claimed.
    if (uFlags & CMF_DEFAULTONLY) return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
    HMENU hSub = CreatePopupMenu();
    AppendMenuA(hSub, MF_STRING, idCmdFirst + 1, "Alpha");
    AppendMenuA(hSub, MF_SEPARATOR, 0, nullptr);
    // An owner-drawn item has no text in the menu; its size and its look come from HandleMenuMsg2.
    AppendMenuA(hSub, MF_OWNERDRAW, idCmdFirst + 2, nullptr);
    MENUITEMINFOA item = {};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
    item.wID = idCmdFirst;
    item.hSubMenu = hSub;
    item.dwTypeData = const_cast<char*>("Test handler");
    // Once inserted, hSub belongs to hMenu and is destroyed with it, so it is not destroyed here.
    InsertMenuItemA(hMenu, indexMenu, TRUE, &item);
    // The code part must be the highest offset used plus one: offsets 0, 1 and 2 give 3. The host
    // may number the next handler's items from there.
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 3);
  }

  STDMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO* pInfo) override {
    // A non-zero high word means that lpVerb points to a verb's name. This handler takes offsets
    // only, so a host must turn a name into an offset first.
    if (!pInfo || HIWORD(pInfo->lpVerb)) return E_INVALIDARG;
    const int offset = LOWORD(pInfo->lpVerb);
    // Offset 0 merely opens the sub-menu and is no command.
    if (offset != 1 && offset != 2) return E_INVALIDARG;
    g_lastInvoked = offset;
    return S_OK;
  }

  STDMETHODIMP GetCommandString(UINT_PTR idCmd, UINT uType, UINT*, CHAR* pszName,
                                UINT cchMax) override {
    if (idCmd < 1 || idCmd > 2) return E_INVALIDARG;
    const char* text = nullptr;
    if (uType == GCS_VERBA || uType == GCS_VERBW) text = kVerbs[idCmd];
    // Only Alpha has a help text, and only in its ANSI form. For other requests text stays null
    // and the call fails, which a host must put up with.
    if (uType == GCS_HELPTEXTA && idCmd == 1) text = "Alpha help";
    if (!text) return E_INVALIDARG;
    // For the wide form the caller passes a buffer of wchar_t behind the CHAR pointer, and cchMax
    // counts characters, not bytes.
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
    // Only the two owner-draw messages set a result. Any other message is accepted with S_OK and
    // leaves *pResult as the caller set it.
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
  // Starts at 1 for the creator, which gives this reference up after QueryInterface has taken its
  // own.
  LONG m_cRef = 1;
};

// --- The first-level menu command --------------------------------------------

HRESULT TaskText(const wchar_t* text, LPWSTR* ppsz) {
  // In bytes, with the terminating null, so that memcpy copies the end of the string too. For
  // "Alpha" that is 6 characters, 12 bytes. The receiver frees the memory with CoTaskMemFree.
  const size_t cb = (lstrlenW(text) + 1) * sizeof(wchar_t);
  *ppsz = static_cast<LPWSTR>(CoTaskMemAlloc(cb));
  if (!*ppsz) return E_OUTOFMEMORY;
  memcpy(*ppsz, text, cb);
  return S_OK;
}

// One sub-command. A null title decides more than the text: GetFlags then reports a separator.
struct CommandRow {
  const wchar_t* title;  // null: a separator
  const wchar_t* icon;
  EXPCMDSTATE state;
};
// The position in the table is the identity of a sub-command: row 0 is recorded as 10 when
// invoked, row 3 as 13. The tests expect this order, so moving a row changes their ids.
const CommandRow kRows[] = {{L"Alpha", L"shellhost_test_handler.dll,-1", ECS_ENABLED},
                            {nullptr, nullptr, ECS_ENABLED},
                            {L"Hidden", nullptr, ECS_HIDDEN},
                            {L"Gamma", nullptr, ECS_DISABLED}};
// Must equal the number of rows above, as Next uses it as the limit when it creates a command per
// row.
const int kRowCount = 4;

// The command (row -1) or one of its sub-commands.
class TestCommand : public IExplorerCommand, public IObjectWithSite, public IEnumExplorerCommand {
 public:
  explicit TestCommand(int row) : m_row(row) { InterlockedIncrement(&g_cObjects); }
  virtual ~TestCommand() {
    // Gives back the reference taken in SetSite, in case the host did not clear the site first.
    if (m_pSite) m_pSite->Release();
    InterlockedDecrement(&g_cObjects);
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    // There are three bases with an IUnknown each; the one of IExplorerCommand stands for the
    // object's identity.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IExplorerCommand)) {
      *ppv = static_cast<IExplorerCommand*>(this);
    } else if (IsEqualIID(riid, IID_IObjectWithSite)) {
      *ppv = static_cast<IObjectWithSite*>(this);
    } else if (IsEqualIID(riid, IID_IEnumExplorerCommand)) {
      *ppv = static_cast<IEnumExplorerCommand*>(this);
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

  STDMETHODIMP GetTitle(IShellItemArray*, LPWSTR* ppsz) override {
    *ppsz = nullptr;
    if (m_row < 0) return TaskText(L"Test command", ppsz);
    // A separator has no title to give and answers E_NOTIMPL.
    return kRows[m_row].title ? TaskText(kRows[m_row].title, ppsz) : E_NOTIMPL;
  }
  STDMETHODIMP GetIcon(IShellItemArray*, LPWSTR* ppsz) override {
    *ppsz = nullptr;
    // The row is tested before the table is indexed, because the top command has row -1.
    return m_row >= 0 && kRows[m_row].icon ? TaskText(kRows[m_row].icon, ppsz) : E_NOTIMPL;
  }
  STDMETHODIMP GetToolTip(IShellItemArray*, LPWSTR* ppsz) override {
    *ppsz = nullptr;
    return m_row == 0 ? TaskText(L"Alpha tip", ppsz) : E_NOTIMPL;
  }
  STDMETHODIMP GetCanonicalName(GUID* pGuid) override {
    *pGuid = GUID_NULL;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetState(IShellItemArray*, BOOL, EXPCMDSTATE* pState) override {
    *pState = m_row < 0 ? static_cast<EXPCMDSTATE>(ECS_ENABLED) : kRows[m_row].state;
    return S_OK;
  }
  STDMETHODIMP Invoke(IShellItemArray* pItems, IBindCtx*) override {
    // The top command only opens its sub-commands and cannot be invoked itself.
    if (m_row < 0) return E_NOTIMPL;
    DWORD count = 0;
    if (pItems) pItems->GetCount(&count);
    g_lastInvoked = 10 + m_row;
    g_lastFileCount = static_cast<int>(count);
    // Cleared first, so that an invocation without a site, or with one that has no window, does
    // not show the owner of an earlier one.
    g_lastOwner = nullptr;
    IOleWindow* pWindow = nullptr;
    // The window is not an argument of Invoke: it can be found only if the host called SetSite on
    // this very sub-command before. The pointer received must be released again.
    if (m_pSite &&
        SUCCEEDED(m_pSite->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&pWindow)))) {
      pWindow->GetWindow(&g_lastOwner);
      pWindow->Release();
    }
    return S_OK;
  }
  STDMETHODIMP GetFlags(EXPCMDFLAGS* pFlags) override {
    *pFlags = m_row < 0 ? ECF_HASSUBCOMMANDS : kRows[m_row].title ? ECF_DEFAULT : ECF_ISSEPARATOR;
    return S_OK;
  }
  STDMETHODIMP EnumSubCommands(IEnumExplorerCommand** ppEnum) override {
    *ppEnum = nullptr;
    if (m_row >= 0) return E_NOTIMPL;
    // The command is its own enumerator: a fresh one each time.
    TestCommand* pEnum = new (std::nothrow) TestCommand(-1);
    if (!pEnum) return E_OUTOFMEMORY;
    *ppEnum = static_cast<IEnumExplorerCommand*>(pEnum);
    return S_OK;
  }

  STDMETHODIMP SetSite(IUnknown* pSite) override {
    // The new site is referenced before the old one is released. If both are the same object,
    // releasing first could destroy it.
    if (pSite) pSite->AddRef();
    if (m_pSite) m_pSite->Release();
    m_pSite = pSite;
    return S_OK;
  }
  STDMETHODIMP GetSite(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    return m_pSite ? m_pSite->QueryInterface(riid, ppv) : E_FAIL;
  }

  STDMETHODIMP Next(ULONG celt, IExplorerCommand** ppCommands, ULONG* pFetched) override {
    ULONG fetched = 0;
    // Stops at the end of the table. Asked for 5 from the start, it hands out 4, reports 4 and
    // returns S_FALSE.
    while (fetched < celt && m_next < kRowCount) {
      TestCommand* pCommand = new (std::nothrow) TestCommand(m_next++);
      if (!pCommand) break;
      // Each command is passed on with the count of 1 it was created with, which now belongs to
      // the caller.
      ppCommands[fetched++] = pCommand;
    }
    if (pFetched) *pFetched = fetched;
    return fetched == celt ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG celt) override {
    m_next += static_cast<int>(celt);
    return m_next <= kRowCount ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    m_next = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumExplorerCommand** ppEnum) override {
    *ppEnum = nullptr;
    return E_NOTIMPL;
  }

 private:
  LONG m_cRef = 1;
  int m_row;
  // The next row to hand out. It matters only while the object serves as enumerator;
  // EnumSubCommands makes a new object, so each enumeration starts at row 0.
  int m_next = 0;
  IUnknown* m_pSite = nullptr;
};

// Serves both classes of the DLL, the flag choosing which one CreateInstance makes. A living
// factory counts as an object and so keeps the DLL loaded.
class Factory : public IClassFactory {
 public:
  explicit Factory(bool bCommand) : m_bCommand(bCommand) { InterlockedIncrement(&g_cObjects); }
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
    if (m_bCommand) {
      TestCommand* pCommand = new (std::nothrow) TestCommand(-1);
      if (!pCommand) return E_OUTOFMEMORY;
      // QueryInterface adds the caller's reference and Release drops the creator's. If the
      // interface is not supported, that Release brings the count to zero and deletes the object,
      // so the failure path needs no code of its own.
      const HRESULT hr = static_cast<IExplorerCommand*>(pCommand)->QueryInterface(riid, ppv);
      static_cast<IExplorerCommand*>(pCommand)->Release();
      return hr;
    }
    TestMenu* pMenu = new (std::nothrow) TestMenu;
    if (!pMenu) return E_OUTOFMEMORY;
    const HRESULT hr = static_cast<IShellExtInit*>(pMenu)->QueryInterface(riid, ppv);
    static_cast<IShellExtInit*>(pMenu)->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  bool m_bCommand;
  LONG m_cRef = 1;
};

}  // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  *ppv = nullptr;
  const bool bCommand = IsEqualCLSID(rclsid, CLSID_ShellHostTestCommand);
  // Any class other than the two above is refused before a factory is made.
  if (!bCommand && !IsEqualCLSID(rclsid, CLSID_ShellHostTestHandler))
    return CLASS_E_CLASSNOTAVAILABLE;
  Factory* pFactory = new (std::nothrow) Factory(bCommand);
  if (!pFactory) return E_OUTOFMEMORY;
  const HRESULT hr = pFactory->QueryInterface(riid, ppv);
  pFactory->Release();
  return hr;
}

// COM asks this before it frees the library. Factories count as well as menus and commands.
STDAPI DllCanUnloadNow() { return g_cObjects == 0 ? S_OK : S_FALSE; }

// C linkage keeps the names plain, so the tests can find these functions with GetProcAddress. They
// read the state of the DLL in the calling process only.
extern "C" int TestHandlerLastInvoked() { return g_lastInvoked; }
extern "C" int TestHandlerLastFileCount() { return g_lastFileCount; }
extern "C" HWND TestHandlerLastOwner() { return g_lastOwner; }
