// The shell host's reusable part: discovery, the data object, the menu and
// its commands (see ShellHostCore.h).
#include "ShellHostCore.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <set>

namespace shellhost {

namespace {

// The reference count and QueryInterface of an object of ours with one
// interface I (and IUnknown); it starts with one reference.
template <class I>
class UnknownOf : public I {
 public:
  // Release deletes through a pointer of this template's type, so the destructor must be virtual
  // for the derived object's own members to be destroyed as well.
  virtual ~UnknownOf() = default;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, __uuidof(I))) {
      *ppv = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_cRef); }
  STDMETHODIMP_(ULONG) Release() override {
    // The new count is kept in a local because the member is gone once the object has deleted
    // itself. The interlocked result also makes sure that just one thread sees zero.
    const LONG cRef = InterlockedDecrement(&m_cRef);
    if (cRef == 0) delete this;
    return cRef;
  }

 private:
  // The creator owns this first reference. A factory can hand the new pointer out without an
  // AddRef, and whoever receives it must call Release once.
  LONG m_cRef = 1;
};

// --- The data object ---------------------------------------------------------

class HDropDataObject : public UnknownOf<IDataObject> {
 public:
  explicit HDropDataObject(const std::vector<std::wstring>& paths) : m_paths(paths) {}
  virtual ~HDropDataObject() = default;

  // IDataObject
  STDMETHODIMP GetData(FORMATETC* pFormat, STGMEDIUM* pMedium) override {
    if (!pFormat || !pMedium) return E_INVALIDARG;
    // The same test serves both methods, so a format that QueryGetData accepts is exactly one that
    // GetData can deliver.
    const HRESULT hr = QueryGetData(pFormat);
    if (FAILED(hr)) return hr;
    // Each call builds a new block, so several handlers can ask for the list and each free its own
    // copy.
    HGLOBAL hGlobal = MakeDropFiles();
    if (!hGlobal) return E_OUTOFMEMORY;
    pMedium->tymed = TYMED_HGLOBAL;
    pMedium->hGlobal = hGlobal;
    // With no object named for release, the receiver owns the memory, and ReleaseStgMedium frees
    // it with GlobalFree.
    pMedium->pUnkForRelease = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC* pFormat) override {
    if (!pFormat) return E_INVALIDARG;
    if (pFormat->cfFormat != CF_HDROP) return DV_E_FORMATETC;
    // tymed is a set of bits: a caller may offer several media, and one of them being global
    // memory is enough.
    if (!(pFormat->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    if (pFormat->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    return S_OK;
  }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* pOut) override {
    if (pOut) pOut->ptd = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC** ppEnum) override {
    // The formats cannot be listed; a handler has to ask for CF_HDROP directly. The output is
    // cleared so that nobody uses or releases an unset pointer.
    if (ppEnum) *ppEnum = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  // DROPFILES, then each path with its zero, then one more zero (an empty
  // list is two zeros), in UTF-16.
  HGLOBAL MakeDropFiles() const {
    // Counts characters, not bytes. The paths "C:\a" and "C:\bc" need 1 + (4 + 1) + (5 + 1) = 12.
    // An empty list starts at 2, since there is no path whose own zero could be the first of the
    // two.
    size_t cchList = m_paths.empty() ? 2 : 1;
    for (const std::wstring& path : m_paths) cchList += path.size() + 1;
    HGLOBAL hGlobal =
        GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + cchList * sizeof(wchar_t));
    if (!hGlobal) return nullptr;
    auto* pDrop = static_cast<DROPFILES*>(GlobalLock(hGlobal));
    if (!pDrop) {
      GlobalFree(hGlobal);
      return nullptr;
    }
    // pFiles is the offset in bytes from the start of the block to the text. It has to agree with
    // pDrop + 1 below, where the text is written.
    pDrop->pFiles = sizeof(DROPFILES);
    pDrop->fWide = TRUE;
    wchar_t* pText = reinterpret_cast<wchar_t*>(pDrop + 1);
    for (const std::wstring& path : m_paths) {
      // The count includes the path's terminator, which separates it from the next path. The
      // pointer then moves on by the same number of characters.
      memcpy(pText, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
      pText += path.size() + 1;
    }
    GlobalUnlock(hGlobal);
    return hGlobal;
  }

  std::vector<std::wstring> m_paths;
};

// --- The registry ------------------------------------------------------------

class RegKey {
 public:
  RegKey() = default;
  ~RegKey() {
    if (m_hKey) RegCloseKey(m_hKey);
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  // Meant to be called once per object: the destructor closes one key, the one held in m_hKey. A
  // failed open leaves nothing to close.
  bool Open(HKEY hRoot, const std::string& path) {
    return RegOpenKeyExA(hRoot, path.c_str(), 0, KEY_READ, &m_hKey) == ERROR_SUCCESS;
  }
  HKEY Get() const { return m_hKey; }
  // The default value when it is a text ("" otherwise).
  std::string DefaultValue() const {
    char buffer[1024] = {};
    // One byte is held back for the terminator, because the registry may store a text without a
    // closing zero. The zero is then written at the length actually returned.
    DWORD cb = sizeof(buffer) - 1;
    DWORD dwType = 0;
    if (RegQueryValueExA(m_hKey, nullptr, nullptr, &dwType, reinterpret_cast<BYTE*>(buffer), &cb) !=
        ERROR_SUCCESS)
      return std::string();
    if (dwType != REG_SZ && dwType != REG_EXPAND_SZ) return std::string();
    buffer[cb < sizeof(buffer) ? cb : sizeof(buffer) - 1] = 0;
    if (dwType == REG_EXPAND_SZ) {
      char expanded[1024] = {};
      if (ExpandEnvironmentStringsA(buffer, expanded, sizeof(expanded)) > 0) return expanded;
    }
    return buffer;
  }

 private:
  HKEY m_hKey = nullptr;
};

// The braced form has exactly 38 characters: 36 for the digits and hyphens and 2 for the braces.
// Checking this first also guarantees that the text fits in wide with its zero. The result tells
// whether pClsid can be used.
bool ParseClsid(const std::string& text, CLSID* pClsid) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  wchar_t wide[39] = {};
  // Going through unsigned char keeps a byte above 0x7F from being sign-extended into an unrelated
  // wide character.
  for (size_t i = 0; i < text.size(); ++i) wide[i] = static_cast<unsigned char>(text[i]);
  return SUCCEEDED(IIDFromString(wide, pClsid));
}

// Gives the one canonical spelling, braces and upper-case digits, so that the same class read from
// differently written registry values compares equal. The text is pure ASCII, so the narrowing
// cast loses nothing.
std::string ClsidText(const CLSID& clsid) {
  wchar_t wide[40] = {};
  StringFromGUID2(clsid, wide, 40);
  std::string text;
  for (const wchar_t* p = wide; *p; ++p) text += static_cast<char>(*p);
  return text;
}

// Compares under the invariant locale, so the result does not depend on the user's language
// settings. The lengths are passed explicitly, and different lengths fail before the system is
// asked.
bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()),
                        b.c_str(), static_cast<int>(b.size())) == CSTR_EQUAL;
}

