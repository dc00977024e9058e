// The preview of a rename and replace: a generated dialog listing the plan
// (a read-only list editor), its totals, whether it can be undone, with
// "Appliquer" and "Annuler".
#include <memory>
#include <new>

#include "ConsoleTrace.h"
#include "LumivoLang.h"
#include "LumivoModule.h"
#include "LumivoResource.h"
#include "LumivoTavex.h"
#include "PlatformText.h"
#include "RenameJournal.h"
#include "RenamePlan.h"
#include "TavexDll.h"

namespace {

// A line of the window that only shows a text.
bool ShownText(TavexDataStorage*, String& sValue, void* lpText) {
  // The pointer given beside this function when the item was made is read here at call time, so
  // that String must outlive the item.
  sValue = *static_cast<const String*>(lpText);
  return true;
}

// Takes the result of a nothrow new directly: a null item gives false before Add is reached, and
// so does an Add that hands back anything but the item.
bool AddTo(TavexDataStorage* lpStorage, TavexData* lpItem) {
  return lpItem && lpStorage->Add(lpItem, 0) == lpItem;
}

// Why an entry is marked, or the empty text.
const char* NoteOf(const RENAMEPLANENTRY& entry) {
  // The first reason found wins: an entry that collides and also has -1 occurrences shows the
  // collision alone. The result is the untranslated text, which the caller passes through
  // GetLangString.
  if (entry.eSkip == RENAMESKIP_COLLISION) return kTextPreviewCollision;
  if (entry.eSkip == RENAMESKIP_NONAME) return kTextPreviewNoName;
  if (entry.nOccurrences < 0) return kTextPreviewUnreadable;
  return nullptr;
}

// Whether the preview lists the entry: a clone lists every copy it makes;
// a rename what changes, and what is skipped.
bool Listed(const RenamePlan& plan, const RENAMEPLANENTRY& entry) {
  // Tested first so that a skipped or unreadable entry is listed whatever its kind, even a link in
  // a clone.
  if (NoteOf(entry)) return true;
  if (plan.bCopy) return entry.eKind != RENAMEKIND_LINK;
  return entry.Renames() || entry.nOccurrences > 0;
}

// The result lines of the tree point into these two texts. ShowRenamePreview declares them before
// the tree, so they are destroyed after it.
struct PREVIEWTEXTS {
  String sTotals;
  String sNoUndo;
};

// Null as soon as a step fails, which ShowRenamePreview turns into a refusal.
std::unique_ptr<TavexDataStorage> PreviewTree(const RenamePlan& plan, bool bUndoable,
                                              PREVIEWTEXTS& texts) {
  std::unique_ptr<TavexDataStorage> lpTree(new (std::nothrow) TavexDataStorage(
      GetLangString(kTextPreviewTitle).c_str(), "RenamePreview", TAVEXSUBTYPESTORAGE));
  CHECK_RETURN(lpTree, nullptr);
  LumivoDataList* lpList = new (std::nothrow) LumivoDataList(
      GetLangString(kTextPreviewChanges).c_str(), "PreviewChanges", "PreviewRow", kListReadOnly);
  CHECK_RETURN(AddTo(lpTree.get(), lpList), nullptr);
  // These codes name the cells of a row and are used again to find them below; aszNames and
  // aValues must keep the same order.
  static const char* const s_aszCodes[] = {"Before", "After", "Count", "Note"};
  const char* const aszNames[] = {kTextPreviewBefore, kTextPreviewAfter, kTextPreviewCount,
                                  kTextPreviewNote};
  for (int i = 0; i < 4; ++i)
    CHECK_RETURN(AddTo(lpList, new (std::nothrow) TavexDataString(
                                   GetLangString(aszNames[i]).c_str(), s_aszCodes[i], String())),
                 nullptr);
  // The headings come from the names of the model's items, so the four must have been added by
  // now.
  lpList->PrepareColumns();
  // In the plan's order, which applying follows: no column sorts it.
  lpList->SetSortColumn(-1);
  for (const RENAMEPLANENTRY& entry : plan.vEntries) {
    if (!Listed(plan, entry)) continue;
    CHECK_RETURN(lpList->AddModel(), nullptr);
    // The new row is the last one: with three rows its index is 2.
    TavexDataStorage* lpRow = lpList->GetStorage(lpList->GetNbItems() - 1);
    CHECK_RETURN(lpRow, nullptr);
    const char* lpszNote = NoteOf(entry);
    // A clone shows the full path of the copy, a rename the new name alone. A refused name is
    // shown too, with its reason in the last cell. A count of 0 or -1 leaves its cell empty.
    const String aValues[] = {
        entry.sRoot + entry.sName,
        plan.bCopy ? String(entry.sRootDest + entry.sNewName) : entry.sNewName,
        entry.nOccurrences > 0 ? String().format("%lld", entry.nOccurrences) : String(),
        lpszNote ? GetLangString(lpszNote) : String()};
    // Paths are UTF-8; the window shows the code page.
    for (int i = 0; i < 4; ++i)
      if (TavexData* lpItem = TavexGet(lpRow, s_aszCodes[i]))
        lpItem->FromString(i < 2 ? String(platform::Utf8ToCodePage(aValues[i])) : aValues[i]);
  }
  texts.sTotals.format(GetLangString(kTextPreviewTotals).c_str(), plan.Names(), plan.Files(),
                       plan.Occurrences(), plan.Skipped());
  CHECK_RETURN(AddTo(lpTree.get(), new (std::nothrow)
                                       TavexDataResult(GetLangString(kTextPreviewTotal).c_str(),
                                                       "PreviewTotals", ShownText, &texts.sTotals)),
               nullptr);
  if (!bUndoable) {
    // The shift turns bytes into megabytes: 104857600 >> 20 gives 100. The text reads the value
    // with %llu, so it has to stay 64 bits wide.
    texts.sNoUndo.format(GetLangString(kTextPreviewNoUndo).c_str(), kRenameJournalCap >> 20);
    CHECK_RETURN(AddTo(lpTree.get(), new (std::nothrow) TavexDataResult(
                                         GetLangString(kTextPreviewUndo).c_str(), "PreviewNoUndo",
                                         ShownText, &texts.sNoUndo)),
                 nullptr);
  }
  return lpTree;
}

// "Annuler" at the left of the OK button, which becomes "Appliquer".
void SetButtons(HWND hDialog) {
  HWND hOK = GetDlgItem(hDialog, IDOK);
  if (!hOK) return;
  SetWindowTextA(hOK, GetLangString(kTextPreviewApply).c_str());
  RECT rect;
  GetWindowRect(hOK, &rect);
  // A RECT is laid out as two POINTs, hence the 2: both corners go from screen to dialog
  // coordinates, which a child window is placed in.
  MapWindowPoints(nullptr, hDialog, reinterpret_cast<POINT*>(&rect), 2);
  const int iWidth = rect.right - rect.left;
  // With the OK button from 400 to 480, the width is 80 and the new button starts at 400 - 80 - 10
  // = 310, leaving a gap of 10. For a child window the menu argument is its identifier, so a click
  // reaches the dialog as IDCANCEL.
  HWND hCancel = CreateWindowExA(
      0, "BUTTON", GetLangString(kTextProgressCancel).c_str(),
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, rect.left - iWidth - iWidth / 8, rect.top,
      iWidth, rect.bottom - rect.top, hDialog,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), LumivoInstance, nullptr);
  // A new control starts with the system font; it takes the OK button's so that the two look
  // alike.
  if (hCancel) SendMessageA(hCancel, WM_SETFONT, SendMessageA(hOK, WM_GETFONT, 0, 0), TRUE);
}

}  // namespace

