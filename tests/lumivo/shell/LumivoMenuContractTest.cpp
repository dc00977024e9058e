// What the handler answers the file manager whatever the selection: help
// texts and verbs by command offset, requests it does not answer, and the
// commands it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LumivoErrorBoxes.h"
#include "LumivoMenu.h"
#include "LumivoSettingsFixture.h"
#include "RenameJournal.h"
#include "ShellHostCore.h"
#include "TestSupport.h"

namespace {

// One object, released at the end of the test.
struct MenuObject {
  // The AddRef here is the one reference the destructor's Release gives back. A copy of this
  // struct would release the same object twice, so it is only declared in place.
  MenuObject() : lpMenu(new CLumivoMenu()) { lpMenu->AddRef(); }
  ~MenuObject() { lpMenu->Release(); }
  CLumivoMenu* lpMenu;
};

// Offsets 0 to 2 belong to the title and the helpers, so table row n answers at offset 3 + n: 3 +
// 4 is row 4, MENU_REDUCEHERE. The last row sits at 16, which makes 17 the first offset past the
// table.
TEST(LumivoMenuContract, HelpTextsAndVerbsByOffsetInBothForms) {
  MenuObject object;
  struct Case {
    UINT_PTR uOffset;
    UINT uType;
    HRESULT hr;
    const char* lpszText;  // null: the buffer is left as it was
  };
  // The accented literals are split after \xE9 because a hex escape takes every hex digit that
  // follows: the d of "duit" and the e of "es" would otherwise become part of the character's
  // number.
  const Case cases[] = {
      {3, GCS_HELPTEXTA, S_OK, "Copie le chemin de ce fichier dans le presse papier"},
      {3 + 4, GCS_HELPTEXTW, S_OK,
       "R\xE9"
       "duit la taille des images s\xE9lectionn\xE9"
       "es"},
      {3 + 12, GCS_HELPTEXTA, S_OK, "Aller \xE0 la page principale"},
      {3 + 4, GCS_VERBA, S_OK, "MENU_REDUCEHERE"},
      {3 + 10, GCS_VERBW, S_OK, "MENU_PARAM"},
      // The separators have neither help nor verb.
      {3 + 3, GCS_HELPTEXTA, E_INVALIDARG, nullptr},
      {3 + 9, GCS_VERBW, E_INVALIDARG, nullptr},
      // The title's and the helpers' ids, and past the table.
      {0, GCS_HELPTEXTA, E_INVALIDARG, nullptr},
      {2, GCS_HELPTEXTW, E_INVALIDARG, nullptr},
      {17, GCS_HELPTEXTA, E_INVALIDARG, nullptr},
      {0xFFFF, GCS_VERBA, E_INVALIDARG, nullptr},
      {3, GCS_VALIDATEA, S_OK, nullptr},
      {3 + 3, GCS_VALIDATEW, S_FALSE, nullptr},
      // Unknown request types are not answered.
      {3, 0x20, E_NOTIMPL, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.uOffset) + " type " + std::to_string(c.uType));
    // One wide buffer serves both forms, the narrow requests seeing it through a cast. Its 128
    // characters are also enough bytes for a narrow answer of that length.
    wchar_t szBuffer[128];
    for (wchar_t& ch : szBuffer) ch = L'#';
    EXPECT_EQ(object.lpMenu->GetCommandString(c.uOffset, c.uType, nullptr,
                                              reinterpret_cast<LPSTR>(szBuffer), 128),
              c.hr);
    const bool bWide = (c.uType & GCS_UNICODE) != 0;
    // This covers the refused requests and the validation ones too: those answer through the
    // result alone, S_OK for a row with a command and S_FALSE for a separator, and write nothing.
    if (!c.lpszText) {
      EXPECT_EQ(szBuffer[0], L'#');
      continue;
    }
    if (bWide) {
      wchar_t szExpected[128];
      // The table's texts are in the ANSI code page, so the expected wide text is converted the
      // same way; the length of -1 takes the terminator along.
      MultiByteToWideChar(CP_ACP, 0, c.lpszText, -1, szExpected, 128);
      EXPECT_EQ(std::wstring(szBuffer), std::wstring(szExpected));
    } else {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(szBuffer)), c.lpszText);
    }
  }
}

