// The context-menu handler: selection, sub-menu, help texts and verbs,
// commands.
#include <cstring>
#include <new>

#include "ConsoleTrace.h"
#include "Infopane.h"
#include "LumivoLang.h"
#include "LumivoLib.h"
#include "LumivoMenu.h"
#include "LumivoModule.h"
#include "LumivoResource.h"
#include "LumivoShell.h"
#include "LumivoTavex.h"
#include "PlatformFiles.h"
#include "PlatformText.h"
#include "RenameAndReplace.h"
#include "RenameJournal.h"
#include "Tavex.h"
#include "TavexLang.h"
#include "WindowHelpers.h"

// Adds a sub-menu to the file manager's context menu and runs the row chosen in it. Initialize
// turns the selection into UTF-8 paths and, for a single image, a thumbnail; QueryContextMenu then
// inserts the sub-menu, so it needs Initialize first: without paths it adds nothing. A row's index
// in the table below gives its command id, hidden rows included, so GetCommandString and
// InvokeCommand get from an id back to the row by subtraction alone. LumivoRunRow acts on the
// row's iCommand, not on its index. The names that could not be converted travel beside the paths
// and are reported when a command runs.
const MENUENTRY LumivoMenuEntries[kLumivoMenuEntryCount] = {
    {0, 14, "MENU_COPYPATH", 0, "Copier le chemin complet",
     "Copie le chemin de ce fichier dans le presse papier"},
    {0, 15, "MENU_CMDPROMPT", 0, "Invite de commandes",
     "Ouvre une invite de commandes dans ce dossier"},
    {0, 16, "MENU_RENAMEREPLACE", 0, "Renommer et remplacer...",
     "Renomme et remplace une expression dans le fichier et son nom"},
    {LUMIVOMENU_PICTURESORFOLDERS, 0, "MENU_SEPARATOR", 0, nullptr, nullptr},
    {LUMIVOMENU_PICTURESORFOLDERS, 4, "MENU_REDUCEHERE", IDB_REDUCE,
     "R\xE9"
     "duire (.jpg)",
     "R\xE9"
     "duit la taille des images s\xE9lectionn\xE9"
     "es"},
    {LUMIVOMENU_PICTURESORFOLDERS, 7, "MENU_EXTRACTHERE", IDB_EXTRACT,
     "D\xE9"
     "compresser (.bmp)",
     "D\xE9"
     "compresse les images s\xE9lectionn\xE9"
     "es"},
    {5, 12, "MENU_ROTATERIGHT", IDB_ROTATERIGHT, "Rotation vers la droite (horaire)",
     "Pivote l'image vers la droite dans le sens des aiguilles d'une montre"},
    {5, 13, "MENU_ROTATELEFT", IDB_ROTATELEFT, "Rotation vers la gauche (antihoraire)",
     "Pivote l'image vers la gauche dans le sens inverse des aiguilles d'une montre"},
    {5, 11, "MENU_SETWALLPAPER", 0,
     "Mettre en fond d'\xE9"
     "cran",
     "Affiche l'image en fond d'\xE9"
     "cran"},
    {0, 0, "MENU_SEPARATOR", 0, nullptr, nullptr},
    {0, 8, "MENU_PARAM", IDB_OPTIONS, "Options...", "Configuration de Vantoro..."},
    {0, 17, "MENU_ABOUT", 0, "A propos...", "Affiche la bo\xEEte d'informations"},
    {0, 9, "MENU_HOMEPAGE", 0, "Site Internet " LUMIVO_MAKER_NAME, "Aller \xE0 la page principale"},
    {LUMIVOMENU_UNDOJOURNAL, 18, "MENU_UNDORENAME", 0, "Annuler le dernier renommage",
     kTextUndoHelp},
};

