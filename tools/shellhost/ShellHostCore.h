// The reusable part of the shell host: it plays the file manager's part for
// context-menu handlers. It finds the handlers registered for a selection
// (HKCU\Software\Classes before HKEY_CLASSES_ROOT), creates them (through
// COM, or through the module's own class factory when COM does not see a
// class registered per user), hands them the selection as a CF_HDROP data
// object, lets them fill one popup menu, describes that menu as text,
// forwards the menu messages and invokes a command by id, verb or text.
// It hosts the first-level menu's handlers too (IExplorerCommand): the
// selection as an item array, the commands and sub-commands described,
// one invoked.
#pragma once

// clang-format off
#include <windows.h>  // first: the other system headers need it
#include <shlobj.h>
// clang-format on

#include <memory>
#include <string>
#include <vector>

namespace shellhost {

// A COM interface pointer that releases what it holds.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr& other) : m_p(other.m_p) {
    if (m_p) m_p->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(m_p, other.m_p);
    return *this;
  }
  ~ComPtr() { Reset(); }

  void Reset() {
    if (m_p) {
      T* p = m_p;
      m_p = nullptr;
      p->Release();
    }
  }
  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  // The address to fill: whatever was held is released first.
  T** Put() {
    Reset();
    return &m_p;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  template <class U>
  HRESULT As(ComPtr<U>* out, REFIID iid) const {
    if (!m_p) return E_POINTER;
    return m_p->QueryInterface(iid, out->PutVoid());
  }

 private:
  T* m_p = nullptr;
};

// Paths are UTF-8 here; a name that is no UTF-16 (a lone surrogate, which
// the file system allows) keeps its surrogate encoded as UTF-8 encodes a
// character (WTF-8), so that it reaches the handler as the file manager
// would hand it.
std::wstring WidenHostText(const std::string& text);
std::string NarrowHostText(const std::wstring& text);

// A data object holding the selection as CF_HDROP on TYMED_HGLOBAL (a wide
// DROPFILES block, as the file manager's); every GetData hands out a fresh
// copy. Other formats are refused.
HRESULT CreateHDropDataObject(const std::vector<std::string>& paths, IDataObject** ppOut);
// The same with the UTF-16 paths as they are.
HRESULT CreateHDropDataObject(const std::vector<std::wstring>& paths, IDataObject** ppOut);

// The full path of a path given on a command line ("" when it has none).
std::string AbsolutePath(const std::string& path);
// A path's attributes (GetFileAttributesW).
DWORD PathAttributes(const std::string& path);

// A handler key found under shellex\ContextMenuHandlers.
struct HandlerEntry {
  std::string sKeyName;  // the key's name
  std::string sClsid;    // the class in its braced text form, as found
  CLSID clsid = {};
  bool bValidClsid = false;
};

// The handler keys of the registry classes given ("*", "Folder",
// "Directory", ...), each read from HKCU\Software\Classes first and then
// from HKEY_CLASSES_ROOT, in that order; a class already found is not
// listed again.
std::vector<HandlerEntry> FindHandlers(const std::vector<std::string>& classes);
// The classes the shell reads for a selection: "*" when it holds a file,
// "Folder" and "Directory" when it holds a folder.
std::vector<std::string> SelectionClasses(const std::vector<std::string>& paths);

// A handler's module loaded by us (when COM could not create the class):
// freed once its DllCanUnloadNow says S_OK, as COM would.
class HandlerModule {
 public:
  explicit HandlerModule(HMODULE hModule) : m_hModule(hModule) {}
  ~HandlerModule();
  HandlerModule(const HandlerModule&) = delete;
  HandlerModule& operator=(const HandlerModule&) = delete;
  HMODULE Get() const { return m_hModule; }

 private:
  HMODULE m_hModule;
};

// The class's InprocServer32 path: HKCU\Software\Classes\CLSID first, then
// HKCR\CLSID ("" for none).
std::string InprocServerPath(const std::string& sClsid);

