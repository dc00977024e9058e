#include "TavexDataList.h"

#include <climits>
#include <new>

#include "ConsoleTrace.h"
#include "Tavex.h"

// A row index outside the rows: logged, and the operation gives the failure.
#define CHECK_ROW(iRow, failure)                                       \
  do {                                                                 \
    if (!(0 <= (iRow) && (iRow) < static_cast<int>(m_vList.size()))) { \
      CONSOLETRACE_FAILED("!(0<=iRow && iRow<(int)m_vList.size())");   \
      return failure;                                                  \
    }                                                                  \
  } while (0)

namespace {

String Decimal(int iValue) {
  String sText;
  sText.format("%d", iValue);
  return sText;
}

// Reads the next decimal integer after white space: an optional sign and
// digits, within the range of int. False, with p unchanged, when there is
// none.
bool ReadInt(const char*& p, int& iValue) {
  const char* q = p;
  while (*q == ' ' || (*q >= '\t' && *q <= '\r')) ++q;
  bool bNegative = false;
  if (*q == '+' || *q == '-') bNegative = (*q++ == '-');
  if (*q < '0' || *q > '9') return false;
  long long llValue = 0;
  for (; *q >= '0' && *q <= '9'; ++q) {
    llValue = llValue * 10 + (*q - '0');
    if (llValue > 2147483648LL) return false;
  }
  if (bNegative) llValue = -llValue;
  if (llValue < INT_MIN || llValue > INT_MAX) return false;
  iValue = static_cast<int>(llValue);
  p = q;
  return true;
}

}  // namespace

TavexDataList::TavexDataList(const char* lpszName, const char* lpszCode, const char* lpszModelName,
                             unsigned int fFlags)
    : TavexDataStorage(lpszName, lpszCode, TAVEXSUBTYPELIST),
      m_lpModel(new TavexDataStorage(lpszModelName, lpszCode, TAVEXSUBTYPESTORAGE)),
      m_sListCode(m_sCode),
      m_uNextRowId(0),
      m_iSortDirection(1),
      m_iSortColumn(0) {
  SetParentLink(m_lpModel, this);
  SetFlags(fFlags);
}

TavexDataList::~TavexDataList() {
  Reset();
  delete m_lpModel;
}

TavexData* TavexDataList::Add(TavexData* lpTavexData, unsigned long fFlags) {
  return m_lpModel->Add(lpTavexData, fFlags);
}

void TavexDataList::PrepareColumns() {
  for (const STORAGEITEM& item : m_lpModel->m_vItems) {
    TavexData* lpTavexData = item.lpTavexData;
    if (lpTavexData->IsFlagSet(0x08)) continue;
    m_vColumns.push_back(
        LISTCOLUMN{lpTavexData->GetName(), lpTavexData->GetCode(), lpTavexData->GetFlags()});
  }
}

String TavexDataList::GetColumn(int iCol) {
  if (iCol < 0 || iCol >= GetNbColumns())
    return "TavexDataList::GetColumn() Buggy column name index";
  return m_vColumns[iCol].sName;
}

String TavexDataList::GetColumnCode(int iCol) {
  if (iCol < 0 || iCol >= GetNbColumns())
    return "TavexDataList::GetColumnCode() Buggy column code index";
  return m_vColumns[iCol].sCode;
}

bool TavexDataList::GetColumn(int iCol, LISTCOLUMN& column) {
  if (iCol < 0 || iCol >= GetNbColumns()) {
    CONSOLETRACE_FAILED("!(iCol<(int)m_vColumns.size())");
    return false;
  }
  column = m_vColumns[iCol];
  return true;
}

int TavexDataList::GetColumnIndex(const String& sCode) {
  int iCol = 0;
  for (; iCol < GetNbColumns(); ++iCol)
    if (m_vColumns[iCol].sCode == sCode) break;
  return iCol;
}

TavexDataStorage* TavexDataList::GetStorage(int iRow) {
  CHECK_ROW(iRow, nullptr);
  return m_vList[iRow].lpTavexDataStorage;
}

unsigned long TavexDataList::GetItemUid(int iRow) {
  if (iRow < 0 || iRow >= GetNbItems()) return static_cast<unsigned long>(-1);
  return m_vList[iRow].lpTavexDataStorage->m_uRowId;
}

int TavexDataList::GetItemIndex(unsigned long uUid) {
  // Identifiers are 32-bit wherever unsigned long is wider.
  const unsigned int uRowId = static_cast<unsigned int>(uUid);
  for (int iRow = 0; iRow < GetNbItems(); ++iRow)
    if (m_vList[iRow].lpTavexDataStorage->m_uRowId == uRowId) return iRow;
  return -1;
}