// Returns once the window is closed. A tree or a dialog that cannot be made also gives false, so
// the caller then changes nothing.
bool ShowRenamePreview(HWND hOwner, const RenamePlan& plan, bool bUndoable) {
  TraceLog("ShowRenamePreview");
  PREVIEWTEXTS texts;
  std::unique_ptr<TavexDataStorage> lpTree = PreviewTree(plan, bUndoable, texts);
  if (!lpTree) return false;
  TAVEXDIALOGINFOS infos;
  ZeroMemory(&infos, sizeof infos);
  infos.hInstance = LumivoInstance;
  infos.hIcon = LoadIconA(LumivoInstance, MAKEINTRESOURCEA(IDI_LUMIVO));
  S_TAVEXDIALOG* lpDialog = TavexStartDialog(&infos, hOwner, lpTree.get());
  if (!lpDialog) return false;
  // The window exists from TavexStartDialog on, and TavexDoModal holds the thread until the user
  // answers, so the buttons are set between the two.
  SetButtons(TavexGetHandle(lpDialog));
  TavexDoModal(lpDialog);
  // The answer comes from stopping the dialog, done while the tree and its texts are still alive.
  const bool bApply = TavexStopDialog(lpDialog);
  ConsoleTrace("APERCU : %s&", bApply ? "appliqu\xE9" : "annul\xE9");
  return bApply;
}