// One handler of the menu.
struct Handler {
  HandlerEntry entry;
  // Declared first so that it goes last, after every interface of it.
  std::shared_ptr<HandlerModule> module;
  ComPtr<IShellExtInit> init;
  ComPtr<IContextMenu> menu;
  ComPtr<IContextMenu2> menu2;
  ComPtr<IContextMenu3> menu3;
  UINT idFirst = 0;
  UINT idCount = 0;
  const char* failedStep = nullptr;  // "create", "initialize", "query" or null
  HRESULT hrFailed = S_OK;
};

// Creates an object of the class, asked for riid: CoCreateInstance, and
// when that fails, the InprocServer32 module loaded here and its class
// factory (*pModule then holds the module).
HRESULT CreateClassObject(const CLSID& clsid, const std::string& sClsid, REFIID riid, void** ppv,
                          std::shared_ptr<HandlerModule>* pModule);
// Creates the handler's object (CreateClassObject for IShellExtInit).
HRESULT CreateHandler(const CLSID& clsid, const std::string& sClsid, Handler* pHandler);

// The menu a selection gets from its handlers, on one popup menu. The
// first handler gets the ids from 1, every later one the ids after those
// the previous one used.
class ContextMenu {
 public:
  static constexpr UINT kFirstId = 1;
  static constexpr UINT kLastId = 0x7FFF;

  ContextMenu() = default;
  ~ContextMenu() { Release(); }
  ContextMenu(const ContextMenu&) = delete;
  ContextMenu& operator=(const ContextMenu&) = delete;

  // Finds, creates, initialises and queries the handlers of the selection
  // (absolute paths). False when no handler key was found.
  bool Build(const std::vector<std::string>& paths, UINT uFlags = CMF_NORMAL);
  // The same with the handler keys given.
  bool Build(const std::vector<std::string>& paths, const std::vector<HandlerEntry>& entries,
             UINT uFlags = CMF_NORMAL);
  // Releases the handlers, destroys the menu, lets unused modules go.
  void Release();

  HMENU Menu() const { return m_hMenu; }
  const std::vector<Handler>& Handlers() const { return m_handlers; }
  // The handler whose ids hold the id, or null.
  const Handler* HandlerOf(UINT id) const;
  // The handler lines, then the menu's items (format in ShellHost.cpp).
  std::string Describe() const;

  // Forwards a menu message to the handlers that take menu messages: by
  // the item's id for WM_MEASUREITEM and WM_DRAWITEM, to each in turn
  // otherwise (WM_MENUCHAR stops at the first that answers). True when a
  // handler took it; *pResult then holds its answer.
  bool HandleMenuMsg(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) const;
  // The help text of an item (GCS_HELPTEXTW, else GCS_HELPTEXTA), "" for none.
  std::string HelpText(UINT id) const;
  // The verb a handler gives for an item (GCS_VERBW, else GCS_VERBA).
  std::string Verb(UINT id) const;

  // Finds a command: a number is a raw id of the menu; otherwise a verb of
  // an item of the menu (ignoring case), else an item's text exactly.
  // *psName gets the verb, or the text when there is none.
  bool FindCommand(const std::string& sCommand, UINT* pId, std::string* psName) const;
  // Invokes an item of the menu on its handler, hWnd the owner of what it
  // opens; E_INVALIDARG for an id of no handler.
  HRESULT Invoke(UINT id, HWND hWnd) const;

 private:
  HMENU m_hMenu = nullptr;
  std::vector<Handler> m_handlers;
  ComPtr<IDataObject> m_data;
};

// --- The first-level menu: handlers of IExplorerCommand ---------------------

// The item array of the selection (absolute paths), made from their item ID
// lists as the file manager hands it to its commands.
HRESULT CreateShellItemArray(const std::vector<std::string>& paths, IShellItemArray** ppOut);