String TavexDataList::GetItem(int iRow, int iCol) { return GetItem(iRow, GetColumnCode(iCol)); }

String TavexDataList::GetItem(int iRow, const String& sCode) {
  CHECK_RETURN(SetCodeNumber(iRow), String());
  return m_vList[iRow].lpTavexDataStorage->GetString(sCode);
}

String TavexDataList::GetUserItem(int iRow, int iCol) {
  CHECK_RETURN(SetCodeNumber(iRow), String());
  return m_vList[iRow].lpTavexDataStorage->GetUserString(GetColumnCode(iCol));
}

bool TavexDataList::AddModel() {
  m_lpModel->m_uRowId = m_uNextRowId++;
  m_lpModel->SetCode(Decimal(GetNbItems()));
  m_lpModel->SetName(m_sRowName);
  TavexDataStorage* lpRow = static_cast<TavexDataStorage*>(m_lpModel->Clone());
  m_lpModel->SetCode(m_sListCode);
  // Only memory can run out here; reporting it keeps callers from waiting
  // for a row that never comes.
  if (!lpRow) return false;
  SetParentLink(lpRow, this);
  m_vList.push_back(LISTITEM{lpRow});
  return true;
}

bool TavexDataList::DeleteItem(int iRow) {
  CHECK_ROW(iRow, false);
  delete m_vList[iRow].lpTavexDataStorage;
  m_vList.erase(m_vList.begin() + iRow);
  for (int i = iRow; i < GetNbItems(); ++i) SetCodeNumber(i);
  return true;
}

bool TavexDataList::SetCodeNumber(int iRow) {
  CHECK_ROW(iRow, false);
  // Lookups number the rows they pass, from several threads at once: a
  // code that is already right is left alone, so that reading a tree never
  // writes to it.
  TavexDataStorage* lpRow = m_vList[iRow].lpTavexDataStorage;
  const String sNumber = Decimal(iRow);
  if (lpRow->GetCode() != sNumber) lpRow->SetCode(sNumber);
  return true;
}

void TavexDataList::SettleNextRowId(unsigned int uNextRowId) {
  for (const LISTITEM& item : m_vList) {
    const unsigned int uRowId = item.lpTavexDataStorage->m_uRowId;
    if (uRowId != 0xFFFFFFFFu && uRowId >= uNextRowId) uNextRowId = uRowId + 1;
  }
  m_uNextRowId = uNextRowId;
}

bool TavexDataList::SetItem(int iRow) {
  CHECK_ROW(iRow, false);
  return true;
}

bool TavexDataList::ResetModel() {
  TavexReset(m_lpModel);
  m_lpModel->SetCode(m_sListCode);
  return true;
}

int TavexDataList::CompareItems(int iCol, int iRow1, int iRow2) {
  const String sCode = GetColumnCode(iCol);
  TavexData* lpFirst = nullptr;
  TavexData* lpSecond = nullptr;
  if (0 <= iRow1 && iRow1 < GetNbItems())
    lpFirst = TavexGetStructure(m_vList[iRow1].lpTavexDataStorage, sCode);
  if (0 <= iRow2 && iRow2 < GetNbItems())
    lpSecond = TavexGetStructure(m_vList[iRow2].lpTavexDataStorage, sCode);
  if (!lpFirst || !lpSecond) return 0;
  return lpSecond->Compare(lpFirst);
}

int TavexDataList::GetSortDirection() const { return m_iSortDirection < 0 ? -1 : 1; }

void TavexDataList::SetSortDirection(int iDirection) { m_iSortDirection = iDirection < 0 ? -1 : 1; }

void TavexDataList::SwapSortDirection() { m_iSortDirection = m_iSortDirection > 0 ? -1 : 1; }

String TavexDataList::ToString() {
  String sText;
  sText.format("%d %d %d %d", GetNbItems(), static_cast<int>(m_uNextRowId), GetSortDirection(),
               GetSortColumn());
  return sText;
}