namespace {

// Row 0's offset from the first command id: the helpers' two ids and the
// sub-menu item come first.
const UINT kFirstRowOffset = 3;

// The row of a command offset, or -1.
int RowOfOffset(UINT_PTR uOffset) {
  // Tested before the subtraction, which is unsigned and would wrap. Offset 2, the sub-menu item,
  // gives -1; offset 3 gives row 0 and offset 7 gives row 4, MENU_REDUCEHERE.
  if (uOffset < kFirstRowOffset) return -1;
  const UINT_PTR uRow = uOffset - kFirstRowOffset;
  return uRow < static_cast<UINT_PTR>(kLumivoMenuEntryCount) ? static_cast<int>(uRow) : -1;
}

// Copies a text into a caller's buffer of uMax characters, ANSI or wide.
void CopyOut(const char* lpszText, bool bWide, LPSTR lpszName, UINT uMax) {
  // uMax counts characters, not bytes, in both forms, and includes the terminator.
  if (!lpszName || uMax == 0) return;
  if (bWide) {
    LPWSTR lpszWide = reinterpret_cast<LPWSTR>(lpszName);
    // The length -1 has the terminator converted too. The call returns 0 when the buffer is too
    // small, and what it left there is not relied on: the text is converted again whole and then
    // cut.
    if (!MultiByteToWideChar(CP_ACP, 0, lpszText, -1, lpszWide, static_cast<int>(uMax))) {
      // Too long: as much as fits, always ended.
      const int iNeeded = MultiByteToWideChar(CP_ACP, 0, lpszText, -1, nullptr, 0);
      if (iNeeded > 0) {
        std::vector<wchar_t> vWide(static_cast<std::size_t>(iNeeded));
        MultiByteToWideChar(CP_ACP, 0, lpszText, -1, vWide.data(), iNeeded);
        lstrcpynW(lpszWide, vWide.data(), static_cast<int>(uMax));
      } else {
        // The text cannot be converted at all: the caller still gets an ended, empty string.
        lpszWide[0] = L'\0';
      }
    }
  } else {
    lstrcpynA(lpszName, lpszText, static_cast<int>(uMax));
  }
}

}  // namespace

// Sums up the selection for the row tests: iType is the type the paths share, or LUMIVOTYPE_NONE
// when they differ. An empty list leaves bPicturesOrFolders false.
SELECTIONTYPES LumivoSelectionTypes(const std::vector<String>& vPaths) {
  SELECTIONTYPES types;
  types.bPicturesOrFolders = !vPaths.empty();
  for (std::size_t i = 0; i < vPaths.size(); ++i) {
    const int iType = GetFileType(vPaths[i]);
    // The first path sets the type and a different one resets it to none, where it stays: for
    // image, folder, image the second path gives none, and the third differs from none and gives
    // none again.
    if (i == 0 || iType != types.iType) types.iType = i == 0 ? iType : LUMIVOTYPE_NONE;
    // The loop may stop before it meets a later folder. That does no harm: the flag only changes
    // the help of commands 4 and 7, whose rows are hidden by then.
    if (iType == LUMIVOTYPE_FOLDER) types.bFolder = true;
    if (iType != LUMIVOTYPE_FOLDER && iType != LUMIVOTYPE_IMAGE) types.bPicturesOrFolders = false;
    // Nothing more to learn: no row for a type, none for pictures.
    if (types.iType == LUMIVOTYPE_NONE && !types.bPicturesOrFolders) break;
  }
  // The undo row's help text, with the date and size of what it undoes.
  RENAMEJOURNALINFO journal;
  const String sJournalFolder = RenameJournalFolder();
  // The journal is read at menu time, whatever is selected, so the undo row depends on the journal
  // alone.
  types.bJournal = !sJournalFolder.empty() && ReadRenameJournal(sJournalFolder, journal);
  // The translated text is itself the format: a translation has to take the date first, as a
  // string, then the number of changes.
  if (types.bJournal)
    types.sUndoHelp.format(GetLangString(kTextUndoHelp).c_str(), journal.sDate.c_str(),
                           journal.nChanges);
  return types;
}

// iRow is used as an index unchecked; callers pass a row of the table. Selection type 0 means the
// row suits any selection.
bool LumivoRowShown(int iRow, const SELECTIONTYPES& types) {
  const MENUENTRY& entry = LumivoMenuEntries[iRow];
  if (entry.iSelectionType == 0) return true;
  if (entry.iSelectionType == LUMIVOMENU_PICTURESORFOLDERS) return types.bPicturesOrFolders;
  if (entry.iSelectionType == LUMIVOMENU_UNDOJOURNAL) return types.bJournal;
  // A plain type needs the whole selection to share it: the rotation rows, of type 5, disappear as
  // soon as one path has another type.
  return entry.iSelectionType == types.iType;
}

// The French text in the table is the key of the translation, so changing it there also changes
// what language files must match. Separators have no text and must not be passed.
String LumivoRowText(int iRow) { return GetLangString(LumivoMenuEntries[iRow].szText); }

String LumivoRowHelp(int iRow, const SELECTIONTYPES& types) {
  const MENUENTRY& entry = LumivoMenuEntries[iRow];
  if (!entry.szHelp) return String();
  // Already translated and filled in by LumivoSelectionTypes; the table's text would show the
  // format with its placeholders.
  if (entry.iSelectionType == LUMIVOMENU_UNDOJOURNAL) return types.sUndoHelp;
  // One folder in the selection is enough for the folder wording of the reduce and extract rows.
  if (types.bFolder && entry.iCommand == 4) return GetLangString(kTextReduceFolderHelp);
  if (types.bFolder && entry.iCommand == 7) return GetLangString(kTextExtractFolderHelp);
  return GetLangString(entry.szHelp);
}

