// Where every window of a generated dialog goes, from the rows' sub types.
#include "TavexDialogLayout.h"

#include "ConsoleTrace.h"
#include "Geometry.h"

namespace {

// The figures at 96 DPI; every one is scaled to the layout's DPI.
enum {
  kTreeWidth = 200,
  kControlWidth = 160,
  kControlHeight = 20,
  kLabelWidth = 160,
  kLabelHeight = 20,
  kListHeight = 150,
  kToolWidth = 70,
  kToolHeight = 20,
  kToolIndent = 10,
  kMargin = 5,
  kTopMargin = 5,
  kBrowseWidth = 20,
  kOKWidth = 70,
  kOKHeight = 20,
  kLabelDrop = 2,      // labels sit this much lower than their controls
  kRightMargin = 7,    // right of the control column
  kMultilineRows = 6,  // a multi-line text is this many rows high
  kWindowPosX = 7,     // GetWindowPos: x, and y = kRowPitch * rows + kWindowPosY
  kWindowPosY = 9,
  kRowPitch = 25,
  kTreeInset = 1,
};

// 0x10 in the layout type: the dialog has no OK button.
const int kLayoutNoOK = 0x10;

}  // namespace

int TavexDialogLayout::Scaled(int iValue) const { return (iValue * m_iDpi + 48) / 96; }

TavexDialogLayout::TavexDialogLayout()
    : m_iTreeWidth(0),
      m_iControlWidth(0),
      m_iControlHeight(0),
      m_iLabelWidth(0),
      m_iLabelHeight(0),
      m_iListWidth(0),
      m_iListHeight(0),
      m_iToolWidth(0),
      m_iToolHeight(0),
      m_iToolIndent(0),
      m_iMargin(0),
      m_iTopMargin(0),
      m_iControlX(0),
      m_iLabelX(0),
      m_iBrowseWidth(0),
      m_iOKWidth(0),
      m_iOKHeight(0),
      m_sizeNatural(Size(0, 0)),
      m_sizeWanted(Size(0, 0)),
      m_iNbControls(0),
      m_iLayoutType(0),
      m_iDpi(96),
      m_iTreeWidthAt96(0) {
  m_WantedStyle.dwStyle = 0;
  m_WantedStyle.bMenu = 0;
  for (int i = 0; i < m_iMaxControls; ++i) m_aControlTypes[i] = static_cast<TavexSubTypeId>(0);
  SetWantedWindowSize(Size(0, 0));
}

TavexDialogLayout::TavexDialogLayout(const TavexDialogLayout& other) = default;
TavexDialogLayout& TavexDialogLayout::operator=(const TavexDialogLayout& other) = default;
TavexDialogLayout::~TavexDialogLayout() = default;

bool TavexDialogLayout::SetLayoutType(int iLayoutType) {
  m_iLayoutType = iLayoutType;
  return true;
}

bool TavexDialogLayout::SetWantedWindowStyle(WANTEDWINDOWSTYLE& wantedStyle) {
  m_WantedStyle = wantedStyle;
  return true;
}

bool TavexDialogLayout::SetDpi(int iDpi) {
  if (iDpi <= 0) iDpi = 96;
  m_iDpi = iDpi;
  m_iTreeWidth = Scaled(m_iTreeWidthAt96);
  // The wanted size is in the old scale: start again from the natural size.
  return SetWantedWindowSize(Size(0, 0));
}

void TavexDialogLayout::SetTreeBand(bool bTree) {
  m_iTreeWidthAt96 = bTree ? kTreeWidth : kMargin;
  m_iTreeWidth = Scaled(m_iTreeWidthAt96);
}

void TavexDialogLayout::UpdateColumns() {
  m_iLabelX = m_iTreeWidth + m_iMargin;
  m_iControlX = m_iLabelX + m_iLabelWidth + m_iMargin;
  m_iListWidth =
      m_iControlX + m_iControlWidth - m_iLabelX - m_iToolIndent - m_iToolWidth - m_iMargin;
}

