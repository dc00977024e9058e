// Rename and replace over a tree behind the progress window: cancelled
// midway it stops between entries, every file left whole; the names and
// files it changed are counted in the trace.
#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "DialogTestSupport.h"
#include "RenameAndReplace.h"
#include "RenameTestSupport.h"

namespace {

using renametest::RenameTest;
using renametest::Tree;

// The cancel button of the progress window of this process, clicked once
// armed (the preview answered), the window shows and the walk has gone
// through some entries.
class CancelWhenShown {
 public:
  explicit CancelWhenShown(const std::atomic<bool>& bArmed)
      : m_bArmed(bArmed), m_thread([this] { Run(); }) {}
  ~CancelWhenShown() {
    m_bStop = true;
    m_thread.join();
  }
  bool Clicked() const { return m_bClicked; }

 private:
  static HWND Find() {
    return dialogtest::FindProcessWindow([](const std::string& sTitle) {
      // The entries gone through, after the title.
      return sTitle.rfind("Veuillez patienter... ", 0) == 0 && std::atoi(sTitle.c_str() + 22) >= 40;
    });
  }
  void Run() {
    const DWORD dwStart = GetTickCount();
    while (!m_bStop && !m_bClicked && GetTickCount() - dwStart < 60000) {
      if (HWND hWnd = m_bArmed ? Find() : nullptr) {
        HWND hCancel = FindWindowExA(hWnd, nullptr, "Button", "Annuler");
        if (hCancel) {
          PostMessageA(hCancel, BM_CLICK, 0, 0);
          m_bClicked = true;
        }
      }
      Sleep(2);
    }
  }
  const std::atomic<bool>& m_bArmed;
  std::atomic<bool> m_bStop{false}, m_bClicked{false};
  std::thread m_thread;
};

// A large tree renamed, cancelled midway: some entries renamed, others
// not, each text file either wholly replaced or untouched, nothing else
// beside them; the trace counts the names and the files changed.
TEST_F(RenameTest, ACancelledWalkLeavesWholeFiles) {
  const std::string sText(20000, 'x');
  const std::string sBefore = "Photo " + sText + " Photo\r\n";
  const std::string sAfter = "Image " + sText + " Image\r\n";
  Tree tree = {{"Photos/", ""}};
  for (int i = 0; i < 40; ++i) {
    tree["Photos/Photo" + std::to_string(i) + "/"] = "";
    for (int j = 0; j < 50; ++j)
      tree["Photos/Photo" + std::to_string(i) + "/Photo" + std::to_string(j) + ".txt"] = sBefore;
  }
  Make(tree);
  lumivotest::ErrorBoxes boxes;
  renametest::JournalHere journal;
  {
    std::atomic<bool> bApplied{false};
    CancelWhenShown cancel(bApplied);
    dialogtest::Watchdog watchdog(60000);
    watchdog.OnWindow(nullptr, renametest::kPreviewTitle, [&bApplied](HWND hPreview) {
      bApplied = true;
      PostMessageA(hPreview, WM_COMMAND, IDOK, 0);
    });
    ReplaceInSelectedPaths(nullptr, {PathOf("Photos")}, "Photo", "Image", REPLACEMODE_KEEPCASE,
                           false);
    EXPECT_TRUE(cancel.Clicked());
    EXPECT_EQ(watchdog.Pending(), 0u);
  }
  EXPECT_TRUE(boxes.texts().empty());
  std::size_t nRenamedFiles = 0, nChanged = 0, nNames = 0, nLeft = 0;
  for (const auto& entry : Read()) {
    const std::string sName =
        entry.first.substr(entry.first.find_last_of('/', entry.first.size() - 2) + 1);
    const bool bFolder = entry.first.back() == '/';
    if (sName.rfind("Image", 0) == 0) ++nNames;
    if (bFolder) continue;
    ASSERT_TRUE(entry.second == sBefore || entry.second == sAfter) << entry.first;
    if (entry.second == sAfter) ++nChanged;
    if (sName.rfind("Image", 0) == 0)
      ++nRenamedFiles;
    else
      ++nLeft;
  }
  // Stopped midway: some left as they were; a file renamed has its text
  // replaced too, the next one is not touched.
  EXPECT_GT(nRenamedFiles, 0u);
  EXPECT_GT(nLeft, 0u);
  EXPECT_EQ(nChanged, nRenamedFiles);
  EXPECT_EQ(Read().size(), tree.size());
  // The console has it in its own code page: up to the accent.
  const std::string sLine =
      std::to_string(nNames) + " noms et " + std::to_string(nChanged) + " fichiers modifi";
  EXPECT_NE(boxes.console().all().find(sLine), std::string::npos) << sLine;
}

// The walk behind the preview cancelled: no preview, nothing changed
// (every name, byte and date), no journal.
TEST_F(RenameTest, ACancelledPreviewWalkChangesNothing) {
  Tree tree = {{"Photos/", ""}};
  for (int i = 0; i < 40; ++i) {
    tree["Photos/Photo" + std::to_string(i) + "/"] = "";
    for (int j = 0; j < 50; ++j)
      tree["Photos/Photo" + std::to_string(i) + "/Photo" + std::to_string(j) + ".txt"] = "Photo";
  }
  Make(tree);
  const States before = StatesOf();
  lumivotest::ErrorBoxes boxes;
  renametest::JournalHere journal;
  {
    const std::atomic<bool> bArmed{true};
    CancelWhenShown cancel(bArmed);
    // A preview showing would keep the watchdog waiting: it fails the test.
    dialogtest::Watchdog watchdog(30000);
    ReplaceInSelectedPaths(nullptr, {PathOf("Photos")}, "Photo", "Image", REPLACEMODE_KEEPCASE,
                           false);
    EXPECT_TRUE(cancel.Clicked());
    EXPECT_FALSE(watchdog.TimedOut());
  }
  EXPECT_EQ(Read(), tree);
  EXPECT_EQ(StatesOf(), before);
  RENAMEJOURNALINFO info;
  EXPECT_FALSE(ReadRenameJournal(journal.Folder(), info));
  EXPECT_TRUE(boxes.texts().empty());
}

}  // namespace
#endif  // _WIN32