// The class of the plug-in's first-level menu entry: the one --modern
// hosts unless told another.
constexpr char kDefaultExplorerClass[] = "{7FE92FB1-2066-40C2-957C-FA2B4292772F}";

// One command of the menu, as the handler describes it for the selection.
struct ExplorerItem {
  ComPtr<IExplorerCommand> command;
  UINT id = 0;        // the host's number: 0 the handler's own command, then depth-first
  int depth = 0;      // 0 the handler's command, 1 its sub-commands...
  int position = 0;   // among its siblings, in the enumerator's order
  std::string title;  // ANSI code page; "" when the command gives none
  std::string icon;   // GetIcon's location, "" for none
  EXPCMDSTATE state = ECS_ENABLED;
  EXPCMDFLAGS flags = ECF_DEFAULT;
};

// The menu an IExplorerCommand handler gives a selection: its command and
// every sub-command (ECF_HASSUBCOMMANDS, EnumSubCommands), depth-first,
// each asked its title, icon, state and flags for the selection's item
// array; a command is invoked with that array and a site whose window
// (IOleWindow) owns what it opens.
class ExplorerMenu {
 public:
  ExplorerMenu() = default;
  ~ExplorerMenu() { Release(); }
  ExplorerMenu(const ExplorerMenu&) = delete;
  ExplorerMenu& operator=(const ExplorerMenu&) = delete;

  // Creates the class's object for the selection (absolute paths) and
  // reads its commands. False when the object could not be created or the
  // item array made (Describe then says which step failed).
  bool Build(const std::vector<std::string>& paths,
             const std::string& sClsid = kDefaultExplorerClass);
  void Release();

  const std::vector<ExplorerItem>& Items() const { return m_items; }
  // The handler line, then one line per command (format in ShellHost.cpp).
  std::string Describe() const;
  // A command's tool tip for the selection, "" for none.
  std::string ToolTip(UINT id) const;
  // Finds a command that can be invoked (shown, no separator, no
  // sub-commands): a number is an id as Describe prints it; otherwise the
  // first such command of that title. *psName gets its title.
  bool FindCommand(const std::string& sCommand, UINT* pId, std::string* psName) const;
  // Invokes a command, hWnd the owner of what it opens; E_INVALIDARG for
  // an id of no command.
  HRESULT Invoke(UINT id, HWND hWnd) const;

 private:
  void AddCommands(IEnumExplorerCommand* pEnum, int depth);

  std::string m_sClsid;
  const char* m_failedStep = nullptr;  // "class", "items", "create" or null
  HRESULT m_hrFailed = S_OK;
  // Declared first of what the handler gave, so that it goes last.
  std::shared_ptr<HandlerModule> m_module;
  ComPtr<IShellItemArray> m_array;
  std::vector<ExplorerItem> m_items;
};

// Describes a menu, one line per item, depth-first, sub-menus indented by
// two spaces. The size of an owner-drawn item is asked of pOwner's
// handlers with WM_MEASUREITEM (0x0 without an owner or an answer).
std::string DescribeMenu(HMENU hMenu, const ContextMenu* pOwner = nullptr);

// Whether the menu or one of its sub-menus holds an item of that id;
// *psText gets its text.
bool MenuHasId(HMENU hMenu, UINT id, std::string* psText = nullptr);

// The process's handle, GDI and USER object counts.
struct ResourceCounts {
  DWORD handles = 0;
  DWORD gdi = 0;
  DWORD user = 0;
};
ResourceCounts CurrentResourceCounts();

// Builds, describes and releases the menu of the selection nRepeat times;
// *psList gets the description of the last round, *pBefore the counts after
// the first round and *pAfter those after the last. False when no handler
// was found.
bool RepeatCycle(const std::vector<std::string>& paths, int nRepeat, std::string* psList,
                 ResourceCounts* pBefore, ResourceCounts* pAfter);

}  // namespace shellhost