// Gives the usual "module path,-id" form of an icon location, where the minus sign marks a
// resource id and not an index. A row without a bitmap gives an empty string.
String LumivoRowIcon(int iRow) {
  const int iIcon = LumivoMenuEntries[iRow].iBitmap;
  if (!iIcon) return String();
  // The menu icons are also icon resources, under their bitmaps' ids.
  return String(platform::ModuleFileName(LumivoInstance)) + String().format(",-%d", iIcon);
}

// Converts one selected name. On failure sPath keeps its former value, so the caller must go by
// the result; lpBadNames may be null when the name is not to be noted or traced.
bool LumivoSelectedPath(const std::wstring& sWide, String& sPath, std::vector<String>* lpBadNames) {
  std::string sUtf8;
  if (platform::WideToUtf8(sWide.c_str(), sUtf8)) {
    sPath = sUtf8;
    return true;
  }
  if (lpBadNames) {
    std::wstring sShown = sWide;
    for (wchar_t& c : sShown)
      if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;  // pairs too: the name is shown, not used
    // With the surrogates replaced, the name can be converted for display. It no longer names the
    // file, so it goes to the bad names and not to sPath.
    platform::WideToUtf8(sShown.c_str(), sUtf8);
    lpBadNames->push_back(sUtf8);
    // Told at once in the trace; the box waits for a command.
    const String sMessage = LangFormat(kTextCantHandleName, sUtf8.c_str());
    ConsoleTraceText(sMessage.c_str(), '!');
    TraceLog(sMessage.c_str());
  }
  return false;
}

String CommandPromptFolder(const String& sPath) {
  String sFolder = sPath;
  // Type 1 is kept whole; another path loses what follows its last backslash. The backslash itself
  // stays: "C:\a.txt" gives "C:\", the root, where "C:" would mean the drive's current folder.
  if (GetFileType(sPath) != 1) {
    const std::string::size_type uSlash = sFolder.rfind('\\');
    if (uSlash != std::string::npos) sFolder.erase(uSlash + 1);
  }
  return sFolder;
}

// --- Life and interfaces ------------------------------------------------------

CLumivoMenu::CLumivoMenu() : m_ShellExtInit(this) {
  std::memset(&m_bmSource, 0, sizeof m_bmSource);
  std::memset(&m_bmThumbnail, 0, sizeof m_bmThumbnail);
  // Counted so that DllCanUnloadNow refuses the unload while this object lives; the destructor
  // takes the count back.
  LumivoObjectCreated();
}

CLumivoMenu::~CLumivoMenu() {
  if (m_hThumbnailBitmap) DeleteObject(m_hThumbnailBitmap);
  LumivoObjectDestroyed();
}

STDMETHODIMP CLumivoMenu::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // IUnknown is answered with the same pointer on each request, through whichever interface it is
  // asked, because COM compares that pointer to tell whether two interfaces belong to one object.
  if (IsEqualIID(riid, IID_IShellExtInit) || IsEqualIID(riid, IID_IUnknown)) {
    *ppv = static_cast<IShellExtInit*>(&m_ShellExtInit);
  } else if (IsEqualIID(riid, IID_IContextMenu) || IsEqualIID(riid, IID_IContextMenu2) ||
             IsEqualIID(riid, IID_IContextMenu3)) {
    *ppv = static_cast<IContextMenu3*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CLumivoMenu::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&m_lRef));
}

STDMETHODIMP_(ULONG) CLumivoMenu::Release() {
  const LONG lRef = InterlockedDecrement(&m_lRef);
  // The count is held in a local, since no member may be read once the object is deleted.
  if (lRef == 0) delete this;
  return static_cast<ULONG>(lRef);
}

// The view has no count of its own. It forwards to the owner, so both interfaces share one
// lifetime and give the same answers.
STDMETHODIMP CLumivoMenu::ShellExtInitView::QueryInterface(REFIID riid, void** ppv) {
  return m_lpOwner->QueryInterface(riid, ppv);
}
STDMETHODIMP_(ULONG) CLumivoMenu::ShellExtInitView::AddRef() { return m_lpOwner->AddRef(); }
STDMETHODIMP_(ULONG) CLumivoMenu::ShellExtInitView::Release() { return m_lpOwner->Release(); }
STDMETHODIMP CLumivoMenu::ShellExtInitView::Initialize(LPCITEMIDLIST pidlFolder,
                                                       IDataObject* lpDataObject, HKEY hKeyProgId) {
  return m_lpOwner->Initialize(pidlFolder, lpDataObject, hKeyProgId);
}

// --- Selection ------------------------------------------------------------------