// Accepts decimal digits only, without sign or spaces. Nine digits give at most 999999999, which
// fits in a UINT, so the sum cannot overflow. On failure *pValue is left alone, and the callers go
// on to treat the text as a name.
bool ParseNumber(const std::string& text, UINT* pValue) {
  if (text.empty() || text.size() > 9) return false;
  UINT value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<UINT>(c - '0');
  }
  *pValue = value;
  return true;
}

// Writes one line per item and recurses into submenus right after the line of the item that opens
// them, so the output reads as an indented tree. Positions start again at 0 in each submenu, while
// ids come from the whole menu. pOwner may be null; owner-drawn items then report a size of 0x0.
void DescribeItems(HMENU hMenu, const ContextMenu* pOwner, int depth, std::string* pOut) {
  const int count = GetMenuItemCount(hMenu);
  for (int pos = 0; pos < count; ++pos) {
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_DATA |
                 MIIM_BITMAP | MIIM_STRING;
    // The first call passes no buffer, so for a text item cch returns the length. The second call
    // below fetches the text with room for the zero: a text of 4 characters gets a buffer of 5.
    if (!GetMenuItemInfoA(hMenu, static_cast<UINT>(pos), TRUE, &info)) continue;
    std::string text;
    if (!(info.fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) && info.cch > 0) {
      std::vector<char> buffer(info.cch + 1);
      info.dwTypeData = buffer.data();
      info.cch = static_cast<UINT>(buffer.size());
      if (GetMenuItemInfoA(hMenu, static_cast<UINT>(pos), TRUE, &info)) text = buffer.data();
    }
    const char* kind = "string";
    if (info.fType & MFT_SEPARATOR)
      kind = "separator";
    else if (info.fType & MFT_BITMAP)
      kind = "bitmap";
    else if (info.fType & MFT_OWNERDRAW)
      kind = "ownerdraw";

    char line[128];
    // The empty string padded to depth * 2 makes the indentation: the third item of a first-level
    // submenu starts with two spaces and then its position 2.
    snprintf(line, sizeof(line), "%*s%d id=%u %s", depth * 2, "", pos, info.wID, kind);
    std::string out = line;
    if (!(info.fType & MFT_SEPARATOR)) out += " \"" + text + "\"";
    if (info.hSubMenu) out += " submenu";
    if (info.fState & MFS_CHECKED) out += " checked";
    // The system makes every separator disabled: that says nothing.
    if ((info.fState & MFS_DISABLED) && !(info.fType & MFT_SEPARATOR)) out += " disabled";
    if (info.fState & MFS_DEFAULT) out += " default";
    if (info.hbmpChecked || info.hbmpUnchecked) out += " checkbitmaps";
    if (info.hbmpItem) {
      BITMAP bm = {};
      // The system's own bitmaps (HBMMENU_*) and the callback have no size.
      if (reinterpret_cast<ULONG_PTR>(info.hbmpItem) > 11 && info.hbmpItem != HBMMENU_CALLBACK &&
          GetObjectA(info.hbmpItem, sizeof(bm), &bm) == 0)
        bm = BITMAP{};
      snprintf(line, sizeof(line), " bitmap=%ldx%ld", bm.bmWidth, bm.bmHeight);
      out += line;
    }
    if (info.fType & MFT_OWNERDRAW) {
      // The size of an owner-drawn item is known only to its handler, so it is asked in the way a
      // window would ask, with a WM_MEASUREITEM that the owner routes by the item id.
      MEASUREITEMSTRUCT measure = {};
      measure.CtlType = ODT_MENU;
      measure.itemID = info.wID;
      measure.itemData = info.dwItemData;
      LRESULT result = 0;
      if (!pOwner ||
          !pOwner->HandleMenuMsg(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure), &result)) {
        // A handler that refused may still have written to the structure, so the sizes are set
        // back to zero to keep the output stable.
        measure.itemWidth = 0;
        measure.itemHeight = 0;
      }
      snprintf(line, sizeof(line), " ownerdraw=%ux%u", measure.itemWidth, measure.itemHeight);
      out += line;
    }
    *pOut += out + "\n";
    if (info.hSubMenu) DescribeItems(info.hSubMenu, pOwner, depth + 1, pOut);
  }
}

// An item's text; kept for bitmaps and owner-drawn items too ("" then).
std::string ItemText(HMENU hMenu, int pos) {
  // Separators, bitmaps and owner-drawn items give "", so code that searches by text cannot match
  // them by whatever their type data holds. Longer texts are cut to the buffer.
  char buffer[1024] = {};
  MENUITEMINFOA info = {};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_STRING;
  info.dwTypeData = buffer;
  info.cch = sizeof(buffer);
  if (!GetMenuItemInfoA(hMenu, static_cast<UINT>(pos), TRUE, &info)) return std::string();
  if (info.fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) return std::string();
  return buffer;
}

