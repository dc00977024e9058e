// The dialog layout: every position and size from the rows' sub types, as
// one table of cases run at 96 DPI and, scaled, at 192 DPI; the limits and
// the copies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Geometry.h"
#include "TavexDialogLayout.h"
#include "TestSupport.h"

using testsupport::ConsoleCapture;

namespace {

// Each value picks one getter in Answer and, by its position, one name in kWhatNames, so a new
// value needs an entry in both, at the same place in the array.
enum What {
  kControl,      // GetControlPos(i)
  kControlSize,  // GetControlSize(i)
  kLabel,        // GetLabelPos(i)
  kLabelSize,    // GetLabelSize(i)
  kTool,         // GetControlToolPos(i, j)
  kToolSize,     // GetControlToolSize(i, j)
  kOK,           // GetOKPos()
  kOKSize,       // GetOKSize()
  kTree,         // GetTreePos()
  kTreeSize,     // GetTreeSize()
  kClient,       // GetWindowSize(false)
  kWindowPos,    // GetWindowPos()
  kWanted,       // GetWantedWindowSize()
  kVisible,      // IsControlVisible(i): a = 1 or 0
};

const char* const kWhatNames[] = {"control",   "control size", "label",   "label size", "tool",
                                  "tool size", "OK",           "OK size", "tree",       "tree size",
                                  "client",    "window pos",   "wanted",  "visible"};

// What one getter must return at 96 DPI; RunCases multiplies the figures for a higher DPI. Where
// the getter takes no row or tool, i and j stay 0 and serve only the failure message.
struct Expect {
  What what;
  int i;
  int j;
  int a;  // x or width
  int b;  // y or height
};

Expect At(What what, int i, int a, int b) { return Expect{what, i, 0, a, b}; }
Expect Tool(int i, int j, int a, int b) { return Expect{kTool, i, j, a, b}; }
Expect Whole(What what, int a, int b) { return Expect{what, 0, 0, a, b}; }

struct Case {
  const char* name;
  bool leftTree;
  std::vector<int> rows;  // sub types
  // 0x10 leaves out the OK button: its position and size read as zero and the client area loses
  // the 25 pixels of its row, 80 becoming 55 for two standard rows.
  int layoutType;
  tagSIZE wanted;  // at 96 DPI; (0, 0) for none
  // Needs leftTree, because Build casts the layout to TavexDialogLayoutLeftTree for the call. It
  // comes after the wanted size is set, which is how the case shows that the 600 x 400 is dropped.
  bool noTree;     // SetNoTree on the left-tree layout after the rows
  // False where a division rounds. Two lists sharing 7 more pixels get 3 each and are 153 high; at
  // 192 DPI they share 14, get 7 each and are 307 high, not 306.
  bool scales;     // every figure doubles at 192 DPI
  // Height beyond the natural one goes to the list rows: in 500 x 300 the list grows from 150 by
  // 300 - 185 to 265, while the single standard row in 400 x 200 stays 20 high.
  std::vector<Expect> expects;
};

// Build tests only cx, so with this value SetWantedWindowSize isn't called at all.
const tagSIZE kNone = {0, 0};

// clang-format off
const std::vector<Case>& Cases() {
  // A standard row is a label 160 wide at x 5, a gap of 5 and a control at 170, 160 wide, so it
  // ends at 330. Rows step by their height plus 5: two end at 55, where the OK button starts, and
  // its 20 plus 5 makes the client area 80 high. The natural width of 337 leaves 7 right of the
  // controls, but a wanted width leaves 5: in 500 the list at 90 is 405 wide, not 403. The tree
  // shifts the rows by 200.
  static const std::vector<Case> cases = {
    {"two standard rows", false, {11, 11}, 0, kNone, false, true, {
        At(kLabel, 0, 5, 7), At(kLabel, 1, 5, 32), At(kLabelSize, 0, 160, 20),
        At(kControl, 0, 170, 5), At(kControl, 1, 170, 30),
        At(kControlSize, 0, 160, 20), At(kControlSize, 1, 160, 20),
        Whole(kOK, 260, 55), Whole(kOKSize, 70, 20), Whole(kClient, 337, 80),
        Whole(kTree, 0, 0), Whole(kTreeSize, 0, 0), Whole(kWindowPos, 7, 59),
        Tool(0, 0, 0, 0), Tool(0, 3, 0, 0), Expect{kToolSize, 0, 1, 70, 20},
        At(kVisible, 0, 1, 0), Whole(kWanted, 0, 0)}},
    {"two rows beside the tree", true, {11, 11}, 0, kNone, false, true, {
        At(kLabel, 0, 205, 7), At(kLabel, 1, 205, 32), At(kControl, 0, 370, 5),
        At(kControl, 1, 370, 30), Whole(kOK, 460, 55), Whole(kClient, 537, 80),
        Whole(kTree, 1, 1), Whole(kTreeSize, 200, 78)}},
    {"check box", false, {2}, 0, kNone, false, true, {
        At(kControl, 0, 5, 5), At(kControlSize, 0, 320, 20), At(kLabelSize, 0, 0, 20),
        At(kLabel, 0, 5, 7)}},
    {"multi-line text", false, {16, 11}, 0, kNone, false, true, {
        At(kControlSize, 0, 160, 120), At(kControl, 1, 170, 130), At(kLabel, 1, 5, 132),
        Whole(kClient, 337, 180)}},
    {"file name", false, {13}, 0, kNone, false, true, {
        At(kControl, 0, 170, 5), At(kControlSize, 0, 140, 20),
        Tool(0, 0, 310, 5), Expect{kToolSize, 0, 0, 20, 20}}},
    {"folder", false, {11, 14}, 0, kNone, false, true, {
        At(kControl, 1, 170, 30), At(kControlSize, 1, 140, 20),
        Tool(1, 0, 310, 30), Expect{kToolSize, 1, 0, 20, 20}}},
    {"list alone", false, {19}, 0, kNone, false, true, {
        At(kControl, 0, 90, 5), At(kControlSize, 0, 240, 150), At(kLabelSize, 0, 80, 20),
        At(kLabel, 0, 5, 7), Tool(0, 0, 15, 27), Tool(0, 1, 15, 47), Tool(0, 2, 15, 67),
        Expect{kToolSize, 0, 2, 70, 20}, Whole(kClient, 337, 185), Whole(kOK, 260, 160)}},
    {"list in a wanted 500 x 300", false, {19}, 0, {500, 300}, false, true, {
        At(kControl, 0, 90, 5), At(kControlSize, 0, 405, 265), Whole(kWanted, 500, 300),
        Whole(kClient, 500, 300), Whole(kOK, 425, 275)}},
    {"a standard row in a wanted size", false, {11}, 0, {400, 200}, false, true, {
        At(kControl, 0, 170, 5), At(kControlSize, 0, 225, 20), Whole(kClient, 400, 200)}},
    {"two lists share 7 more pixels", false, {19, 19}, 0, {337, 347}, false, false, {
        At(kControlSize, 0, 242, 153), At(kControlSize, 1, 242, 153), At(kControl, 1, 90, 163)}},
    {"two lists share 7 fewer pixels", false, {19, 19}, 0, {337, 333}, false, false, {
        At(kControlSize, 0, 242, 147), At(kControlSize, 1, 242, 147)}},
    {"no OK button", false, {11, 11}, 0x10, kNone, false, true, {
        Whole(kOK, 0, 0), Whole(kOKSize, 0, 0), Whole(kClient, 337, 55)}},
    {"a storage row beside the tree takes no space", true, {11, 18, 11}, 0, kNone, false, true, {
        At(kVisible, 0, 1, 0), At(kVisible, 1, 0, 0), At(kVisible, 2, 1, 0),
        At(kControl, 2, 370, 30), At(kLabel, 2, 205, 32), Whole(kClient, 537, 80)}},
    {"a storage row without the tree is a row", false, {11, 18, 11}, 0, kNone, false, true, {
        At(kVisible, 1, 1, 0), At(kControl, 2, 170, 55)}},
    {"no tree after all", true, {11, 11}, 0, {600, 400}, true, true, {
        At(kLabel, 0, 10, 7), At(kControl, 0, 175, 5), Whole(kClient, 342, 80),
        Whole(kWanted, 0, 0)}},
    {"empty: as one hidden standard row", false, {}, 0, kNone, false, true, {
        Whole(kOK, 260, 30), Whole(kOKSize, 70, 20), Whole(kClient, 337, 55),
        Whole(kWindowPos, 7, 9), At(kControl, 0, 170, 5), At(kControlSize, 0, 160, 20)}},
    {"empty beside the tree", true, {}, 0, kNone, false, true, {
        Whole(kOK, 460, 30), Whole(kClient, 537, 55), Whole(kTreeSize, 200, 53)}},
    {"empty without OK", false, {}, 0x10, kNone, false, true, {
        Whole(kOK, 0, 0), Whole(kClient, 337, 30)}},
  };
  return cases;
}
// clang-format on

std::unique_ptr<TavexDialogLayout> Build(const Case& c, int dpi) {
  std::unique_ptr<TavexDialogLayout> layout(c.leftTree ? new TavexDialogLayoutLeftTree
                                                       : new TavexDialogLayout);
  layout->SetDpi(dpi);
  layout->SetLayoutType(c.layoutType);
  layout->SetNbControls(0);
  for (int type : c.rows) layout->AddControl(TAVEXTYPEINT, static_cast<TavexSubTypeId>(type));
  // Meant for whole multiples of 96: 192 gives 2, while 144 would give 1 and leave the
  // expectations unscaled.
  const int factor = dpi / 96;
  if (c.wanted.cx) layout->SetWantedWindowSize(Size(c.wanted.cx * factor, c.wanted.cy * factor));
  if (c.noTree) static_cast<TavexDialogLayoutLeftTree*>(layout.get())->SetNoTree();
  return layout;
}

// Reads one getter into the a and b of an Expect: x and y of a point, or width and height of a
// size. The flag point tells which of the two locals was filled, so each case that reads a size
// has to clear it.
void Answer(TavexDialogLayout& layout, const Expect& e, int& a, int& b) {
  tagPOINT p = {0, 0};
  tagSIZE s = {0, 0};
  bool point = true;
  switch (e.what) {
    case kControl:
      p = layout.GetControlPos(e.i);
      break;
    case kControlSize:
      s = layout.GetControlSize(e.i);
      point = false;
      break;
    case kLabel:
      p = layout.GetLabelPos(e.i);
      break;
    case kLabelSize:
      s = layout.GetLabelSize(e.i);
      point = false;
      break;
    case kTool:
      p = layout.GetControlToolPos(e.i, e.j);
      break;
    case kToolSize:
      s = layout.GetControlToolSize(e.i, e.j);
      point = false;
      break;
    case kOK:
      p = layout.GetOKPos();
      break;
    case kOKSize:
      s = layout.GetOKSize();
      point = false;
      break;
    case kTree:
      p = layout.GetTreePos();
      break;
    case kTreeSize:
      s = layout.GetTreeSize();
      point = false;
      break;
    case kClient:
      s = layout.GetWindowSize(false);
      point = false;
      break;
    case kWindowPos:
      p = layout.GetWindowPos();
      break;
    case kWanted:
      s = layout.GetWantedWindowSize();
      point = false;
      break;
    case kVisible:
      p = Point(layout.IsControlVisible(e.i) ? 1 : 0, 0);
      break;
  }
  a = point ? p.x : s.cx;
  b = point ? p.y : s.cy;
}

// Builds a fresh layout for each case, so no row or wanted size carries over, and compares every
// expectation with the 96 DPI figure times the factor. EXPECT_EQ goes on after a mismatch, so one
// run lists all the wrong figures.
void RunCases(int dpi) {
  for (const Case& c : Cases()) {
    if (dpi != 96 && !c.scales) continue;
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi) + " DPI");
    std::unique_ptr<TavexDialogLayout> layout = Build(c, dpi);
    const int factor = dpi / 96;
    for (const Expect& e : c.expects) {
      int a = 0, b = 0;
      Answer(*layout, e, a, b);
      const int scale = e.what == kVisible ? 1 : factor;
      EXPECT_EQ(a, e.a * scale) << kWhatNames[e.what] << " " << e.i << "/" << e.j;
      EXPECT_EQ(b, e.b * scale) << kWhatNames[e.what] << " " << e.i << "/" << e.j;
    }
  }
}