// The size given counts characters, terminator included, in both forms. The filler just behind the
// stated size shows that nothing is written past it, even though the real arrays are longer.
TEST(LumivoMenuContract, TextsCutToTheBufferAndAlwaysEnded) {
  MenuObject object;
  char szNarrow[8];
  std::memset(szNarrow, '#', sizeof szNarrow);
  // A size of 5 leaves room for four characters and the null, so "Copie le chemin..." becomes
  // "Copi" and index 5 stays untouched.
  ASSERT_EQ(object.lpMenu->GetCommandString(3, GCS_HELPTEXTA, nullptr, szNarrow, 5), S_OK);
  EXPECT_STREQ(szNarrow, "Copi");
  EXPECT_EQ(szNarrow[5], '#');
  wchar_t szWide[8];
  for (wchar_t& ch : szWide) ch = L'#';
  // A size of 4 means four wide characters, not four bytes: three letters and the null. Taken as
  // bytes, it would leave room for one letter only.
  ASSERT_EQ(object.lpMenu->GetCommandString(3 + 4, GCS_HELPTEXTW, nullptr,
                                            reinterpret_cast<LPSTR>(szWide), 4),
            S_OK);
  EXPECT_EQ(std::wstring(szWide), L"R\u00E9d");
  EXPECT_EQ(szWide[4], L'#');
  // No buffer: nothing to write to.
  EXPECT_EQ(object.lpMenu->GetCommandString(3, GCS_HELPTEXTA, nullptr, nullptr, 0), E_INVALIDARG);
}

TEST(LumivoMenuContract, CommandsOutsideTheTableAreRefused) {
  MenuObject object;
  EXPECT_EQ(object.lpMenu->InvokeCommand(nullptr), E_INVALIDARG);
  CMINVOKECOMMANDINFO info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  // The text verb is refused although GetCommandString hands out that very name: commands run by
  // offset only. 0 and 2 lie before the first row, 17 just behind the last, and 0x7FFF far beyond.
  const char* const aVerbs[] = {"MENU_COPYPATH", MAKEINTRESOURCEA(0), MAKEINTRESOURCEA(2),
                                MAKEINTRESOURCEA(17), MAKEINTRESOURCEA(0x7FFF)};
  for (const char* lpszVerb : aVerbs) {
    info.lpVerb = lpszVerb;
    EXPECT_EQ(object.lpMenu->InvokeCommand(&info), E_INVALIDARG);
  }
  // A separator's row has no command.
  info.lpVerb = MAKEINTRESOURCEA(3 + 3);
  EXPECT_EQ(object.lpMenu->InvokeCommand(&info), E_INVALIDARG);
}

// The clipboard's text ("" for none).
std::string ClipboardText() {
  std::string sText;
  if (!OpenClipboard(nullptr)) return sText;
  // The handle stays the clipboard's, so it is not freed here, and the text is copied out before
  // the clipboard is closed.
  if (HANDLE hData = GetClipboardData(CF_TEXT)) {
    if (const char* lpszText = static_cast<const char*>(GlobalLock(hData))) {
      sText = lpszText;
      GlobalUnlock(hData);
    }
  }
  CloseClipboard();
  return sText;
}

// The block is ours until SetClipboardData succeeds; from then on the system owns it. Hence it is
// freed on both failing paths and never after success, where freeing it would destroy the
// clipboard's data.
bool SetClipboardText(const std::string& sText) {
  HGLOBAL hData = GlobalAlloc(GMEM_MOVEABLE, sText.size() + 1);
  if (!hData) return false;
  std::memcpy(GlobalLock(hData), sText.c_str(), sText.size() + 1);
  GlobalUnlock(hData);
  if (!OpenClipboard(nullptr)) {
    GlobalFree(hData);
    return false;
  }
  EmptyClipboard();
  const bool bSet = SetClipboardData(CF_TEXT, hData) != nullptr;
  if (!bSet) GlobalFree(hData);
  CloseClipboard();
  return bSet;
}