// The first item, depth-first, whose text is exactly the one given.
bool FindText(HMENU hMenu, const std::string& text, UINT* pId) {
  const int count = GetMenuItemCount(hMenu);
  for (int pos = 0; pos < count; ++pos) {
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_SUBMENU;
    if (!GetMenuItemInfoA(hMenu, static_cast<UINT>(pos), TRUE, &info)) continue;
    // An item that opens a submenu is not a command, so its own text never matches; only the items
    // below it are searched.
    if (!info.hSubMenu && ItemText(hMenu, pos) == text) {
      *pId = info.wID;
      return true;
    }
    if (info.hSubMenu && FindText(info.hSubMenu, text, pId)) return true;
  }
  return false;
}

// A module's export as the function type it has (through a plain function
// pointer, which converts to any other).
template <class Fn>
Fn Export(HMODULE hModule, const char* name) {
  // The result is null when the module lacks the export, so each caller has to test it before the
  // call.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(hModule, name)));
}

}  // namespace

// --- Data object, paths ------------------------------------------------------

std::wstring WidenHostText(const std::string& text) {
  // Decodes UTF-8 into UTF-16 by hand. A byte that cannot start a sequence, or a sequence cut off
  // by the end of the text, becomes U+FFFD, and decoding resumes one byte further on, so the loop
  // always advances.
  std::wstring wide;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = p + text.size();
  while (p < end) {
    unsigned long cp = *p;
    // The lead byte tells how many bytes follow; -1 marks a continuation byte in the lead
    // position. The check below needs more + 1 bytes left, which is why it compares with <=.
    int more = cp < 0x80 ? 0 : cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : -1;
    if (more < 0 || end - p <= more) {
      wide += static_cast<wchar_t>(0xFFFD);
      ++p;
      continue;
    }
    // Strips the length bits from the lead byte, then each following byte adds six bits. C3 A9:
    // 0xC3 & 0x1F = 3, and (3 << 6) | 0x29 = 0xE9.
    cp &= more == 0 ? 0x7F : more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07;
    ++p;
    for (int i = 0; i < more; ++i) cp = (cp << 6) | (*p++ & 0x3F);
    if (cp >= 0x10000) {
      // Values beyond 16 bits become a surrogate pair. U+1F600 leaves 0xF600: the high ten bits
      // 0x3D give 0xD83D and the low ten bits 0x200 give 0xDE00.
      cp -= 0x10000;
      wide += static_cast<wchar_t>(0xD800 + (cp >> 10));
      wide += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    } else {
      wide += static_cast<wchar_t>(cp);
    }
  }
  return wide;
}

// The reverse of WidenHostText: joins surrogate pairs, then writes one to four UTF-8 bytes
// depending on the size of the value. U+20AC takes the three-byte branch and gives E2 82 AC.
std::string NarrowHostText(const std::wstring& text) {
  std::string narrow;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned long cp = text[i];
    // The bound on i + 1 comes first, so a high surrogate at the very end is not paired with
    // something outside the text. When a pair is found, the ++i below consumes its second half.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (cp < 0x80) {
      narrow += static_cast<char>(cp);
    } else if (cp < 0x800) {
      narrow += static_cast<char>(0xC0 | (cp >> 6));
      narrow += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      narrow += static_cast<char>(0xE0 | (cp >> 12));
      narrow += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      narrow += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      narrow += static_cast<char>(0xF0 | (cp >> 18));
      narrow += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      narrow += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      narrow += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return narrow;
}

// The object starts with one reference, and that reference passes to the caller, who must release
// it. The paths are copied into the object, so the vector may go away afterwards.
HRESULT CreateHDropDataObject(const std::vector<std::wstring>& paths, IDataObject** ppOut) {
  if (!ppOut) return E_POINTER;
  *ppOut = new (std::nothrow) HDropDataObject(paths);
  return *ppOut ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateHDropDataObject(const std::vector<std::string>& paths, IDataObject** ppOut) {
  std::vector<std::wstring> wide;
  for (const std::string& path : paths) wide.push_back(WidenHostText(path));
  return CreateHDropDataObject(wide, ppOut);
}

std::string AbsolutePath(const std::string& path) {
  const std::wstring wide = WidenHostText(path);
  // The sizing call counts the terminator, the filling call does not: for "C:\a" they return 5 and
  // 4. A second result that is not smaller than the first therefore means that the path no longer
  // fitted, for example because the current directory changed in between. Any failure gives "".
  const DWORD cchNeeded = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (cchNeeded == 0) return std::string();
  std::wstring full(cchNeeded, L'\0');
  const DWORD cch = GetFullPathNameW(wide.c_str(), cchNeeded, &full[0], nullptr);
  if (cch == 0 || cch >= cchNeeded) return std::string();
  full.resize(cch);
  return NarrowHostText(full);
}

// Returns INVALID_FILE_ATTRIBUTES when the path cannot be read, as the system call does.
DWORD PathAttributes(const std::string& path) {
  std::wstring wide = WidenHostText(path);
  // A long path reaches the system behind the extended-length prefix.
  if (wide.size() >= MAX_PATH - 12 && wide.size() > 2 && wide[1] == L':')
    wide = L"\\\\?\\" + wide;
  else if (wide.size() >= MAX_PATH - 12 && wide.rfind(L"\\\\", 0) == 0 && wide[2] != L'?')
    wide = L"\\\\?\\UNC" + wide.substr(1);
  // In the network form above, substr(1) drops one of the two leading backslashes, so
  // \\server\share becomes \\?\UNC\server\share. A path that already has the \\? prefix is left as
  // it is.
  return GetFileAttributesW(wide.c_str());
}

// --- Discovery ---------------------------------------------------------------

std::vector<std::string> SelectionClasses(const std::vector<std::string>& paths) {
  bool bFile = false;
  bool bFolder = false;
  for (const std::string& path : paths) {
    const DWORD dwAttributes = PathAttributes(path);
    // A path whose attributes cannot be read counts as a file, so a missing file still gets the
    // handlers registered for files.
    if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
      bFolder = true;
    else
      bFile = true;
  }
  std::vector<std::string> classes;
  // The order matters: FindHandlers keeps the first entry of a class, so handlers under "*" come
  // before those of folders in a mixed selection. An empty selection gives no classes and thus no
  // handlers.
  if (bFile) classes.push_back("*");
  if (bFolder) {
    classes.push_back("Folder");
    classes.push_back("Directory");
  }
  return classes;
}

// Walks each class first in the user's own registrations, then in the merged view. Entries keep
// the order in which they were found, and this is the order in which Build later fills the menu.
std::vector<HandlerEntry> FindHandlers(const std::vector<std::string>& classes) {
  std::vector<HandlerEntry> entries;
  // The merged view repeats what the user's branch already gave, and one handler may be registered
  // for several classes. Without this set it would be created, and add its items, more than once.
  std::set<std::string> seen;
  for (const std::string& cls : classes) {
    const std::string sub = cls + "\\shellex\\ContextMenuHandlers";
    const std::pair<HKEY, std::string> roots[] = {{HKEY_CURRENT_USER, "Software\\Classes\\" + sub},
                                                  {HKEY_CLASSES_ROOT, sub}};
    for (const auto& root : roots) {
      RegKey key;
      if (!key.Open(root.first, root.second)) continue;
      for (DWORD index = 0;; ++index) {
        char name[256] = {};
        DWORD cchName = sizeof(name);
        const LONG status =
            RegEnumKeyExA(key.Get(), index, name, &cchName, nullptr, nullptr, nullptr, nullptr);
        // Here continue still advances the index, so a name too long for the buffer is skipped and
        // the enumeration goes on.
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) break;
        RegKey handlerKey;
        if (!handlerKey.Open(key.Get(), name)) continue;
        HandlerEntry entry;
        entry.sKeyName = name;
        const std::string value = handlerKey.DefaultValue();
        // The class id normally stands in the key's default value, but a key may instead be named
        // by the class id itself; the value is preferred when both are valid.
        if (ParseClsid(value, &entry.clsid)) {
          entry.bValidClsid = true;
        } else if (ParseClsid(entry.sKeyName, &entry.clsid)) {
          entry.bValidClsid = true;
        }
        // An entry without a valid class id is kept with its raw text, so that Build can list it
        // as failed instead of dropping it silently.
        entry.sClsid =
            entry.bValidClsid ? ClsidText(entry.clsid) : (value.empty() ? entry.sKeyName : value);
        std::string identity = entry.sClsid;
        // Upper-cased only for the comparison; the entry keeps its own spelling. This matters for
        // raw texts, as ClsidText already gives a uniform form.
        CharUpperA(&identity[0]);
        if (!seen.insert(identity).second) continue;
        entries.push_back(entry);
      }
    }
  }
  return entries;
}