TEST(TavexDialogLayout, FiguresAt96Dpi) {
  ConsoleCapture capture;
  RunCases(96);
  EXPECT_TRUE(capture.failures().empty());
}

TEST(TavexDialogLayout, EveryFigureDoublesAt192Dpi) {
  ConsoleCapture capture;
  RunCases(192);
  EXPECT_TRUE(capture.failures().empty());
}

TEST(TavexDialogLayout, AdjustedWindowSizeAddsTheFrame) {
  // The frame figures of the system's default metrics at 96 DPI.
  struct Frame {
    DWORD style;
    BOOL menu;
    int cx, cy;
  };
  // Two standard rows make a client area of 337 x 80. The first style adds 6 and 25, giving 343 x
  // 105, the second 8 and 27, giving 345 x 107, and a menu adds 19 to the height of either.
  const Frame frames[] = {{0x00C80000, 0, 343, 105},
                          {0x00C80000, 1, 343, 124},
                          {0x00CF0000, 0, 345, 107},
                          {0x00CF0000, 1, 345, 126}};
  for (const Frame& f : frames) {
    TavexDialogLayout layout;
    layout.AddControl(TAVEXTYPESTRING, TAVEXSUBTYPESTRING);
    layout.AddControl(TAVEXTYPESTRING, TAVEXSUBTYPESTRING);
    WANTEDWINDOWSTYLE style = {f.style, f.menu};
    layout.SetWantedWindowStyle(style);
    const tagSIZE size = layout.GetWindowSize(true);
    EXPECT_EQ(size.cx, f.cx) << std::hex << f.style << " menu " << f.menu;
    EXPECT_EQ(size.cy, f.cy) << std::hex << f.style << " menu " << f.menu;
  }
}