bool TavexDialogLayout::SetWantedWindowSize(tagSIZE size) {
  m_sizeWanted = Size(0, 0);
  m_iToolIndent = Scaled(kToolIndent);
  m_iMargin = Scaled(kMargin);
  m_iTopMargin = Scaled(kTopMargin);
  m_iControlWidth = Scaled(kControlWidth);
  m_iControlHeight = Scaled(kControlHeight);
  m_iLabelWidth = Scaled(kLabelWidth);
  m_iLabelHeight = Scaled(kLabelHeight);
  m_iToolWidth = Scaled(kToolWidth);
  m_iToolHeight = Scaled(kToolHeight);
  m_iOKWidth = Scaled(kOKWidth);
  m_iOKHeight = Scaled(kOKHeight);
  m_iBrowseWidth = Scaled(kBrowseWidth);
  m_iListHeight = Scaled(kListHeight);
  UpdateColumns();
  m_sizeNatural = GetWindowSize(false);
  if (size.cx == 0 || size.cy == 0) return true;

  m_sizeWanted = size;
  int iLists = 0;
  for (int i = 0; i < m_iNbControls; ++i)
    if (m_aControlTypes[i] == TAVEXSUBTYPELIST) ++iLists;
  m_iControlWidth = size.cx - m_iControlX - m_iMargin;
  UpdateColumns();
  if (iLists > 0) m_iListHeight = Scaled(kListHeight) + (size.cy - m_sizeNatural.cy) / iLists;
  return true;
}

tagSIZE TavexDialogLayout::GetWantedWindowSize() { return m_sizeWanted; }

bool TavexDialogLayout::SetNbControls(int iNbControls) {
  if (!(iNbControls <= m_iMaxControls)) {
    CONSOLETRACE_FAILED("!(iNbControls<=m_iMaxControls)");
    return false;
  }
  m_iNbControls = iNbControls < 0 ? 0 : iNbControls;
  return true;
}

bool TavexDialogLayout::SetControlType(int iControlIndex, TavexTypeId /*typeId*/,
                                       TavexSubTypeId subTypeId) {
  if (!(iControlIndex < m_iNbControls) || iControlIndex < 0) {
    CONSOLETRACE_FAILED("!(iControlIndex<m_iNbControls)");
    return false;
  }
  m_aControlTypes[iControlIndex] = subTypeId;
  return true;
}

bool TavexDialogLayout::AddControl(TavexTypeId /*typeId*/, TavexSubTypeId subTypeId) {
  if (!(m_iNbControls < m_iMaxControls)) {
    CONSOLETRACE_FAILED("!(m_iNbControls<m_iMaxControls)");
    return false;
  }
  m_aControlTypes[m_iNbControls++] = subTypeId;
  return true;
}

TavexSubTypeId TavexDialogLayout::RowType(int iControlIndex) const {
  if (iControlIndex < 0 || iControlIndex >= m_iNbControls) return static_cast<TavexSubTypeId>(0);
  return m_aControlTypes[iControlIndex];
}

bool TavexDialogLayout::IsControlVisible(int /*iControlIndex*/) { return true; }

int TavexDialogLayout::RowsTop(int iControlIndex) {
  int y = m_iTopMargin;
  if (iControlIndex >= m_iNbControls) return y;
  for (int j = 0; j < iControlIndex; ++j) {
    if (!IsControlVisible(j)) continue;
    const int label = GetLabelSize(j).cy;
    const int control = GetControlSize(j).cy;
    y += (label > control ? label : control) + m_iMargin;
  }
  return y;
}

int TavexDialogLayout::LastRowBottom() {
  // An empty layout answers as if one standard row were there.
  const int last = m_iNbControls > 0 ? m_iNbControls - 1 : 0;
  return GetControlPos(last).y + GetControlSize(last).cy;
}

tagPOINT TavexDialogLayout::GetControlPos(int iControlIndex) {
  const int y = RowsTop(iControlIndex);
  switch (RowType(iControlIndex)) {
    case TAVEXSUBTYPEBOOL:
      return Point(m_iLabelX, y);
    case TAVEXSUBTYPELIST:
      return Point(m_iControlX + m_iControlWidth - m_iListWidth, y);
    default:
      return Point(m_iControlX, y);
  }
}