// The user's registration wins over the merged view. A key without a usable default value does not
// end the search, and "" means that no in-process server was found.
std::string InprocServerPath(const std::string& sClsid) {
  const std::pair<HKEY, std::string> roots[] = {
      {HKEY_CURRENT_USER, "Software\\Classes\\CLSID\\" + sClsid + "\\InprocServer32"},
      {HKEY_CLASSES_ROOT, "CLSID\\" + sClsid + "\\InprocServer32"}};
  for (const auto& root : roots) {
    RegKey key;
    if (!key.Open(root.first, root.second)) continue;
    const std::string path = key.DefaultValue();
    if (!path.empty()) return path;
  }
  return std::string();
}

// --- Creation ----------------------------------------------------------------

HandlerModule::~HandlerModule() {
  // Runs when the last shared owner lets go. Every interface obtained from the module must be
  // released by then, or the module will say that it is still in use and stay loaded.
  if (!m_hModule) return;
  using CanUnloadFn = HRESULT(STDAPICALLTYPE*)();
  auto canUnload = Export<CanUnloadFn>(m_hModule, "DllCanUnloadNow");
  // A module that cannot say stays, as COM keeps it.
  if (canUnload && canUnload() == S_OK) FreeLibrary(m_hModule);
}

// Tries COM first and then loads the registered module directly. *pModule is set only on the
// direct way; when COM made the object, COM also owns the module's lifetime. The caller must keep
// the module for as long as it uses the object in *ppv.
HRESULT CreateClassObject(const CLSID& clsid, const std::string& sClsid, REFIID riid, void** ppv,
                          std::shared_ptr<HandlerModule>* pModule) {
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, ppv);
  if (SUCCEEDED(hr)) return hr;
  const HRESULT hrCom = hr;
  // Classes registered only per user are not seen by COM everywhere: the
  // module is loaded as COM loads it.
  const std::string path = InprocServerPath(sClsid);
  // With no path to try, COM's own error is the more useful answer. After this point the errors
  // describe the direct load.
  if (path.empty()) return hrCom;
  // The altered search path makes the loader look for the module's dependencies in the module's
  // own folder instead of the host's.
  HMODULE hModule = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!hModule) return HRESULT_FROM_WIN32(GetLastError());
  // Owned from here on, so each early return below lets the module go. It is declared before
  // factory, which is therefore destroyed first: the module's code must still be loaded when the
  // factory is released.
  auto module = std::make_shared<HandlerModule>(hModule);
  using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  auto getClassObject = Export<GetClassObjectFn>(hModule, "DllGetClassObject");
  if (!getClassObject) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  ComPtr<IClassFactory> factory;
  hr = getClassObject(clsid, IID_IClassFactory, factory.PutVoid());
  if (FAILED(hr)) return hr;
  if (!factory) return E_NOINTERFACE;
  hr = factory->CreateInstance(nullptr, riid, ppv);
  // Released before the failure check, so that on failure the module no longer counts a live
  // factory when its destructor asks whether it can be unloaded.
  factory.Reset();
  if (FAILED(hr)) return hr;
  *pModule = module;
  return hr;
}

// The first interface asked for is IShellExtInit, since a handler must be initialized with the
// selection before its menu is used; Build then queries the others from the same object.
HRESULT CreateHandler(const CLSID& clsid, const std::string& sClsid, Handler* pHandler) {
  return CreateClassObject(clsid, sClsid, IID_IShellExtInit, pHandler->init.PutVoid(),
                           &pHandler->module);
}

// --- The menu ----------------------------------------------------------------

bool ContextMenu::Build(const std::vector<std::string>& paths, UINT uFlags) {
  return Build(paths, FindHandlers(SelectionClasses(paths)), uFlags);
}