TEST(TavexDialogLayout, ResizingNeverDrifts) {
  TavexDialogLayout layout;
  layout.AddControl(TAVEXTYPESTORAGE, TAVEXSUBTYPELIST);
  layout.AddControl(TAVEXTYPEINT, TAVEXSUBTYPEINT);
  const tagSIZE natural = layout.GetWindowSize(false);
  // Seventeen sizes from 300 x 161, below the natural 337 x 210, up to 892 x 457. Were each size
  // worked out from the one before, rounding and shrinking could add up and the natural size might
  // not come back.
  for (int w = 300; w < 900; w += 37) layout.SetWantedWindowSize(Size(w, w / 2 + 11));
  layout.SetWantedWindowSize(Size(0, 0));
  EXPECT_EQ(layout.GetWindowSize(false).cx, natural.cx);
  EXPECT_EQ(layout.GetWindowSize(false).cy, natural.cy);
  EXPECT_EQ(layout.GetControlSize(0).cx, 240);
  EXPECT_EQ(layout.GetControlSize(0).cy, 150);
  // A size with one zero dimension is no wanted size.
  layout.SetWantedWindowSize(Size(800, 0));
  EXPECT_EQ(layout.GetWantedWindowSize().cx, 0);
  EXPECT_EQ(layout.GetWindowSize(false).cx, natural.cx);
}

