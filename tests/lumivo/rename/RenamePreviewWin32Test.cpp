// The preview window of a rename and replace, on the real windows: it
// lists the plan (names before and after, occurrences, skipped entries
// marked) in a list editor with no buttons, its totals, "Appliquer" and
// "Annuler"; "Annuler" changes nothing, "Appliquer" applies the plan with
// its journal, which the undo then takes back.
#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "RenameAndReplace.h"
#include "RenameJournal.h"
#include "RenamePlan.h"
#include "RenameTestSupport.h"

namespace {

using renametest::RenameTest;
using renametest::Tree;

// What the preview window shows.
struct PREVIEWSHOWN {
  std::vector<std::vector<std::string>> vRows;  // each line's four cells
  std::vector<std::string> vButtons;
  std::vector<std::string> vTexts;  // every other window's text
  bool bShown = false;
};

// Read from the watchdog's thread: the window's thread is in its modal
// loop, each message answered at once.
PREVIEWSHOWN ReadPreview(HWND hPreview) {
  PREVIEWSHOWN shown;
  shown.bShown = true;
  for (HWND hWnd : dialogtest::DescendantWindows(hPreview)) {
    if (!IsWindowVisible(hWnd)) continue;
    const std::string sClass = dialogtest::ClassName(hWnd);
    if (sClass == "Button") {
      shown.vButtons.push_back(dialogtest::Text(hWnd));
    } else if (sClass == WC_LISTVIEWA) {
      const int iCount = static_cast<int>(SendMessageA(hWnd, LVM_GETITEMCOUNT, 0, 0));
      for (int i = 0; i < iCount; ++i) {
        std::vector<std::string> vCells;
        for (int iCol = 0; iCol < 4; ++iCol) {
          char szText[1024] = "";
          LVITEMA item = {};
          item.iSubItem = iCol;
          item.pszText = szText;
          item.cchTextMax = sizeof szText;
          SendMessageA(hWnd, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
          vCells.push_back(szText);
        }
        shown.vRows.push_back(vCells);
      }
    } else {
      shown.vTexts.push_back(dialogtest::Text(hWnd));
    }
  }
  return shown;
}

bool Holds(const std::vector<std::string>& vTexts, const std::string& sPart) {
  for (const std::string& sText : vTexts)
    if (sText.find(sPart) != std::string::npos) return true;
  return false;
}

const std::string kBinary("Photo\0binary", 12);

const Tree kPhotos = {{"Photos/", ""},
                      {"Photos/photo.txt", "Photo photo"},
                      {"Photos/Photo.jpg", kBinary},
                      {"Photos/Image.jpg", kBinary},
                      {"Photos/readme.txt", "nothing here"}};

class RenamePreviewTest : public RenameTest {
 protected:
  // Runs the command on the selection; the preview answered with that
  // button (IDOK or IDCANCEL) once read.
  PREVIEWSHOWN Run(const std::vector<String>& vPaths, int iAnswer) {
    PREVIEWSHOWN shown;
    dialogtest::Watchdog watchdog;
    watchdog.OnWindow(nullptr, renametest::kPreviewTitle, [&shown, iAnswer](HWND hPreview) {
      shown = ReadPreview(hPreview);
      PostMessageA(hPreview, WM_COMMAND, static_cast<WPARAM>(iAnswer), 0);
    });
    ReplaceInSelectedPaths(nullptr, vPaths, "Photo", "Image", REPLACEMODE_KEEPCASE, false);
    EXPECT_EQ(watchdog.Pending(), 0u);
    EXPECT_FALSE(watchdog.TimedOut());
    return shown;
  }
  renametest::JournalHere m_journal;
};

TEST_F(RenamePreviewTest, ThePreviewListsThePlanAndItsCancelChangesNothing) {
  Make(kPhotos);
  const States before = StatesOf();
  lumivotest::ErrorBoxes boxes;
  const PREVIEWSHOWN shown = Run({PathOf("Photos")}, IDCANCEL);
  ASSERT_TRUE(shown.bShown);
  const std::string sPhotos = PathOf("Photos");
  const std::string sImages = PathOf("Images");
  // The folder first, then its entries under the folder's new name; the
  // name taken marked; the text without an occurrence not listed.
  std::vector<std::vector<std::string>> vRows = shown.vRows;
  ASSERT_EQ(vRows.size(), 3u);
  EXPECT_EQ(vRows[0], (std::vector<std::string>{sPhotos, "Images", "", ""}));
  std::sort(vRows.begin() + 1, vRows.end());
  EXPECT_EQ(vRows[1], (std::vector<std::string>{sImages + "\\Photo.jpg", "Image.jpg", "",
                                                "nom d\xE9j\xE0 pris, ignor\xE9"}));
  EXPECT_EQ(vRows[2], (std::vector<std::string>{sImages + "\\photo.txt", "image.txt", "2", ""}));
  // Only shown: no button to add, change or delete a line.
  std::vector<std::string> vButtons = shown.vButtons;
  std::sort(vButtons.begin(), vButtons.end());
  EXPECT_EQ(vButtons, (std::vector<std::string>{"Annuler", "Appliquer"}));
  EXPECT_TRUE(
      Holds(shown.vTexts, "2 noms et 1 fichiers modifi\xE9s (2 occurrences), 1 ignor\xE9s"));
  EXPECT_FALSE(Holds(shown.vTexts, "ne pourra pas"));
  // Every name, byte and date as it was; no journal.
  EXPECT_EQ(Read(), kPhotos);
  EXPECT_EQ(StatesOf(), before);
  RENAMEJOURNALINFO info;
  EXPECT_FALSE(ReadRenameJournal(m_journal.Folder(), info));
  EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(RenamePreviewTest, AppliedThePlanIsJournaledAndTheUndoTakesItBack) {
  Make(kPhotos);
  const States before = StatesOf();
  lumivotest::ErrorBoxes boxes;
  ASSERT_TRUE(Run({PathOf("Photos")}, IDOK).bShown);
  EXPECT_EQ(Read(), (Tree{{"Images/", ""},
                          {"Images/image.txt", "Image image"},
                          {"Images/Photo.jpg", kBinary},
                          {"Images/Image.jpg", kBinary},
                          {"Images/readme.txt", "nothing here"}}));
  RENAMEJOURNALINFO info;
  ASSERT_TRUE(ReadRenameJournal(m_journal.Folder(), info));
  EXPECT_EQ(info.nChanges, 3);
  EXPECT_NE(boxes.console().all().find("2 noms et 1 fichiers modifi"), std::string::npos);

  UndoLastRename(nullptr);
  EXPECT_EQ(Read(), kPhotos);
  EXPECT_EQ(StatesOf(), before);
  EXPECT_FALSE(ReadRenameJournal(m_journal.Folder(), info));
  // The console has it in its own code page: up to the accent.
  EXPECT_NE(boxes.console().all().find("3 changements annul"), std::string::npos);
  EXPECT_TRUE(boxes.texts().empty());
}

// A change whose journal would pass the cap says so in its preview.
TEST_F(RenamePreviewTest, ThePreviewSaysWhenTheChangeCannotBeUndone) {
  Make(kPhotos);
  RenamePlan plan;
  ASSERT_TRUE(
      PlanSelectedPaths({PathOf("Photos")}, "Photo", "Image", REPLACEMODE_KEEPCASE, false, plan));
  for (const bool bUndoable : {false, true}) {
    PREVIEWSHOWN shown;
    dialogtest::Watchdog watchdog;
    watchdog.OnWindow(nullptr, renametest::kPreviewTitle, [&shown](HWND hPreview) {
      shown = ReadPreview(hPreview);
      PostMessageA(hPreview, WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(ShowRenamePreview(nullptr, plan, bUndoable));
    EXPECT_EQ(watchdog.Pending(), 0u);
    EXPECT_EQ(Holds(shown.vTexts,
                    "Ce changement ne pourra pas \xEAtre annul\xE9 : plus de 1024 Mo de fichiers"),
              !bUndoable);
  }
  EXPECT_EQ(Read(), kPhotos);
}

}  // namespace
#endif  // _WIN32