// Runs each handler through create, initialize and query, and lets it add its items to one shared
// menu. True means that the menu was built, not that every handler worked: a failing handler stays
// in the list with its step and error for Describe, and the loop goes on.
bool ContextMenu::Build(const std::vector<std::string>& paths,
                        const std::vector<HandlerEntry>& entries, UINT uFlags) {
  // Building again starts from nothing: handlers, data object and menu of an earlier call are let
  // go first.
  Release();
  if (entries.empty()) return false;
  m_hMenu = CreatePopupMenu();
  if (FAILED(CreateHDropDataObject(paths, m_data.Put()))) return false;
  UINT idNext = kFirstId;
  // Room for all entries is made up front, so no Handler moves in memory while the loop fills the
  // vector.
  m_handlers.reserve(entries.size());
  for (const HandlerEntry& entry : entries) {
    m_handlers.emplace_back();
    Handler& handler = m_handlers.back();
    handler.entry = entry;
    HRESULT hr =
        entry.bValidClsid ? CreateHandler(entry.clsid, entry.sClsid, &handler) : CO_E_CLASSSTRING;
    if (FAILED(hr)) {
      handler.failedStep = "create";
      handler.hrFailed = hr;
      continue;
    }
    // All handlers receive the same data object. The folder and the registry key are passed as
    // null, so a handler has to take its selection from the data object.
    hr = handler.init->Initialize(nullptr, m_data.Get(), nullptr);
    if (FAILED(hr)) {
      handler.failedStep = "initialize";
      handler.hrFailed = hr;
      continue;
    }
    hr = handler.init.As(&handler.menu, IID_IContextMenu);
    if (FAILED(hr)) {
      handler.failedStep = "query";
      handler.hrFailed = hr;
      continue;
    }
    // Both interfaces are optional, so their results are not checked. HandleMenuMsg prefers menu3
    // and falls back to menu2.
    handler.init.As(&handler.menu3, IID_IContextMenu3);
    handler.init.As(&handler.menu2, IID_IContextMenu2);
    // Each handler inserts at the current end, so the items appear in the order of the entries.
    const UINT position = static_cast<UINT>(GetMenuItemCount(m_hMenu));
    hr = handler.menu->QueryContextMenu(m_hMenu, position, idNext, kLastId, uFlags);
    if (FAILED(hr)) {
      handler.failedStep = "query";
      handler.hrFailed = hr;
      continue;
    }
    handler.idFirst = idNext;
    // On success the code part of the result is the highest id offset used plus one. A handler
    // that used offsets 0 and 2 returns 3, so it holds three ids from idFirst on, and the next
    // handler starts at idFirst + 3.
    handler.idCount = HRESULT_CODE(hr);
    idNext += handler.idCount;
  }
  return true;
}

void ContextMenu::Release() {
  // The handlers go first (their modules after their interfaces), then the
  // menu they filled; the modules COM loaded go when nothing uses them.
  const bool bHadHandlers = !m_handlers.empty();
  while (!m_handlers.empty()) m_handlers.pop_back();
  m_data.Reset();
  if (m_hMenu) {
    DestroyMenu(m_hMenu);
    m_hMenu = nullptr;
  }
  // Asked only after the interfaces are gone, as COM can unload just those modules that no longer
  // have objects in use. With no handlers there is nothing to free.
  if (bHadHandlers) CoFreeUnusedLibraries();
}

// The ranges are half-open and follow one another without overlap, so at most one handler matches.
// A handler without a menu or without ids is passed over. Null means that the id belongs to
// nobody.
const Handler* ContextMenu::HandlerOf(UINT id) const {
  for (const Handler& handler : m_handlers)
    if (handler.menu && handler.idCount > 0 && id >= handler.idFirst &&
        id < handler.idFirst + handler.idCount)
      return &handler;
  return nullptr;
}

std::string ContextMenu::Describe() const {
  std::string out;
  for (const Handler& handler : m_handlers) {
    char line[512];
    if (handler.failedStep)
      snprintf(line, sizeof(line), "handler %s %s failed %s 0x%08lX\n",
               handler.entry.sClsid.c_str(), handler.entry.sKeyName.c_str(), handler.failedStep,
               static_cast<unsigned long>(handler.hrFailed));
    else
      snprintf(line, sizeof(line), "handler %s %s ids %u\n", handler.entry.sClsid.c_str(),
               handler.entry.sKeyName.c_str(), handler.idCount);
    out += line;
  }
  // Passing this as the owner lets the description send measure messages back to the handlers for
  // their owner-drawn items.
  if (m_hMenu) out += DescribeMenu(m_hMenu, this);
  return out;
}

// Measure and draw messages name an item, so they go to the one handler that owns its id. Other
// messages carry no such id and are offered to each handler with a menu. The result tells whether
// a handler took the message; *pResult is written only then.
bool ContextMenu::HandleMenuMsg(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) const {
  auto forward = [&](const Handler& handler) {
    LRESULT result = 0;
    HRESULT hr = E_NOTIMPL;
    if (handler.menu3)
      hr = handler.menu3->HandleMenuMsg2(uMsg, wParam, lParam, &result);
    else if (handler.menu2)
      hr = handler.menu2->HandleMenuMsg(uMsg, wParam, lParam);
    else
      return false;
    if (FAILED(hr)) return false;
    // Without HandleMenuMsg2 there is no answer: a drawing message is
    // answered TRUE as the window procedure would.
    if (!handler.menu3 && (uMsg == WM_MEASUREITEM || uMsg == WM_DRAWITEM)) result = TRUE;
    if (pResult) *pResult = result;
    return true;
  };
  if (uMsg == WM_MEASUREITEM || uMsg == WM_DRAWITEM) {
    UINT id = 0;
    if (uMsg == WM_MEASUREITEM) {
      auto* pMeasure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // The same messages also arrive for owner-drawn controls such as buttons and lists; these
      // are left to the window.
      if (!pMeasure || pMeasure->CtlType != ODT_MENU) return false;
      id = pMeasure->itemID;
    } else {
      auto* pDraw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (!pDraw || pDraw->CtlType != ODT_MENU) return false;
      id = pDraw->itemID;
    }
    const Handler* pHandler = HandlerOf(id);
    return pHandler && forward(*pHandler);
  }
  bool bTaken = false;
  for (const Handler& handler : m_handlers) {
    if (!handler.menu) continue;
    // The first handler with a real answer to the typed character wins. A caller that passes no
    // pResult never gets true here, because the answer cannot be examined.
    if (uMsg == WM_MENUCHAR) {
      // Only an answer other than "ignore" (0) ends the search.
      if (forward(handler) && pResult && *pResult != 0) return true;
      continue;
    }
    // Does not stop at the first taker, since several handlers may need to prepare their own
    // submenus. If more than one answers, *pResult holds the last answer.
    if (forward(handler)) bTaken = true;
  }
  return bTaken;
}