// A verb given as text is refused wherever the text lies: above 4 GB its
// pointer may have nothing in bits 16 to 31, and its low bits name the row
// of "copy path", which would empty the clipboard (no selection here).
TEST(LumivoMenuContract, TextVerbsAboveFourGigabytesAreRefused) {
  MenuObject object;
  // A known text is planted first, so a "copy path" that ran by mistake would show as a changed
  // clipboard even if the result looked right.
  ASSERT_TRUE(SetClipboardText("before"));
  struct Case {
    ULONG_PTR uPage;  // a 64 KB block the verb's text is put in
    ULONG_PTR uOffset;
  };
  // At 0x100000003 the low 32 bits are just 3, so a test on those alone would take the pointer for
  // offset 3. The last case has 1 in bits 16 to 31 and serves as the contrast.
  const Case cases[] = {
      {0x100000000ull, 3}, {0x200000000ull, 3}, {0x7F0000000000ull, 3}, {0x300010000ull, 3}};
  int iTried = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.uPage + c.uOffset));
    char* lpBlock = static_cast<char*>(VirtualAlloc(reinterpret_cast<void*>(c.uPage), 0x10000,
                                                    MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    // A fixed address may already be taken in this process; such a case is skipped, and the count
    // at the end makes sure that at least two were really tried.
    if (!lpBlock) continue;
    ++iTried;
    std::strcpy(lpBlock + c.uOffset, "MENU_COPYPATH");
    CMINVOKECOMMANDINFO info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.lpVerb = lpBlock + c.uOffset;
    EXPECT_EQ(object.lpMenu->InvokeCommand(&info), E_INVALIDARG);
    EXPECT_EQ(ClipboardText(), "before");
    VirtualFree(lpBlock, 0, MEM_RELEASE);
  }
  EXPECT_GE(iTried, 2) << "no block above 4 GB could be had";
}

TEST(LumivoMenuContract, NoSelectionOrTooFewIdsAddNothing) {
  MenuObject object;
  HMENU hMenu = CreatePopupMenu();
  // The result's code is the number of ids used, so a plain 0 is success with nothing added, not
  // an error.
  EXPECT_EQ(object.lpMenu->QueryContextMenu(hMenu, 0, 1, 0x7FFF, CMF_NORMAL), 0);
  EXPECT_EQ(GetMenuItemCount(hMenu), 0);
  DestroyMenu(hMenu);
}

// The selection as the object keeps it, and the id ranges and flags under
// which it adds nothing.
class MenuSelection : public lumivotest::PluginSettings {
 protected:
  // The data object is released as soon as the call returns, so the tests that follow rely on what
  // the menu object kept for itself. E_FAIL marks a data object that could not be made, distinct
  // from the E_INVALIDARG the tests expect of a refusal.
  HRESULT Initialize(CLumivoMenu* lpMenu, const std::vector<std::string>& vPaths) {
    IDataObject* lpData = nullptr;
    if (FAILED(shellhost::CreateHDropDataObject(vPaths, &lpData))) return E_FAIL;
    const HRESULT hr = lpMenu->Initialize(nullptr, lpData, nullptr);
    lpData->Release();
    return hr;
  }
};

TEST_F(MenuSelection, PathsKeptWholeInOrderAndAgainOnASecondInitialize) {
  ASSERT_TRUE(Init());
  MenuObject object;
  EXPECT_EQ(object.lpMenu->Initialize(nullptr, nullptr, nullptr), E_INVALIDARG);
  // Longer than the classic path buffer; files need not exist.
  const std::string sLong = m_dir.path() + "\\" + std::string(280, 'a') + ".txt";
  // The names are deliberately out of alphabetical order, so sorting them would be noticed, and
  // the 280-letter name alone exceeds MAX_PATH (260).
  const std::vector<std::string> vPaths = {m_dir.file("b.txt"), sLong, m_dir.file("a.txt")};
  ASSERT_EQ(Initialize(object.lpMenu, vPaths), S_OK);
  ASSERT_EQ(object.lpMenu->Paths().size(), 3u);
  for (std::size_t i = 0; i < vPaths.size(); ++i)
    EXPECT_EQ(std::string(object.lpMenu->Paths()[i]), vPaths[i]);
  // An empty file list is accepted, unlike a missing one, and replaces the three earlier paths
  // instead of adding to them.
  ASSERT_EQ(Initialize(object.lpMenu, {}), S_OK);
  EXPECT_TRUE(object.lpMenu->Paths().empty());
  EXPECT_EQ(object.lpMenu->TopItemId(), static_cast<UINT>(-1));
}