bool TavexDataList::FromString(const String& sText) {
  const char* p = sText.c_str();
  int iCount = 0, iNextRowId = 0, iDirection = 1, iColumn = 0;
  bool bCount = ReadInt(p, iCount);
  // A damaged file must not make the list build rows until memory runs out.
  // Such a count is no list's text form: the reader in strict mode stops.
  bool bResult = true;
  if (bCount && iCount > TAVEXLIST_MAXROWS) {
    CONSOLETRACE_FAILED("!(iCount<=TAVEXLIST_MAXROWS)");
    bCount = false;
    bResult = false;
  }
  if (bCount && ReadInt(p, iNextRowId)) {
    m_uNextRowId = static_cast<unsigned int>(iNextRowId);
    // A number that cannot be read leaves it and the ones after it at
    // their defaults.
    if (ReadInt(p, iDirection)) ReadInt(p, iColumn);
  }
  SetSortDirection(iDirection);
  SetSortColumn(iColumn);
  // Without a count, the number of rows to reach is unknown: they stay.
  if (!bCount) return bResult;
  if (iCount < GetNbItems()) Reset();
  while (GetNbItems() < iCount)
    if (!AddModel()) break;
  return true;
}

void TavexDataList::Reset() {
  for (LISTITEM& item : m_vList) delete item.lpTavexDataStorage;
  m_vList.clear();
}

TavexData* TavexDataList::Clone() {
  const CloneDepth depth;
  TavexDataList* lpTavexDataList =
      new (std::nothrow) TavexDataList(m_sName.c_str(), m_sCode.c_str(), "", m_fFlags);
  if (lpTavexDataList) {
    TavexDataStorage* lpModel = static_cast<TavexDataStorage*>(m_lpModel->Clone());
    if (lpModel) {
      delete lpTavexDataList->m_lpModel;
      lpTavexDataList->m_lpModel = lpModel;
      lpModel->SetCode(m_sCode);
      SetParentLink(lpModel, lpTavexDataList);
      lpTavexDataList->m_uNextRowId = m_uNextRowId;
      lpTavexDataList->m_iSortDirection = m_iSortDirection;
      lpTavexDataList->m_iSortColumn = m_iSortColumn;
      for (const LISTITEM& item : m_vList) {
        TavexDataStorage* lpRow = static_cast<TavexDataStorage*>(item.lpTavexDataStorage->Clone());
        if (!lpRow) {
          // Half a copy would pass for the whole list.
          delete lpTavexDataList;
          lpTavexDataList = nullptr;
          break;
        }
        SetParentLink(lpRow, lpTavexDataList);
        lpTavexDataList->m_vList.push_back(LISTITEM{lpRow});
        lpTavexDataList->SetCodeNumber(lpTavexDataList->GetNbItems() - 1);
      }
    } else {
      delete lpTavexDataList;
      lpTavexDataList = nullptr;
    }
  }
  CHECK_RETURN(lpTavexDataList, nullptr);
  TavexReset(lpTavexDataList->m_lpModel);
  lpTavexDataList->PrepareColumns();
  if (depth.IsOutermost() && !lpTavexDataList->TieConditions(this)) {
    delete lpTavexDataList;
    return nullptr;
  }
  return lpTavexDataList;
}

bool TavexDataList::Iterate(fnTavexDataAction fnAction, void* lpContext1, void* lpContext2) {
  CHECK_RETURN(fnAction, false);
  if (!fnAction(this, lpContext1, lpContext2)) return false;
  // The count is read again before each row: the callback may have changed
  // the rows when it was called for the list.
  for (int iRow = 0; iRow < GetNbItems(); ++iRow) {
    SetCodeNumber(iRow);
    if (!m_vList[iRow].lpTavexDataStorage->Iterate(fnAction, lpContext1, lpContext2)) return false;
    // Row 0 already holds its index: nothing to write.
    if (iRow > 0 && iRow < GetNbItems() && m_vList[iRow].lpTavexDataStorage->m_uRowId == 0)
      m_vList[iRow].lpTavexDataStorage->m_uRowId = static_cast<unsigned int>(iRow);
  }
  return true;
}

bool TavexDataList::IterateStructure(fnTavexDataAction fnAction, void* lpContext1,
                                     void* lpContext2) {
  CHECK_RETURN(fnAction, false);
  if (!fnAction(this, lpContext1, lpContext2)) return false;
  return m_lpModel->IterateStructure(fnAction, lpContext1, lpContext2);
}

bool TavexDataList::IterateChildren(fnTavexDataAction fnAction, void* lpContext1,
                                    void* lpContext2) {
  CHECK_RETURN(fnAction, false);
  for (int iRow = 0; iRow < GetNbItems(); ++iRow)
    if (!fnAction(m_vList[iRow].lpTavexDataStorage, lpContext1, lpContext2)) return false;
  return true;
}