std::string ContextMenu::HelpText(UINT id) const {
  const Handler* pHandler = HandlerOf(id);
  if (!pHandler) return std::string();
  // Handlers know only their own offsets, not the ids in the shared menu: id 12 with idFirst 10 is
  // offset 2.
  const UINT_PTR offset = id - pHandler->idFirst;
  // The wide form is asked first. The length given is one less than the array, which is zeroed, so
  // the text ends in a zero even if the handler fills all it was offered.
  wchar_t wide[512] = {};
  if (SUCCEEDED(pHandler->menu->GetCommandString(offset, GCS_HELPTEXTW, nullptr,
                                                 reinterpret_cast<char*>(wide), 511)) &&
      wide[0]) {
    char text[1024] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof(text) - 1, nullptr, nullptr);
    return text;
  }
  char text[512] = {};
  if (SUCCEEDED(pHandler->menu->GetCommandString(offset, GCS_HELPTEXTA, nullptr, text, 511)))
    return text;
  return std::string();
}

// Works as HelpText does, the wide form first and then ANSI, but asks for the command's
// language-independent name. "" means that the id has no owner or its handler gives no verb.
std::string ContextMenu::Verb(UINT id) const {
  const Handler* pHandler = HandlerOf(id);
  if (!pHandler) return std::string();
  const UINT_PTR offset = id - pHandler->idFirst;
  wchar_t wide[256] = {};
  if (SUCCEEDED(pHandler->menu->GetCommandString(offset, GCS_VERBW, nullptr,
                                                 reinterpret_cast<char*>(wide), 255)) &&
      wide[0]) {
    char text[512] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof(text) - 1, nullptr, nullptr);
    return text;
  }
  char text[256] = {};
  if (SUCCEEDED(pHandler->menu->GetCommandString(offset, GCS_VERBA, nullptr, text, 255)))
    return text;
  return std::string();
}

// Resolves a command in three steps: as a number, as a verb without regard to case, then as the
// exact text of an item. On success both outputs are written, so neither may be null; on failure
// they are left alone.
bool ContextMenu::FindCommand(const std::string& sCommand, UINT* pId, std::string* psName) const {
  if (!m_hMenu) return false;
  UINT id = 0;
  std::string text;
  // A text made only of up to nine digits is taken as an id and nothing else: if that id is not in
  // the menu, the verbs and texts are not tried.
  if (ParseNumber(sCommand, &id)) {
    if (!MenuHasId(m_hMenu, id, &text) || !HandlerOf(id)) return false;
    const std::string verb = Verb(id);
    *pId = id;
    *psName = verb.empty() ? text : verb;
    return true;
  }
  for (const Handler& handler : m_handlers) {
    if (!handler.menu) continue;
    for (UINT offset = 0; offset < handler.idCount; ++offset) {
      const UINT candidate = handler.idFirst + offset;
      const std::string verb = Verb(candidate);
      // A handler may name a verb for an offset it did not put into this menu, so the id must also
      // be found there.
      if (!verb.empty() && EqualNoCase(verb, sCommand) && MenuHasId(m_hMenu, candidate)) {
        *pId = candidate;
        *psName = verb;
        return true;
      }
    }
  }
  // The text search covers the whole menu, so the id found must still belong to a handler before
  // it can be invoked.
  if (FindText(m_hMenu, sCommand, &id) && HandlerOf(id)) {
    *pId = id;
    *psName = sCommand;
    return true;
  }
  return false;
}

HRESULT ContextMenu::Invoke(UINT id, HWND hWnd) const {
  const Handler* pHandler = HandlerOf(id);
  if (!pHandler) return E_INVALIDARG;
  CMINVOKECOMMANDINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = 0;
  info.hwnd = hWnd;
  // A verb whose pointer value is a small integer means a command by offset, so no text is passed.
  // The offset is relative to the handler's first id, as in HelpText.
  info.lpVerb = MAKEINTRESOURCEA(id - pHandler->idFirst);
  info.nShow = SW_SHOWNORMAL;
  return pHandler->menu->InvokeCommand(&info);
}

// --- Description, counts -----------------------------------------------------

std::string DescribeMenu(HMENU hMenu, const ContextMenu* pOwner) {
  std::string out;
  DescribeItems(hMenu, pOwner, 0, &out);
  return out;
}

// Searches depth-first for a real command: separators and items that open a submenu are passed
// over even if their id is equal. *psText is written only when the id is found.
bool MenuHasId(HMENU hMenu, UINT id, std::string* psText) {
  const int count = GetMenuItemCount(hMenu);
  for (int pos = 0; pos < count; ++pos) {
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE;
    if (!GetMenuItemInfoA(hMenu, static_cast<UINT>(pos), TRUE, &info)) continue;
    if (!(info.fType & MFT_SEPARATOR) && !info.hSubMenu && info.wID == id) {
      if (psText) *psText = ItemText(hMenu, pos);
      return true;
    }
    if (info.hSubMenu && MenuHasId(info.hSubMenu, id, psText)) return true;
  }
  return false;
}

// --- The first-level menu ----------------------------------------------------