void CLumivoMenu::ClearSelection() {
  // Everything drawn from an earlier selection goes, so that an object initialized again does not
  // show the old thumbnail or run a command on the old paths.
  m_vPaths.clear();
  m_vBadNames.clear();
  m_Types = SELECTIONTYPES();
  // The value for no item inserted; QueryContextMenu puts it back when its insertion fails.
  m_uTopItemId = static_cast<UINT>(-1);
  m_nFileSize = 0;
  std::memset(&m_bmSource, 0, sizeof m_bmSource);
  std::memset(&m_bmThumbnail, 0, sizeof m_bmThumbnail);
  if (m_hThumbnailBitmap) {
    DeleteObject(m_hThumbnailBitmap);
    m_hThumbnailBitmap = nullptr;
  }
  m_lpThumbnail.reset();
}

void CLumivoMenu::ReadSingleImage(const String& sPath) {
  {
    platform::FileReader file;
    // Read before the option is looked at, so the size is known even when no image is wanted in
    // the menu. The inner block ends the reader before the picture is decoded.
    if (file.Open(sPath) == platform::FileReadStatus::Ok) m_nFileSize = file.Size();
  }
  const MENUOPTIONS options = ReadMenuOptions();
  if (!options.bImageInMenu) return;
  const int iMaxWidth = options.iMaxThumbWidth;
  const int iMaxHeight = options.iMaxThumbHeight;
  // Clamped before the cast, which keeps only 16 bits: 70000 would become 4464 and here becomes
  // 65535, and zero or a negative width becomes 1.
  const WORD wMaxWidth = static_cast<WORD>(iMaxWidth < 1        ? 1
                                           : iMaxWidth > 0xFFFF ? 0xFFFF
                                                                : iMaxWidth);
  const WORD wMaxHeight = static_cast<WORD>(iMaxHeight < 1        ? 1
                                            : iMaxHeight > 0xFFFF ? 0xFFFF
                                                                  : iMaxHeight);
  // Decoded at the smallest size that still fills the box: an embedded
  // thumbnail or a reduced JPEG decode, the whole picture otherwise.
  std::unique_ptr<CxImage> lpImage(new (std::nothrow) CxImage());
  if (!lpImage) return;
  CXIMAGESOURCEINFO source = {0, 0, 0};
  // A picture that cannot be decoded is no error: m_lpThumbnail stays null and the menu shows the
  // product title instead.
  if (!lpImage->LoadThumbnail(sPath, 0, wMaxWidth, wMaxHeight, &source) || !lpImage->IsValid())
    return;
  m_bmSource.bmWidth = static_cast<LONG>(source.dwWidth);
  m_bmSource.bmHeight = static_cast<LONG>(source.dwHeight);
  m_bmSource.bmBitsPixel = source.wBpp;
  SIZE size = {static_cast<LONG>(source.dwWidth), static_cast<LONG>(source.dwHeight)};
  // Fitted from the original's dimensions, not from those of the decoded image, which may be an
  // embedded thumbnail or a reduced decode of another size. The resampling below makes up the
  // difference.
  size = FitInSize(size, wMaxWidth, wMaxHeight);
  if (size.cx < 1 || size.cy < 1) return;
  if (static_cast<LONG>(lpImage->GetWidth()) != size.cx ||
      static_cast<LONG>(lpImage->GetHeight()) != size.cy) {
    if (!lpImage->Resample2(size.cx, size.cy, CxImage::IM_BICUBIC, CxImage::OM_REPEAT, nullptr,
                            false))
      return;
  }
  m_bmThumbnail.bmWidth = static_cast<LONG>(lpImage->GetWidth());
  m_bmThumbnail.bmHeight = static_cast<LONG>(lpImage->GetHeight());
  m_bmThumbnail.bmBitsPixel = lpImage->GetBpp();
  // Stored last, so a thumbnail that is present has its final size and its dimensions are filled
  // in.
  m_lpThumbnail = std::move(lpImage);
}

