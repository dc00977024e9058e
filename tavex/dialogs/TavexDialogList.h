// The list editor: a list item shown as a report list view, one line per
// row and one column per list column, with the add, modify and delete
// buttons (tools 0, 1 and 2) beside it. Adding and modifying open a nested
// dialog on the model or on the row; with the list's flag 0x2 a click on a
// column header sorts by it. With its flag kListReadOnly the list is only
// shown: no buttons, a double click opens nothing.
//
// Each line's parameter is the number of the row it shows, whatever its
// position in the view.
#pragma once

#include "Platform.h"
#include "TavexDataList.h"
#include "TavexDialog.h"

class TavexControlList : public TavexControl {
 public:
  TavexControlList(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext);

  bool CreateControl() override;
  bool CreateLabel() override;
  bool DataToControl() override;
  bool OnCommand() override;
  bool OnNotify() override;
  bool UpdateEnable() override;
  bool ControlToData() override;
  // Refills every line from the list item, keeping the selected position.
  virtual bool FillRows();

 protected:
  int GetSelection();
  // Column 0 of a new line is inserted; every other cell, and column 0
  // when replacing, is set. Column 0 carries the row number.
  void WriteCell(int iPos, int iCol, int iRow, const String& sText, bool bReplace);
  void WriteLine(int iPos, int iRow, bool bReplace);
  void Sort(bool bToggle, int iColumn);
  void UpdateHeaderArrows();
  void UpdateButtons();
  void Select(int iPos);
  bool Add(int iSelection);
  bool Modify(int iSelection);
  bool Delete(int iSelection);
  int RowOfLine(int iPos);

  static int CALLBACK CompareLines(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

  TavexDataList* m_lpList;  // the item as a list, null when it is not one
};