namespace {

// The site of an invoked command: the window that owns what it opens.
class WindowSite : public UnknownOf<IOleWindow> {
 public:
  // Keeps the handle only; the window stays the caller's and is not destroyed here.
  explicit WindowSite(HWND hWnd) : m_hWnd(hWnd) {}
  virtual ~WindowSite() = default;
  STDMETHODIMP GetWindow(HWND* phWnd) override {
    if (!phWnd) return E_POINTER;
    *phWnd = m_hWnd;
    // Without a window the output is null and the call fails, so a command can tell that it has no
    // owner for its dialogs.
    return m_hWnd ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

 private:
  HWND m_hWnd;
};

// A text the handler gave in its task memory, in the ANSI code page; the
// memory freed.
std::string TakeTaskText(LPWSTR pszText) {
  if (!pszText) return std::string();
  std::string text;
  // With length -1 the count includes the terminator: "Open" gives 5. A count of 1 is an empty
  // text and 0 a failure, and both leave "". After the conversion the string is cut back by one to
  // drop the zero.
  const int cb = WideCharToMultiByte(CP_ACP, 0, pszText, -1, nullptr, 0, nullptr, nullptr);
  if (cb > 1) {
    text.assign(static_cast<size_t>(cb), '\0');
    WideCharToMultiByte(CP_ACP, 0, pszText, -1, &text[0], cb, nullptr, nullptr);
    text.resize(static_cast<size_t>(cb) - 1);
  }
  CoTaskMemFree(pszText);
  return text;
}

// Sets a site on an object that takes one (null: takes it away).
void SetSiteOf(IUnknown* pObject, IUnknown* pSite) {
  IObjectWithSite* pWithSite = nullptr;
  // Objects without IObjectWithSite are left as they are; the site is an extra that a command need
  // not support.
  if (SUCCEEDED(
          pObject->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&pWithSite))) &&
      pWithSite) {
    pWithSite->SetSite(pSite);
    pWithSite->Release();
  }
}

}  // namespace

// All or nothing: the first path that cannot be parsed ends the loop, and *ppOut stays null. The
// caller releases the array on success.
HRESULT CreateShellItemArray(const std::vector<std::string>& paths, IShellItemArray** ppOut) {
  if (!ppOut) return E_POINTER;
  *ppOut = nullptr;
  std::vector<PIDLIST_ABSOLUTE> lists;
  HRESULT hr = S_OK;
  for (const std::string& path : paths) {
    PIDLIST_ABSOLUTE pidl = nullptr;
    hr = SHParseDisplayName(WidenHostText(path).c_str(), nullptr, &pidl, 0, nullptr);
    if (FAILED(hr) || !pidl) {
      // Success without an item list is turned into a failure, because the array must not be made
      // from an incomplete selection.
      if (SUCCEEDED(hr)) hr = E_FAIL;
      break;
    }
    lists.push_back(pidl);
  }
  if (SUCCEEDED(hr))
    hr = SHCreateShellItemArrayFromIDLists(
        static_cast<UINT>(lists.size()), const_cast<PCIDLIST_ABSOLUTE_ARRAY>(lists.data()), ppOut);
  // Runs on success and on failure alike. If the third of three paths fails, the two lists already
  // made are freed here; on success the array no longer needs them.
  for (PIDLIST_ABSOLUTE pidl : lists) CoTaskMemFree(pidl);
  return hr;
}

// Prepares the selection, creates the root command and then reads the whole command tree into
// m_items. A failure records its step and error for Describe and returns false.
bool ExplorerMenu::Build(const std::vector<std::string>& paths, const std::string& sClsid) {
  Release();
  // The text as given is kept first, so that a failure to parse it can still be reported by name;
  // a valid one is then replaced by its canonical form.
  m_sClsid = sClsid;
  CLSID clsid = {};
  if (!ParseClsid(sClsid, &clsid)) {
    m_failedStep = "class";
    m_hrFailed = CO_E_CLASSSTRING;
    return false;
  }
  m_sClsid = ClsidText(clsid);
  HRESULT hr = CreateShellItemArray(paths, m_array.Put());
  if (FAILED(hr)) {
    m_failedStep = "items";
    m_hrFailed = hr;
    return false;
  }
  ExplorerItem root;
  hr = CreateClassObject(clsid, m_sClsid, IID_IExplorerCommand, root.command.PutVoid(), &m_module);
  if (FAILED(hr) || !root.command) {
    m_failedStep = "create";
    m_hrFailed = FAILED(hr) ? hr : E_NOINTERFACE;
    return false;
  }
  // The root takes index 0, which AddCommands and Invoke rely on.
  m_items.push_back(root);
  // Read as the file manager reads them: the command, then its
  // sub-commands, each asked about the selection.
  AddCommands(nullptr, 0);
  return true;
}

// Called with null it describes the root already in m_items; called with an enumerator it appends
// and describes each child. Children follow their parent directly: a root with A (holding B and C)
// and D gives the indices 0, A 1, B 2, C 3, D 4, while the positions of A and D are 0 and 1.
void ExplorerMenu::AddCommands(IEnumExplorerCommand* pEnum, int depth) {
  for (int position = 0;; ++position) {
    ExplorerItem item;
    if (pEnum) {
      ULONG fetched = 0;
      if (pEnum->Next(1, item.command.Put(), &fetched) != S_OK || fetched != 1 || !item.command)
        break;
      // The id is the index the item is about to get. ToolTip, FindCommand and Invoke use it as an
      // index, so the list must not be reordered or thinned out later.
      item.id = static_cast<UINT>(m_items.size());
      m_items.push_back(item);
    } else if (position > 0) {
      break;
    }
    const size_t index = pEnum ? m_items.size() - 1 : 0;
    IExplorerCommand* pCommand = m_items[index].command.Get();
    // This reference holds only until the recursion below appends to m_items, which may move the
    // elements. Nothing may use it after that call; the next round takes a fresh one.
    ExplorerItem& described = m_items[index];
    described.depth = depth;
    described.position = position;
    LPWSTR pszText = nullptr;
    if (SUCCEEDED(pCommand->GetTitle(m_array.Get(), &pszText)))
      described.title = TakeTaskText(pszText);
    pszText = nullptr;
    if (SUCCEEDED(pCommand->GetIcon(m_array.Get(), &pszText)))
      described.icon = TakeTaskText(pszText);
    // Each answer starts from a default that stays if the command refuses, so one failing question
    // does not drop the item. TRUE lets the command take its time to work out the real state.
    EXPCMDSTATE state = ECS_ENABLED;
    if (SUCCEEDED(pCommand->GetState(m_array.Get(), TRUE, &state))) described.state = state;
    EXPCMDFLAGS flags = ECF_DEFAULT;
    if (SUCCEEDED(pCommand->GetFlags(&flags))) described.flags = flags;
    if (flags & ECF_HASSUBCOMMANDS) {
      ComPtr<IEnumExplorerCommand> children;
      if (SUCCEEDED(pCommand->EnumSubCommands(children.Put())) && children)
        AddCommands(children.Get(), depth + 1);
    }
  }
}