HRESULT CLumivoMenu::Initialize(LPCITEMIDLIST, IDataObject* lpDataObject, HKEY) {
  // Done before any test, so a failed call leaves an empty selection, for which QueryContextMenu
  // adds nothing.
  ClearSelection();
  if (!lpDataObject) return E_INVALIDARG;
  FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium;
  std::memset(&medium, 0, sizeof medium);
  if (FAILED(lpDataObject->GetData(&format, &medium))) return E_INVALIDARG;
  HDROP hDrop =
      medium.tymed == TYMED_HGLOBAL ? static_cast<HDROP>(GlobalLock(medium.hGlobal)) : nullptr;
  // From here on the medium is owned by this method, and each way out has to release it.
  if (!hDrop) {
    ReleaseStgMedium(&medium);
    return E_INVALIDARG;
  }
  // Each path read whole, in UTF-16 whatever its length and characters,
  // and kept in UTF-8. Every query walks the list from its start, so a
  // path that fits the usual buffer is read in one: only a longer one is
  // measured and read again. A name that is no UTF-16 is set aside.
  std::wstring sBuffer(MAX_PATH + 1, L'\0');
  auto pathAt = [this, hDrop, &sBuffer](UINT uIndex, String& sPath, bool bNoteBad) {
    UINT uGot = DragQueryFileW(hDrop, uIndex, &sBuffer[0], static_cast<UINT>(sBuffer.size()));
    // A full buffer cannot be told from a cut path. With the first 261 characters, a path of 259
    // is accepted at once, while 260 is measured and read again. The grown buffer then serves the
    // later paths too.
    if (uGot + 1 >= sBuffer.size()) {
      const UINT uLength = DragQueryFileW(hDrop, uIndex, nullptr, 0);
      sBuffer.assign(static_cast<std::size_t>(uLength) + 1, L'\0');
      uGot = DragQueryFileW(hDrop, uIndex, &sBuffer[0], uLength + 1);
    }
    if (uGot == 0) return false;
    return LumivoSelectedPath(std::wstring(sBuffer.data(), uGot), sPath,
                              bNoteBad ? &m_vBadNames : nullptr);
  };
  const UINT uCount = DragQueryFileW(hDrop, 0xFFFFFFFF, nullptr, 0);
  String sPath;
  // The name is not noted here: the loop below reads index 0 again, and a bad name would be
  // reported twice.
  if (uCount == 1 && pathAt(0, sPath, false) && GetFileType(sPath) == 5) ReadSingleImage(sPath);
  m_vPaths.reserve(uCount);
  for (UINT uIndex = 0; uIndex < uCount; ++uIndex) {
    // Names that cannot be converted are left out of m_vPaths, so the commands never receive them.
    // If none remains, the call still succeeds but no menu is added.
    if (pathAt(uIndex, sPath, true)) m_vPaths.push_back(sPath);
  }
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  return S_OK;
}

// --- The sub-menu ----------------------------------------------------------------