TEST(TavexDialogLayout, SixtyFourRowsAtMost) {
  ConsoleCapture capture;
  TavexDialogLayout layout;
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(layout.AddControl(TAVEXTYPEINT, TAVEXSUBTYPEINT));
  const tagSIZE full = layout.GetWindowSize(false);
  // 5 above the rows, 64 rows of 25 and 25 for the OK button make 1630; the last two terms cancel
  // out.
  EXPECT_EQ(full.cy, 5 + 64 * 25 + 25 + 5 - 5);
  EXPECT_FALSE(layout.AddControl(TAVEXTYPESTORAGE, TAVEXSUBTYPELIST));
  EXPECT_EQ(layout.GetNbControls(), 64);
  // A list row would have added 155, so an equal height shows that the refused row left nothing
  // behind.
  EXPECT_EQ(layout.GetWindowSize(false).cy, full.cy);
  EXPECT_FALSE(layout.SetNbControls(65));
  EXPECT_EQ(layout.GetNbControls(), 64);
  EXPECT_TRUE(layout.SetNbControls(64));
  EXPECT_FALSE(layout.SetControlType(64, TAVEXTYPEINT, TAVEXSUBTYPEBOOL));
  EXPECT_TRUE(layout.SetControlType(63, TAVEXTYPEINT, TAVEXSUBTYPEBOOL));
  EXPECT_EQ(layout.GetControlPos(63).x, 5);
  // One message for each of the three refused calls, in call order. As the comparison is exact, it
  // also shows that the accepted calls at the limit, 64 rows and index 63, logged nothing.
  const std::vector<std::string> expected = {"TavexDialogLayout : !(m_iNbControls<m_iMaxControls)",
                                             "TavexDialogLayout : !(iNbControls<=m_iMaxControls)",
                                             "TavexDialogLayout : !(iControlIndex<m_iNbControls)"};
  EXPECT_EQ(capture.failures(), expected);
}

