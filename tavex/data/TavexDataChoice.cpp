#include "TavexDataChoice.h"

#include <new>

#include "ConsoleTrace.h"
#include "TavexDataList.h"
#include "TavexLang.h"

// --- Template ----------------------------------------------------------------

template <TavexSubTypeId eSubType>
TavexDataChoiceTemplate<eSubType>::TavexDataChoiceTemplate(const char* lpszName,
                                                           const char* lpszCode, int iValue)
    : TavexDataTemplate<int, TAVEXTYPEINT, eSubType>(lpszName, lpszCode, iValue) {}

template <TavexSubTypeId eSubType>
int TavexDataChoiceTemplate<eSubType>::GetChoiceValue(int iIndex) {
  return iIndex;
}

template <TavexSubTypeId eSubType>
String TavexDataChoiceTemplate<eSubType>::GetChoiceName(int) {
  return "TEMPLATE";
}

template <TavexSubTypeId eSubType>
int TavexDataChoiceTemplate<eSubType>::GetChoiceSize() {
  return 1;
}

template class TavexDataChoiceTemplate<TAVEXSUBTYPECHOICELIST>;
template class TavexDataChoiceTemplate<TAVEXSUBTYPEREFERENCEINLIST>;

// --- Fixed table -------------------------------------------------------------

TavexDataChoiceList::TavexDataChoiceList(const char* lpszName, const char* lpszCode, int iValue,
                                         CHOICELIST* lpChoiceList, int iNbChoices)
    : TavexDataChoiceTemplate(lpszName, lpszCode, iValue),
      m_lpChoiceList(lpChoiceList),
      m_iNbChoices(iNbChoices) {
  // A missing table is an item without alternatives.
  if (iNbChoices > 0 && !lpChoiceList) {
    CONSOLETRACE_FAILED("!(lpChoiceList)");
    return;
  }
  for (int i = 0; i < iNbChoices; ++i) {
    CHOICE* lpChoice = new (std::nothrow) CHOICE;
    if (!lpChoice) break;
    lpChoice->iValue = lpChoiceList[i].iValue;
    if (lpChoiceList[i].lpszName) lpChoice->sName = lpChoiceList[i].lpszName;
    m_vChoices.push_back(lpChoice);
  }
}

TavexDataChoiceList::~TavexDataChoiceList() {
  for (CHOICE* lpChoice : m_vChoices) delete lpChoice;
}

int TavexDataChoiceList::GetChoiceValue(int iIndex) {
  if (iIndex < 0 || iIndex >= static_cast<int>(m_vChoices.size())) return -1;
  return m_vChoices[iIndex]->iValue;
}

String TavexDataChoiceList::GetChoiceName(int iValue) {
  for (const CHOICE* lpChoice : m_vChoices)
    if (lpChoice->iValue == iValue) return lpChoice->sName;
  return GetLangString("TavexDataChoiceList::GetChoiceName() buggy value");
}

int TavexDataChoiceList::GetChoiceSize() { return static_cast<int>(m_vChoices.size()); }

bool TavexDataChoiceList::Check() {
  for (const CHOICE* lpChoice : m_vChoices)
    if (lpChoice->iValue == m_tValue) return true;
  return false;
}

String TavexDataChoiceList::ToUserString() { return GetChoiceName(Get()); }

TavexData* TavexDataChoiceList::Clone() {
  return new (std::nothrow)
      TavexDataChoiceList(m_sName.c_str(), m_sCode.c_str(), m_tValue, m_lpChoiceList, m_iNbChoices);
}

// --- Rows of a list ----------------------------------------------------------

TavexDataReferenceInList::TavexDataReferenceInList(const char* lpszName, const char* lpszCode,
                                                   int iValue, TavexDataList* lpTavexDataList)
    : TavexDataChoiceTemplate(lpszName, lpszCode, iValue), m_lpTavexDataList(lpTavexDataList) {}

int TavexDataReferenceInList::GetChoiceValue(int iIndex) {
  CHECK_RETURN(m_lpTavexDataList, -1);
  return static_cast<int>(m_lpTavexDataList->GetItemUid(iIndex));
}

String TavexDataReferenceInList::GetChoiceName(int iValue) {
  int iIndex =
      m_lpTavexDataList ? m_lpTavexDataList->GetItemIndex(static_cast<unsigned int>(iValue)) : -1;
  if (iIndex < 0) return GetLangString("# Reference Invalide #");
  return m_lpTavexDataList->GetUserItem(iIndex, 0);
}

int TavexDataReferenceInList::GetChoiceSize() {
  CHECK_RETURN(m_lpTavexDataList, 0);
  return m_lpTavexDataList->GetNbItems();
}

bool TavexDataReferenceInList::Check() {
  CHECK_RETURN(m_lpTavexDataList, false);
  return m_lpTavexDataList->GetItemIndex(static_cast<unsigned int>(m_tValue)) >= 0;
}

String TavexDataReferenceInList::ToUserString() { return GetChoiceName(Get()); }

TavexData* TavexDataReferenceInList::Clone() {
  return new (std::nothrow)
      TavexDataReferenceInList(m_sName.c_str(), m_sCode.c_str(), m_tValue, m_lpTavexDataList);
}