STDMETHODIMP CLumivoMenu::QueryContextMenu(HMENU hMenu, UINT uIndex, UINT uIdCmdFirst,
                                           UINT uIdCmdLast, UINT uFlags) {
  // CMF_DEFAULTONLY asks for the default item alone, and this handler has none to offer. A code of
  // 0 tells the shell that no id was used.
  if ((uFlags & CMF_DEFAULTONLY) || m_vPaths.empty() || !hMenu)
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
  // Every id is needed, and their offsets must fit the low word.
  if (uIdCmdLast < uIdCmdFirst || uIdCmdLast - uIdCmdFirst < kLumivoMenuIdCount - 1)
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
  HMENU hSubMenu = CreateSubMenu(LumivoInstance, nullptr, &LumivoTitleItem, 1, uIdCmdFirst);
  if (!hSubMenu) return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
  // Kept by the object, not in the module's data: the menus of other
  // windows show at the same time with ids of their own.
  m_uFirstId = uIdCmdFirst;
  // With uIdCmdFirst at 100, the item that opens the sub-menu is 102 and row 0 is 103, in step
  // with kFirstRowOffset.
  m_uTopItemId = uIdCmdFirst + 2;

  BOOL bInserted = FALSE;
  if (m_lpThumbnail && m_lpThumbnail->IsValid()) {
    // The menu may be queried again for the same selection; the earlier bitmap is freed before its
    // handle is overwritten.
    if (m_hThumbnailBitmap) DeleteObject(m_hThumbnailBitmap);
    m_hThumbnailBitmap = m_lpThumbnail->MakeBitmap(nullptr);
  }
  const bool bOwnerDraw = UseOwnerDrawItems() != 0;
  // Without a bitmap to show (none made) the title stands instead.
  if (m_lpThumbnail && m_lpThumbnail->IsValid() && (bOwnerDraw || m_hThumbnailBitmap)) {
    MENUITEMINFOA item;
    std::memset(&item, 0, sizeof item);
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_TYPE;
    item.wID = m_uTopItemId;
    item.hSubMenu = hSubMenu;
    if (bOwnerDraw) {
      // The item has no content of its own: its size and picture come from WM_MEASUREITEM and
      // WM_DRAWITEM, which reach OnMenuMessage.
      item.fType = MFT_OWNERDRAW;
    } else {
      item.fType = MFT_BITMAP;
      item.dwTypeData = reinterpret_cast<LPSTR>(m_hThumbnailBitmap);
    }
    bInserted = InsertMenuItemA(hMenu, uIndex, TRUE, &item);
    if (bInserted && !bOwnerDraw) SetMenuItemBitmapHandle(hMenu, uIndex, m_hThumbnailBitmap);
  } else {
    bInserted =
        InsertMenuA(hMenu, uIndex, MF_BYPOSITION | MF_STRING, m_uTopItemId, LUMIVO_PRODUCT_TITLE);
    if (bInserted) {
      MENUITEMINFOA item;
      std::memset(&item, 0, sizeof item);
      item.cbSize = sizeof item;
      item.fMask = MIIM_SUBMENU;
      item.hSubMenu = hSubMenu;
      // InsertMenuA adds a plain item and the sub-menu is attached afterwards. If that fails the
      // item is taken out again, or it would stay as an entry that opens nothing.
      if (!SetMenuItemInfoA(hMenu, m_uTopItemId, FALSE, &item)) {
        DeleteMenu(hMenu, m_uTopItemId, MF_BYCOMMAND);
        bInserted = FALSE;
      }
    }
  }
  if (!bInserted) {
    // An attached sub-menu is destroyed along with its parent menu; one that was never attached
    // has to be destroyed here.
    DestroyMenu(hSubMenu);
    m_uTopItemId = static_cast<UINT>(-1);
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
  }

  // Kept in the object because GetCommandString needs the same findings later, when the pointer
  // rests on a row.
  m_Types = LumivoSelectionTypes(m_vPaths);
  const SELECTIONTYPES& types = m_Types;
  // Position 0 holds the title item that CreateSubMenu was given.
  UINT uPosition = 1;
  for (int iRow = 0; iRow < kLumivoMenuEntryCount; ++iRow) {
    const MENUENTRY& entry = LumivoMenuEntries[iRow];
    // The id follows the row and not the position. With uIdCmdFirst at 100 and one text file
    // selected, rows 3 to 8 are hidden: the separator of row 9 stands at position 4 but has id
    // 112.
    const UINT uId = uIdCmdFirst + kFirstRowOffset + static_cast<UINT>(iRow);
    if (!LumivoRowShown(iRow, types)) continue;
    if (entry.szText) {
      ConsoleTrace("MENU: idx=%d: Insertion %s", static_cast<int>(uPosition), entry.szText);
      const String sText = LumivoRowText(iRow);
      InsertMenuA(hSubMenu, uPosition, MF_BYPOSITION | MF_STRING, uId, sText);
      HBITMAP hBitmap = entry.iBitmap ? LumivoMenuBitmap(entry.iBitmap) : nullptr;
      if (hBitmap) {
        // The same bitmap is given for the unchecked and checked states, so the check set next
        // shows it and not the standard tick.
        SetMenuItemBitmaps(hSubMenu, uPosition, MF_BYPOSITION, hBitmap, hBitmap);
        CheckMenuItem(hSubMenu, uPosition, MF_BYPOSITION | MF_CHECKED);
      }
    } else {
      InsertMenuA(hSubMenu, uPosition, MF_BYPOSITION | MF_SEPARATOR, uId, nullptr);
    }
    ++uPosition;
  }
  // The code is the highest offset used plus one. Hidden rows count as well, or the next handler
  // could be given ids that belong to rows here.
  return MAKE_HRESULT(SEVERITY_SUCCESS, 0, kLumivoMenuIdCount);
}

STDMETHODIMP CLumivoMenu::GetCommandString(UINT_PTR uIdCmd, UINT uType, UINT*, LPSTR lpszName,
                                           UINT uMax) {
  const bool bWide = (uType & GCS_UNICODE) != 0;
  const int iRow = RowOfOffset(uIdCmd);
  // Without the Unicode bit, one case serves both the ANSI and the wide request; bWide remembers
  // which was asked.
  switch (uType & ~static_cast<UINT>(GCS_UNICODE)) {
    case GCS_HELPTEXTA:
      // Translated as the rows are: the status bar speaks the menu's
      // language.
      if (iRow < 0 || !LumivoMenuEntries[iRow].szHelp) return E_INVALIDARG;
      if (!lpszName || uMax == 0) return E_INVALIDARG;
      CopyOut(LumivoRowHelp(iRow, m_Types).c_str(), bWide, lpszName, uMax);
      return S_OK;
    case GCS_VERBA:
      // Separators have an szId but no text: the missing text is what keeps them from being given
      // out as verbs.
      if (iRow < 0 || !LumivoMenuEntries[iRow].szText) return E_INVALIDARG;
      if (!lpszName || uMax == 0) return E_INVALIDARG;
      CopyOut(LumivoMenuEntries[iRow].szId, bWide, lpszName, uMax);
      return S_OK;
    case GCS_VALIDATEA:
      return iRow >= 0 && LumivoMenuEntries[iRow].szText ? S_OK : S_FALSE;
    default:
      return E_NOTIMPL;
  }
}

