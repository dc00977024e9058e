// The list item: a storage holding a variable number of rows of one shape.
// The shape is a model storage (the items added to the list go there); each
// row is a deep copy of the model, numbered by its index (its code) and
// carrying a row identifier that stays with it while other rows come and
// go. The model's visible items are the list's columns. The list also keeps
// the sort column and direction of the list editor.
#pragma once

#include <vector>

#include "TavexData.h"
#include "TavexDataStorage.h"
#include "TavexExport.h"
#include "UtilkitString.h"

// One column: the model item's name (the heading), code (the key of the
// column in every row) and flags.
struct LISTCOLUMN {
  String sName;
  String sCode;
  unsigned int fFlags;
};

// The list flag of a list only shown: its editor has no buttons and opens
// no row.
const unsigned int kListReadOnly = 0x10;

// One row: its storage, owned by the list.
struct LISTITEM {
  TavexDataStorage* lpTavexDataStorage;
};

class TAVEX_API TavexDataList : public TavexDataStorage {
 public:
  // The most rows a text form may ask for; a larger count is refused like
  // an unreadable one.
  enum { TAVEXLIST_MAXROWS = 100000 };

  // An empty list with the flags; its model is a plain storage named
  // lpszModelName with the list's code. Next row identifier 0, ascending
  // sort on column 0.
  TavexDataList(const char* lpszName, const char* lpszCode, const char* lpszModelName,
                unsigned int fFlags);
  // Deletes the rows, then the model with its items.
  ~TavexDataList() override;

  // Adds the item to the model (a row's item); its result.
  TavexData* Add(TavexData* lpTavexData, unsigned long fFlags) override;
  // Appends one column per direct child of the model, skipping those with
  // the flag 0x08. Does not clear the columns already there.
  void PrepareColumns();

  int GetNbColumns() const { return static_cast<int>(m_vColumns.size()); }
  // Name, code of a column; a fixed text naming the fault for a bad index.
  String GetColumn(int iCol);
  String GetColumnCode(int iCol);
  // Copies the column; false (logged) for a bad index.
  bool GetColumn(int iCol, LISTCOLUMN& column);
  // The first column whose code equals sCode exactly (letter case counts);
  // the number of columns when none does.
  int GetColumnIndex(const String& sCode);

  int GetNbItems() const { return static_cast<int>(m_vList.size()); }
  // The identifier the next new row receives.
  unsigned int GetNextRowId() const { return m_uNextRowId; }
  void SetNextRowId(unsigned int uNextRowId) { m_uNextRowId = uNextRowId; }
  // Once the rows hold the identifiers a file gave them: the next row
  // identifier becomes uNextRowId (the file's), raised above every row's
  // identifier so that a new row never takes one of theirs (the largest
  // identifier, which nothing is above, excepted).
  void SettleNextRowId(unsigned int uNextRowId);
  TavexDataStorage* GetModel() { return m_lpModel; }
  // The row's storage; null (logged) for a bad index.
  TavexDataStorage* GetStorage(int iRow);
  // The row's identifier; all bits set (-1) for a bad index.
  unsigned long GetItemUid(int iRow);
  // The first row with the identifier; -1 when none.
  int GetItemIndex(unsigned long uUid);
  // The ToString (GetItem) or ToUserString (GetUserItem) of the row's item
  // for the column or the code, after numbering the row; the empty text
  // (logged) for a bad row or a code the row does not hold.
  String GetItem(int iRow, int iCol);
  String GetItem(int iRow, const String& sCode);
  String GetUserItem(int iRow, int iCol);

  // Appends a copy of the model as a new row with the next row identifier,
  // its items governed by their own row's values as the model's are by
  // the model's; false only when memory runs out.
  bool AddModel();
  // Deletes the row and numbers the rows after it again; the other rows keep
  // their identifiers. False (logged) for a bad index.
  bool DeleteItem(int iRow);
  // Sets the row's code to its index (writing nothing when it already is);
  // false (logged) for a bad index.
  bool SetCodeNumber(int iRow);
  // True when iRow is a row's index; false (logged) otherwise.
  bool SetItem(int iRow);
  // Puts the model's defaults back and its code back to the list's; true.
  bool ResetModel();
  // Orders the rows iRow1 and iRow2 by the column: -1 when the first row's
  // value is smaller, 1 when greater, 0 when equal or when a row or the
  // column is bad.
  int CompareItems(int iCol, int iRow1, int iRow2);

  // 1 (ascending) or -1 (descending).
  int GetSortDirection() const;
  // Stores the sign of iDirection, 1 for 0.
  void SetSortDirection(int iDirection);
  void SwapSortDirection();
  int GetSortColumn() const { return m_iSortColumn; }
  void SetSortColumn(int iColumn) { m_iSortColumn = iColumn; }

  // "rows next-identifier direction column", e.g. "2 5 -1 1".
  String ToString() override;
  // Reads that form: the next identifier is stored as read, direction and
  // column (1 and 0 when missing) go through their setters; then the rows
  // are brought to the count read (all deleted first when there are more).
  // A text without a leading count, or with a count above
  // TAVEXLIST_MAXROWS (logged), leaves the rows and the identifier as they
  // are. True, except for a count above TAVEXLIST_MAXROWS.
  bool FromString(const String& sText) override;
  // Deletes every row; columns, model, identifier and sort settings stay.
  void Reset() override;
  // A copy with the same rows (identifiers kept), model, counter, sort
  // settings and flags, its columns built again from the copied model; its
  // model and rows governed as the source's, by conditions tied to their
  // own items (TavexDataStorage::Clone). Null (logged) when memory runs
  // out.
  TavexData* Clone() override;

  // Iterate: the list, then each row (renumbered, walked with its own
  // Iterate; an identifier 0 becomes the row's index after its walk). A
  // row whose code and identifier are already right is not written to, so
  // that walks that only read may run on several threads at once. The
  // number of rows is read again before each row, so the callback may
  // change the rows when it is called for the list. The model is not
  // visited. IterateStructure: the list, then the model's walk; no row.
  // IterateChildren: each row storage.
  bool IterateStructure(fnTavexDataAction fnAction, void* lpContext1, void* lpContext2) override;
  bool Iterate(fnTavexDataAction fnAction, void* lpContext1, void* lpContext2) override;
  bool IterateChildren(fnTavexDataAction fnAction, void* lpContext1, void* lpContext2) override;

 protected:
  TavexDataStorage* m_lpModel;  // owned; its parent is the list
  String m_sListCode;           // the code the list was built with
  String m_sRowName;            // the name of each new row: empty
  std::vector<LISTCOLUMN> m_vColumns;
  std::vector<LISTITEM> m_vList;
  unsigned int m_uNextRowId;
  int m_iSortDirection;
  int m_iSortColumn;
};