// A data object without a file list: the clipboard's, holding only text.
TEST_F(MenuSelection, DataWithoutAFileListIsRefusedAndLeavesNoSelection) {
  ASSERT_TRUE(Init());
  ASSERT_TRUE(testsupport::WriteBytes(m_dir.file("a.txt"), "a"));
  MenuObject object;
  // A valid selection comes first, so the empty list checked below proves that the refused call
  // dropped it.
  ASSERT_EQ(Initialize(object.lpMenu, {m_dir.file("a.txt")}), S_OK);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL hText = GlobalAlloc(GMEM_MOVEABLE, 5);
  ASSERT_NE(hText, nullptr);
  std::memcpy(GlobalLock(hText), "text", 5);
  GlobalUnlock(hText);
  EXPECT_NE(SetClipboardData(CF_TEXT, hText), nullptr);
  CloseClipboard();
  // OLE must be initialized on this thread before OleGetClipboard, and the data object released
  // before OleUninitialize.
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  IDataObject* lpData = nullptr;
  ASSERT_EQ(OleGetClipboard(&lpData), S_OK);
  EXPECT_EQ(object.lpMenu->Initialize(nullptr, lpData, nullptr), E_INVALIDARG);
  lpData->Release();
  OleUninitialize();
  EXPECT_TRUE(object.lpMenu->Paths().empty());
  HMENU hMenu = CreatePopupMenu();
  EXPECT_EQ(object.lpMenu->QueryContextMenu(hMenu, 0, 1, 0x7FFF, CMF_NORMAL), 0);
  EXPECT_EQ(GetMenuItemCount(hMenu), 0);
  DestroyMenu(hMenu);
}

TEST_F(MenuSelection, NothingAddedWithoutEveryIdOrForTheDefaultOnly) {
  ASSERT_TRUE(Init());
  ASSERT_TRUE(testsupport::WriteBytes(m_dir.file("a.txt"), "a"));
  MenuObject object;
  ASSERT_EQ(Initialize(object.lpMenu, {m_dir.file("a.txt")}), S_OK);
  struct Case {
    UINT uFirst, uLast, uFlags;
    int iAdded;
  };
  // 1 to 17 is exactly the 17 ids needed, and 1 to 16 is one short. The reversed range 50 to 10
  // matters because the ids are unsigned: 10 - 50 + 1 wraps to a huge count that would look
  // sufficient.
  const Case cases[] = {
      {1, 17, CMF_NORMAL, 17}, {1, 16, CMF_NORMAL, 0},          {100, 100, CMF_NORMAL, 0},
      {50, 10, CMF_NORMAL, 0}, {1, 0x7FFF, CMF_DEFAULTONLY, 0}, {1, 0x7FFF, CMF_EXPLORE, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.uFirst) + ".." + std::to_string(c.uLast));
    HMENU hMenu = CreatePopupMenu();
    EXPECT_EQ(HRESULT_CODE(object.lpMenu->QueryContextMenu(hMenu, 0, c.uFirst, c.uLast, c.uFlags)),
              c.iAdded);
    // All 17 ids go into a sub-menu, so the host's own menu grows by a single item.
    EXPECT_EQ(GetMenuItemCount(hMenu), c.iAdded ? 1 : 0);
    DestroyMenu(hMenu);
  }
}