// --- Commands ----------------------------------------------------------------------

namespace {

// Movable global memory holding these bytes, or null.
HGLOBAL GlobalCopy(const void* lpData, std::size_t size) {
  // The clipboard requires movable memory.
  HGLOBAL hMemory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!hMemory) return nullptr;
  void* lpMemory = GlobalLock(hMemory);
  if (!lpMemory) {
    GlobalFree(hMemory);
    return nullptr;
  }
  std::memcpy(lpMemory, lpData, size);
  GlobalUnlock(hMemory);
  return hMemory;
}

void CopyPaths(const std::vector<String>& vPaths) {
  String sText;
  for (std::size_t i = 0; i < vPaths.size(); ++i) {
    if (i) sText += "\r\n";
    sText += vPaths[i];
  }
  // Every character as Unicode text; beside it the code page's form for
  // the programs that read only ANSI text (never OEM text, which would
  // turn the accents into other letters): the system derives the OEM one.
  std::wstring sWide;
  // A failed conversion returns before the clipboard is touched, so its former content stays.
  if (!platform::Utf8ToWide(sText.c_str(), sWide)) return;
  const std::string sAnsi = platform::Utf8ToCodePage(sText);
  HGLOBAL hWide = GlobalCopy(sWide.c_str(), (sWide.size() + 1) * sizeof(wchar_t));
  HGLOBAL hText = GlobalCopy(sAnsi.c_str(), sAnsi.size() + 1);
  // Both blocks must exist before the clipboard is emptied. Until it is handed over, each block is
  // still ours to free.
  if (!hWide || !hText || !OpenClipboard(nullptr)) {
    if (hWide) GlobalFree(hWide);
    if (hText) GlobalFree(hText);
    return;
  }
  EmptyClipboard();
  // On success the system owns the block and it must not be freed here; only a refused one is.
  if (!SetClipboardData(CF_UNICODETEXT, hWide)) GlobalFree(hWide);
  if (!SetClipboardData(CF_TEXT, hText)) GlobalFree(hText);
  CloseClipboard();
}

void OpenCommandPrompt(HWND hOwner, const std::vector<String>& vPaths) {
  if (vPaths.empty()) return;
  // Only the first path decides the folder, whatever else is selected.
  const String sFolder = CommandPromptFolder(vPaths[0]);
  // The system's own interpreter by its full path: a program of the same
  // name in the selected folder is never the one started. Started with
  // the folder as its current one, in UTF-16 (every character of its name).
  std::wstring sSystem(MAX_PATH, L'\0');
  UINT uLength = GetSystemDirectoryW(&sSystem[0], static_cast<UINT>(sSystem.size()));
  // When the buffer is too short, the result is the size needed, terminator included; otherwise it
  // is the length without the terminator. A result below the buffer's size therefore means the
  // path fitted.
  if (uLength >= sSystem.size()) {
    sSystem.assign(uLength + 1, L'\0');
    uLength = GetSystemDirectoryW(&sSystem[0], static_cast<UINT>(sSystem.size()));
  }
  sSystem.resize(uLength > 0 && uLength < sSystem.size() ? uLength : 0);
  if (!sSystem.empty()) sSystem += L'\\';
  std::wstring sWideFolder;
  if (platform::Utf8ToWide(sFolder.c_str(), sWideFolder)) {
    const wchar_t* const aPrograms[] = {L"cmd.exe", L"command.com"};
    // The second program is tried only if the first could not be started.
    for (const wchar_t* lpszProgram : aPrograms) {
      const std::wstring sProgram = sSystem + lpszProgram;
      // The command line is the program's quoted path: CreateProcessW may
      // write into it.
      std::wstring sCommandLine = L"\"" + sProgram + L"\"";
      STARTUPINFOW startup;
      std::memset(&startup, 0, sizeof startup);
      startup.cb = sizeof startup;
      startup.dwFlags = STARTF_USESHOWWINDOW;
      startup.wShowWindow = SW_SHOW;
      PROCESS_INFORMATION process;
      std::memset(&process, 0, sizeof process);
      if (CreateProcessW(sProgram.c_str(), &sCommandLine[0], nullptr, nullptr, FALSE,
                         CREATE_NEW_CONSOLE, nullptr, sWideFolder.c_str(), &startup, &process)) {
        // Closing the handles does not end the new process; keeping them would leak two for each
        // prompt opened.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return;
      }
    }
  }
  // Reached when the folder's name cannot be converted or when neither program starts.
  ShowError(hOwner, kTextCantStartPrompt);
}

}  // namespace