tagSIZE TavexDialogLayout::GetControlSize(int iControlIndex) {
  switch (RowType(iControlIndex)) {
    case TAVEXSUBTYPEBOOL:
      return Size(m_iControlWidth + m_iLabelWidth, m_iControlHeight);
    case TAVEXSUBTYPEFILENAME:
    case TAVEXSUBTYPEFOLDER:
      return Size(m_iControlWidth - m_iBrowseWidth, m_iControlHeight);
    case TAVEXSUBTYPEMULTILINETEXT:
      return Size(m_iControlWidth, kMultilineRows * m_iControlHeight);
    case TAVEXSUBTYPELIST:
      return Size(m_iListWidth, m_iListHeight);
    default:
      return Size(m_iControlWidth, m_iControlHeight);
  }
}

tagPOINT TavexDialogLayout::GetControlToolPos(int iControlIndex, int iToolIndex) {
  switch (RowType(iControlIndex)) {
    case TAVEXSUBTYPEFILENAME:
    case TAVEXSUBTYPEFOLDER: {
      const tagPOINT pos = GetControlPos(iControlIndex);
      return Point(pos.x + GetControlSize(iControlIndex).cx, pos.y);
    }
    case TAVEXSUBTYPELIST: {
      const tagPOINT label = GetLabelPos(iControlIndex);
      return Point(label.x + m_iToolIndent,
                   label.y + GetLabelSize(iControlIndex).cy + iToolIndex * m_iToolHeight);
    }
    default:
      return Point(0, 0);
  }
}

tagSIZE TavexDialogLayout::GetControlToolSize(int iControlIndex, int /*iToolIndex*/) {
  switch (RowType(iControlIndex)) {
    case TAVEXSUBTYPEFILENAME:
    case TAVEXSUBTYPEFOLDER:
      return Size(m_iBrowseWidth, m_iToolHeight);
    default:
      return Size(m_iToolWidth, m_iToolHeight);
  }
}

tagPOINT TavexDialogLayout::GetLabelPos(int iControlIndex) {
  return Point(m_iLabelX, RowsTop(iControlIndex) + Scaled(kLabelDrop));
}

tagSIZE TavexDialogLayout::GetLabelSize(int iControlIndex) {
  switch (RowType(iControlIndex)) {
    case TAVEXSUBTYPEBOOL:
      return Size(0, m_iLabelHeight);
    case TAVEXSUBTYPELIST:
      return Size(m_iControlWidth - m_iListWidth + m_iLabelWidth, m_iLabelHeight);
    default:
      return Size(m_iLabelWidth, m_iLabelHeight);
  }
}

tagPOINT TavexDialogLayout::GetOKPos() {
  if (m_iLayoutType & kLayoutNoOK) return Point(0, 0);
  return Point(m_iControlX + m_iControlWidth - GetOKSize().cx, LastRowBottom() + m_iMargin);
}

tagSIZE TavexDialogLayout::GetOKSize() {
  if (m_iLayoutType & kLayoutNoOK) return Size(0, 0);
  return Size(m_iOKWidth, m_iOKHeight);
}

tagPOINT TavexDialogLayout::GetTreePos() { return Point(0, 0); }

tagSIZE TavexDialogLayout::GetTreeSize() { return Size(0, 0); }

tagPOINT TavexDialogLayout::GetWindowPos() {
  return Point(Scaled(kWindowPosX), Scaled(kRowPitch * m_iNbControls + kWindowPosY));
}

tagSIZE TavexDialogLayout::GetWindowSize(bool bAdjust) {
  tagRECT rect;
  if (m_sizeWanted.cx != 0 && m_sizeWanted.cy != 0) {
    rect = Rect(0, 0, m_sizeWanted.cx, m_sizeWanted.cy);
  } else {
    int bottom = LastRowBottom();
    if (!(m_iLayoutType & kLayoutNoOK)) bottom += m_iOKHeight + m_iMargin;
    bottom += m_iMargin;
    rect = Rect(0, 0, m_iControlX + m_iControlWidth + Scaled(kRightMargin), bottom);
  }
  if (bAdjust)
    platform::AdjustWindowRect(rect, m_WantedStyle.dwStyle, m_WantedStyle.bMenu != 0, m_iDpi);
  return Size(rect.right - rect.left, rect.bottom - rect.top);
}

// --- Shared with the left-tree variant --------------------------------------

int TavexDialogLayout::TreeInset() const { return Scaled(kTreeInset); }

int TavexDialogLayout::TreeBandWidth() const { return Scaled(kTreeWidth); }