TEST(TavexDialogLayout, SetNbControlsKeepsTheTypesOfTheFirstRows) {
  TavexDialogLayout layout;
  layout.AddControl(TAVEXTYPEINT, TAVEXSUBTYPEBOOL);
  layout.AddControl(TAVEXTYPESTORAGE, TAVEXSUBTYPELIST);
  layout.SetNbControls(1);
  EXPECT_EQ(layout.GetControlPos(0).x, 5);      // still a check box
  EXPECT_EQ(layout.GetControlSize(1).cx, 160);  // beyond the rows: standard
  layout.SetNbControls(0);
  layout.AddControl(TAVEXTYPEINT, TAVEXSUBTYPEINT);
  // Row 0 was a check box before the count went to 0; 170 shows that AddControl wrote the new type
  // over the old one, which would have given 5.
  EXPECT_EQ(layout.GetControlPos(0).x, 170);
}

TEST(TavexDialogLayoutLeftTree, VisibilityBeyondTheRowsIsLogged) {
  ConsoleCapture capture;
  TavexDialogLayoutLeftTree layout;
  layout.AddControl(TAVEXTYPEINT, TAVEXSUBTYPEINT);
  EXPECT_TRUE(layout.IsControlVisible(0));
  EXPECT_FALSE(layout.IsControlVisible(1));
  const std::vector<std::string> expected = {
      "TavexDialogLayoutLeftTree : !(iControlIndex<m_iNbControls)"};
  EXPECT_EQ(capture.failures(), expected);
}

TEST(TavexDialogLayout, CopiesCarryEveryField) {
  // The values differ from those of a plain layout, so that a field left out of a copy shows:
  // double DPI, no OK button, a list, a hidden storage row, a check box, a menu and a wanted size.
  TavexDialogLayoutLeftTree source;
  source.SetDpi(192);
  source.SetLayoutType(0x10);
  source.AddControl(TAVEXTYPESTORAGE, TAVEXSUBTYPELIST);
  source.AddControl(TAVEXTYPESTORAGE, TAVEXSUBTYPESTORAGE);
  source.AddControl(TAVEXTYPEINT, TAVEXSUBTYPEBOOL);
  WANTEDWINDOWSTYLE style = {0x00CF0000, 1};
  source.SetWantedWindowStyle(style);
  source.SetWantedWindowSize(Size(1200, 900));

  auto same = [&](TavexDialogLayoutLeftTree& copy) {
    EXPECT_EQ(copy.GetDpi(), 192);
    EXPECT_EQ(copy.GetNbControls(), 3);
    EXPECT_FALSE(copy.IsControlVisible(1));
    EXPECT_EQ(copy.GetWantedWindowSize().cx, 1200);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(copy.GetControlPos(i).x, source.GetControlPos(i).x);
      EXPECT_EQ(copy.GetControlPos(i).y, source.GetControlPos(i).y);
      EXPECT_EQ(copy.GetControlSize(i).cx, source.GetControlSize(i).cx);
      EXPECT_EQ(copy.GetControlSize(i).cy, source.GetControlSize(i).cy);
    }
    EXPECT_EQ(copy.GetOKSize().cx, 0);
    EXPECT_EQ(copy.GetWindowSize(true).cx, source.GetWindowSize(true).cx);
    EXPECT_EQ(copy.GetWindowSize(true).cy, source.GetWindowSize(true).cy);
    EXPECT_EQ(copy.GetTreeSize().cy, source.GetTreeSize().cy);
  };
  TavexDialogLayoutLeftTree copied(source);
  same(copied);
  TavexDialogLayoutLeftTree assigned;
  // Has a row of its own first: the assignment must replace it, giving 3 rows and not 4.
  assigned.AddControl(TAVEXTYPEINT, TAVEXSUBTYPEINT);
  assigned = source;
  same(assigned);
  // A copy's tree band follows its own DPI afterwards.
  copied.SetDpi(96);
  // 5 plus the tree band of 200 at 96 DPI. A band left at its 192 DPI width of 400 would put the
  // label at 405.
  EXPECT_EQ(copied.GetLabelPos(0).x, 205);
}

}  // namespace