// The commands go before the selection and the module, since releasing them runs code in that
// module. m_sClsid is not cleared; the next Build sets it.
void ExplorerMenu::Release() {
  const bool bHadCommands = !m_items.empty();
  m_items.clear();
  m_array.Reset();
  m_module.reset();
  m_failedStep = nullptr;
  m_hrFailed = S_OK;
  if (bHadCommands) CoFreeUnusedLibraries();
}

std::string ExplorerMenu::Describe() const {
  char line[512];
  if (m_failedStep) {
    snprintf(line, sizeof(line), "handler %s IExplorerCommand failed %s 0x%08lX\n",
             m_sClsid.c_str(), m_failedStep, static_cast<unsigned long>(m_hrFailed));
    return line;
  }
  snprintf(line, sizeof(line), "handler %s IExplorerCommand ids %u\n", m_sClsid.c_str(),
           static_cast<unsigned>(m_items.size()));
  std::string out = line;
  for (const ExplorerItem& item : m_items) {
    const bool bSeparator = (item.flags & ECF_ISSEPARATOR) != 0;
    snprintf(line, sizeof(line), "%*s%d id=%u %s", item.depth * 2, "", item.position, item.id,
             bSeparator ? "separator" : "string");
    out += line;
    if (!bSeparator) out += " \"" + item.title + "\"";
    if (item.flags & ECF_HASSUBCOMMANDS) out += " submenu";
    if (item.state & ECS_CHECKED) out += " checked";
    if (item.state & ECS_DISABLED) out += " disabled";
    if (item.state & ECS_HIDDEN) out += " hidden";
    if (!item.icon.empty()) out += " icon=" + item.icon;
    out += "\n";
  }
  return out;
}

std::string ExplorerMenu::ToolTip(UINT id) const {
  if (id >= m_items.size()) return std::string();
  LPWSTR pszText = nullptr;
  if (FAILED(m_items[id].command->GetToolTip(m_array.Get(), &pszText))) return std::string();
  return TakeTaskText(pszText);
}

// Takes an id or an exact title, case included, and finds only commands that could really be
// chosen: hidden and disabled ones, separators and those that merely open a submenu are refused.
// The first match in list order wins.
bool ExplorerMenu::FindCommand(const std::string& sCommand, UINT* pId, std::string* psName) const {
  auto invocable = [](const ExplorerItem& item) {
    return !(item.state & (ECS_HIDDEN | ECS_DISABLED)) &&
           !(item.flags & (ECF_ISSEPARATOR | ECF_HASSUBCOMMANDS));
  };
  UINT id = 0;
  if (ParseNumber(sCommand, &id)) {
    if (id >= m_items.size() || !invocable(m_items[id])) return false;
    *pId = id;
    *psName = m_items[id].title;
    return true;
  }
  for (const ExplorerItem& item : m_items) {
    if (invocable(item) && item.title == sCommand) {
      *pId = item.id;
      *psName = item.title;
      return true;
    }
  }
  return false;
}

// Returns the command's own result. The window reaches the command through a site object, because
// IExplorerCommand::Invoke has no window parameter.
HRESULT ExplorerMenu::Invoke(UINT id, HWND hWnd) const {
  if (id >= m_items.size()) return E_INVALIDARG;
  IExplorerCommand* pCommand = m_items[id].command.Get();
  WindowSite* pSite = new WindowSite(hWnd);
  // The file manager gives its site to the entry and to the command run.
  SetSiteOf(m_items[0].command.Get(), pSite);
  // For id 0 the root and the command are the same object, which then simply gets the site twice
  // and loses it twice.
  SetSiteOf(pCommand, pSite);
  const HRESULT hr = pCommand->Invoke(m_array.Get(), nullptr);
  // The site is taken away before our own reference is released, so that the commands, which stay
  // in m_items, do not hold on to a window that may soon be gone.
  SetSiteOf(pCommand, nullptr);
  SetSiteOf(m_items[0].command.Get(), nullptr);
  pSite->Release();
  return hr;
}

// Meant to be compared with another snapshot of the same process: the numbers cover the whole
// process, not just what this code opened.
ResourceCounts CurrentResourceCounts() {
  ResourceCounts counts;
  GetProcessHandleCount(GetCurrentProcess(), &counts.handles);
  counts.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  counts.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  return counts;
}

// Builds and destroys the same menu nRepeat times, so that objects left behind in each round show
// as a growing difference between the two counts. With one round both counts are taken after that
// same round; with none it returns true and only *pAfter is filled.
bool RepeatCycle(const std::vector<std::string>& paths, int nRepeat, std::string* psList,
                 ResourceCounts* pBefore, ResourceCounts* pAfter) {
  for (int round = 0; round < nRepeat; ++round) {
    {
      // Lives in its own block so that it is destroyed before the counts below are taken;
      // otherwise its own handles would be counted.
      ContextMenu menu;
      // A build that fails, for example because no handler is registered for the selection, ends
      // the run at once and leaves *pAfter unset.
      if (!menu.Build(paths)) return false;
      if (round == nRepeat - 1 && psList) *psList = menu.Describe();
    }
    // The first round loads what stays for the process (modules, caches).
    if (round == 0 && pBefore) *pBefore = CurrentResourceCounts();
  }
  if (pAfter) *pAfter = CurrentResourceCounts();
  return true;
}

}  // namespace shellhost