STDMETHODIMP CLumivoMenu::InvokeCommand(LPCMINVOKECOMMANDINFO lpInfo) {
  if (!lpInfo) {
    TraceLog("CLumivoMenu::InvokeCommand(): pInfo==NULL");
    return E_INVALIDARG;
  }
  // A verb given as text is a pointer, which may lie above 4 GB with
  // nothing in bits 16 to 31: every bit above the low word counts.
  if (!IS_INTRESOURCE(lpInfo->lpVerb)) return E_INVALIDARG;
  const int iRow = RowOfOffset(LOWORD(reinterpret_cast<UINT_PTR>(lpInfo->lpVerb)));
  if (iRow < 0) return E_INVALIDARG;
  const MENUENTRY& entry = LumivoMenuEntries[iRow];
  TraceLog(
      String().format("CLumivoMenu::InvokeCommand(%d) %d %s", iRow, entry.iCommand, entry.szId));
  return LumivoRunRow(iRow, lpInfo->hwnd, m_vPaths, m_vBadNames);
}

HRESULT LumivoRunRow(int iRow, HWND hOwner, const std::vector<String>& vPaths,
                     const std::vector<String>& vBadNames) {
  // The row indexes the table below, so it is checked here as well and not left to the callers.
  if (iRow < 0 || iRow >= kLumivoMenuEntryCount) return E_INVALIDARG;
  // Shown before whatever command was chosen, even one that uses no path, such as the options or
  // the home page.
  for (const String& sName : vBadNames) ShowErrorFormat(hOwner, kTextCantHandleName, sName.c_str());

  MENUACTIONINFO action;
  // The defaults describe a plain reduction, which command 4 runs as they stand; the extraction
  // and the rotations change one field each.
  action.bExtract = FALSE;
  action.iAngle = 0;
  switch (LumivoMenuEntries[iRow].iCommand) {
    case 4:
      RunMenuAction(hOwner, vPaths, &action);
      break;
    case 7:
      action.bExtract = TRUE;
      RunMenuAction(hOwner, vPaths, &action);
      break;
    case 12:
      action.iAngle = 90;
      RunMenuAction(hOwner, vPaths, &action);
      break;
    case 13:
      // The sign gives the direction: 90 turns clockwise and -90 counterclockwise.
      action.iAngle = -90;
      RunMenuAction(hOwner, vPaths, &action);
      break;
    case 8:
      StorageConfigure(hOwner);
      break;
    case 9:
      ShellExecuteW(nullptr, L"open", L"" LUMIVO_HOME_PAGE, nullptr, L"", SW_SHOW);
      break;
    case 11:
      if (!vPaths.empty()) SetWallpaper(hOwner, vPaths[0]);
      break;
    case 14:
      CopyPaths(vPaths);
      break;
    case 15:
      OpenCommandPrompt(hOwner, vPaths);
      break;
    case 16:
      RenameAndReplaceTavex(LumivoInstance, hOwner, vPaths);
      break;
    case 18:
      UndoLastRename(hOwner);
      break;
    case 17: {
      const String sText = GetLangString(kTextAbout);
      INFOPANEINFO info = {sizeof(INFOPANEINFO), hOwner,    LUMIVO_PRODUCT_TITLE, sText,
                           LumivoInstance,       IDI_LUMIVO};
      infopaneShowInfopane(&info);
      break;
    }
    // Separators carry command 0 and end here.
    default:
      return E_INVALIDARG;
  }
  // Means that the command was recognized, not that it succeeded: the results of the actions are
  // not passed on.
  return S_OK;
}

// --- Owner-draw messages --------------------------------------------------------------

STDMETHODIMP CLumivoMenu::HandleMenuMsg(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  LRESULT lResult = 0;
  return OnMenuMessage(uMsg, wParam, lParam, &lResult);
}

STDMETHODIMP CLumivoMenu::HandleMenuMsg2(UINT uMsg, WPARAM wParam, LPARAM lParam,
                                         LRESULT* plResult) {
  LRESULT lResult = 0;
  // The caller may pass no place for the result; a local takes it, so the handlers can write
  // through the pointer without a test.
  return OnMenuMessage(uMsg, wParam, lParam, plResult ? plResult : &lResult);
}

HRESULT CLumivoMenu::OnMenuMessage(UINT uMsg, WPARAM, LPARAM lParam, LRESULT* plResult) {
  switch (uMsg) {
    case WM_MEASUREITEM:
      if (lParam) OnMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam), plResult);
      break;
    case WM_DRAWITEM:
      if (lParam) OnDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam), plResult);
      break;
    default:
      break;
  }
  // Messages that are not handled also return S_OK, with the result left as it was.
  return S_OK;
}