// The undo row, last, shows only while a journal of the last rename and
// replace exists; its help text gives that change's date and count, and
// its command takes the change back.
TEST_F(MenuSelection, TheUndoRowShowsWhileAJournalExists) {
  ASSERT_TRUE(Init());
  ASSERT_TRUE(testsupport::WriteBytes(m_dir.file("Photo.txt"), "Photo"));
  testsupport::TempDir journalDir;
  const String sJournal = journalDir.path() + "\\undo";
  SetRenameJournalFolder(sJournal);
  const UINT uUndoOffset = 3 + kLumivoMenuEntryCount - 1;
  // Each call uses a new object, so the journal's state is met afresh. The result holds the
  // sub-menu's texts without the title at position 0, then the undo row's help text as the last
  // element.
  auto rows = [this](HMENU hMenu) {
    MenuObject object;
    EXPECT_EQ(Initialize(object.lpMenu, {m_dir.file("Photo.txt")}), S_OK);
    // The full id count is reported whether or not the undo row shows, so the offsets of the other
    // rows do not depend on the journal.
    EXPECT_EQ(HRESULT_CODE(object.lpMenu->QueryContextMenu(hMenu, 0, 100, 200, CMF_NORMAL)),
              kLumivoMenuIdCount);
    std::vector<std::string> vRows;
    HMENU hSubMenu = GetSubMenu(hMenu, 0);
    for (int iPos = 1; hSubMenu && iPos < GetMenuItemCount(hSubMenu); ++iPos) {
      char szText[256] = "";
      GetMenuStringA(hSubMenu, static_cast<UINT>(iPos), szText, sizeof szText, MF_BYPOSITION);
      vRows.push_back(szText);
    }
    char szHelp[256] = "";
    object.lpMenu->GetCommandString(3 + kLumivoMenuEntryCount - 1, GCS_HELPTEXTA, nullptr, szHelp,
                                    sizeof szHelp);
    vRows.push_back(szHelp);
    return vRows;
  };
  HMENU hMenu = CreatePopupMenu();
  std::vector<std::string> vRows = rows(hMenu);
  DestroyMenu(hMenu);
  ASSERT_GE(vRows.size(), 2u);
  // The help text is last, so size - 2 is the last visible row: the web site, with no undo row
  // behind it. The help stays empty at this point.
  EXPECT_EQ(vRows[vRows.size() - 2], "Site Internet Vantoro");
  EXPECT_EQ(vRows.back(), "");

  {
    RenameJournal journal(sJournal);
    ASSERT_TRUE(journal.Begin(false));
    // Each pair is the old name, then the new one. Photo.txt exists and can go back to Image.txt;
    // the second pair names files that were never made, so it counts among the two changes but
    // cannot be undone.
    journal.Renamed(m_dir.file("Image.txt"), m_dir.file("Photo.txt"));
    journal.Renamed(m_dir.file("a"), m_dir.file("b"));
    ASSERT_TRUE(journal.Commit());
  }
  RENAMEJOURNALINFO info;
  ASSERT_TRUE(ReadRenameJournal(sJournal, info));
  hMenu = CreatePopupMenu();
  vRows = rows(hMenu);
  DestroyMenu(hMenu);
  ASSERT_GE(vRows.size(), 3u);
  EXPECT_EQ(vRows[vRows.size() - 3], "Site Internet Vantoro");
  EXPECT_EQ(vRows[vRows.size() - 2], "Annuler le dernier renommage");
  EXPECT_EQ(vRows.back(), "Annule le renommage du " + info.sDate + " (2 changements)");

  // Run: the name back, the journal gone.
  MenuObject object;
  ASSERT_EQ(Initialize(object.lpMenu, {m_dir.file("Photo.txt")}), S_OK);
  CMINVOKECOMMANDINFO invoke;
  std::memset(&invoke, 0, sizeof invoke);
  invoke.cbSize = sizeof invoke;
  // The verb is the offset from the first id, not the id itself, and the command runs on an object
  // whose QueryContextMenu was never called.
  invoke.lpVerb = MAKEINTRESOURCEA(uUndoOffset);
  lumivotest::ErrorBoxes boxes;
  EXPECT_EQ(object.lpMenu->InvokeCommand(&invoke), S_OK);
  EXPECT_TRUE(testsupport::FileExists(m_dir.file("Image.txt")));
  EXPECT_FALSE(testsupport::FileExists(m_dir.file("Photo.txt")));
  EXPECT_FALSE(ReadRenameJournal(sJournal, info));
  // The second rename had nothing left to take back.
  EXPECT_EQ(boxes.texts().size(), 1u);
  SetRenameJournalFolder(String());
}

TEST(LumivoMenuContract, CommandPromptFolderOfAFileOrAFolder) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteBytes(dir.file("Plage.jpg"), "x"));
  // A file gives its folder with the trailing backslash kept, while a folder comes back exactly as
  // given, without one.
  EXPECT_EQ(std::string(CommandPromptFolder(dir.file("Plage.jpg"))), dir.path() + "\\");
  EXPECT_EQ(std::string(CommandPromptFolder(dir.path())), dir.path());
}

}  // namespace
