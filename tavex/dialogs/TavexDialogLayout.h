// Where every window of a generated dialog goes: one column of rows (a
// label on the left, the item's control on the right), an OK button under
// the last row and, in the left-tree variant, a band for the navigation
// tree. Computed from the rows' sub types alone; creates no window.
//
// All figures are client coordinates in pixels at 96 DPI. SetDpi scales
// every answer by dpi/96 (the dialog calls it with its window's DPI); the
// wanted size given to SetWantedWindowSize and answered by
// GetWantedWindowSize is in the same scaled pixels as the answers.
//
// An empty layout (no rows) answers as if it held one standard row that is
// not shown: the OK button sits where that row's control would end, and the
// window is as large as with that row (see the getters' comments).
#pragma once

#include "Platform.h"
#include "TavexData.h"
#include "TavexExport.h"

// The two values that turn a client rectangle into a window rectangle.
struct WANTEDWINDOWSTYLE {
  DWORD dwStyle;
  BOOL bMenu;
};

class TAVEX_API TavexDialogLayout {
 public:
  TavexDialogLayout();
  TavexDialogLayout(const TavexDialogLayout& other);
  TavexDialogLayout& operator=(const TavexDialogLayout& other);
  virtual ~TavexDialogLayout();

  bool SetLayoutType(int iLayoutType);
  bool SetWantedWindowStyle(WANTEDWINDOWSTYLE& wantedStyle);
  bool SetWantedWindowSize(tagSIZE size);
  tagSIZE GetWantedWindowSize();
  bool SetNbControls(int iNbControls);
  int GetNbControls() const { return m_iNbControls; }
  bool SetControlType(int iControlIndex, TavexTypeId typeId, TavexSubTypeId subTypeId);
  bool AddControl(TavexTypeId typeId, TavexSubTypeId subTypeId);
  // Scale for a window of this DPI (96 = the figures as they stand).
  bool SetDpi(int iDpi);
  int GetDpi() const { return m_iDpi; }

  virtual bool IsControlVisible(int iControlIndex);
  virtual tagPOINT GetControlPos(int iControlIndex);
  virtual tagSIZE GetControlSize(int iControlIndex);
  virtual tagPOINT GetControlToolPos(int iControlIndex, int iToolIndex);
  virtual tagSIZE GetControlToolSize(int iControlIndex, int iToolIndex);
  virtual tagPOINT GetLabelPos(int iControlIndex);
  virtual tagSIZE GetLabelSize(int iControlIndex);
  virtual tagPOINT GetOKPos();
  virtual tagSIZE GetOKSize();
  virtual tagPOINT GetTreePos();
  virtual tagSIZE GetTreeSize();
  virtual tagPOINT GetWindowPos();
  virtual tagSIZE GetWindowSize(bool bAdjust);

  enum { m_iMaxControls = 64 };

 protected:
  int m_iTreeWidth;
  int m_iControlWidth;
  int m_iControlHeight;
  int m_iLabelWidth;
  int m_iLabelHeight;
  int m_iListWidth;
  int m_iListHeight;
  int m_iToolWidth;
  int m_iToolHeight;
  int m_iToolIndent;
  int m_iMargin;
  int m_iTopMargin;
  int m_iControlX;
  int m_iLabelX;
  int m_iBrowseWidth;
  int m_iOKWidth;
  int m_iOKHeight;
  tagSIZE m_sizeNatural;
  tagSIZE m_sizeWanted;
  int m_iNbControls;
  WANTEDWINDOWSTYLE m_WantedStyle;
  int m_iLayoutType;
  TavexSubTypeId m_aControlTypes[m_iMaxControls];
  int m_iDpi;
  int m_iTreeWidthAt96;  // m_iTreeWidth before scaling

  // A figure at 96 DPI in this layout's pixels.
  int Scaled(int iValue) const;
  // The band left of the labels: the tree's width with a tree, one margin
  // without it. SetWantedWindowSize keeps it.
  void SetTreeBand(bool bTree);
  // The label and control columns and the list width from the constants.
  void UpdateColumns();
  // The sub type of row i; 0 (a standard row) beyond the rows.
  TavexSubTypeId RowType(int iControlIndex) const;
  // Top of row i: the top margin and the visible rows above it.
  int RowsTop(int iControlIndex);
  // Bottom of the last row's control (of a standard row when empty).
  int LastRowBottom();
  // The navigation tree's inset from the client edge, and its width.
  int TreeInset() const;
  int TreeBandWidth() const;
};

// The variant with a navigation tree in a band on the left; storage rows
// are shown in the tree, not on the page.
class TAVEX_API TavexDialogLayoutLeftTree : public TavexDialogLayout {
 public:
  TavexDialogLayoutLeftTree();

  bool IsControlVisible(int iControlIndex) override;
  tagPOINT GetTreePos() override;
  tagSIZE GetTreeSize() override;
  virtual bool SetNoTree();
};
