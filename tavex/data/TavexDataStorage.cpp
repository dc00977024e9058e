#include "TavexDataStorage.h"

#include <new>

#include "ConsoleTrace.h"
#include "Tavex.h"
#include "TavexDataNumeric.h"

TavexDataStorage::TavexDataStorage(const char* lpszName, const char* lpszCode,
                                   TavexSubTypeId eSubType)
    : TavexData(lpszName, lpszCode, TAVEXTYPESTORAGE, eSubType), m_uRowId(0xFFFFFFFFu) {}

TavexDataStorage::~TavexDataStorage() {
  for (STORAGEITEM& item : m_vItems) delete item.lpTavexData;
}

String TavexDataStorage::ToString() {
  String sText;
  sText.format("%d", static_cast<int>(m_uRowId));
  return sText;
}

String TavexDataStorage::ToUserString() { return "..."; }

bool TavexDataStorage::FromString(const String& sText) {
  m_uRowId = static_cast<unsigned int>(sText.toi());
  return true;
}

TavexData* TavexDataStorage::Clone() {
  TavexDataStorage* lpClone =
      new (std::nothrow) TavexDataStorage(m_sName.c_str(), m_sCode.c_str(), m_eSubType);
  if (!lpClone) return nullptr;
  lpClone->m_uRowId = m_uRowId;
  for (const STORAGEITEM& item : m_vItems) {
    TavexData* lpChild = item.lpTavexData->Clone();
    if (!lpChild) {
      // Half a copy would pass for the whole tree.
      delete lpClone;
      return nullptr;
    }
    lpClone->Add(lpChild, item.fFlags);
  }
  return lpClone;
}

TavexData* TavexDataStorage::Add(TavexData* lpTavexData, unsigned long fFlags) {
  CHECK_RETURN(lpTavexData, nullptr);
  SetParentLink(lpTavexData, this);
  m_vItems.push_back(STORAGEITEM{lpTavexData, static_cast<unsigned int>(fFlags)});
  return lpTavexData;
}

bool TavexDataStorage::WalkChildren(fnTavexDataAction fnAction, void* lpContext1, void* lpContext2,
                                    bool bStructure) {
  // The size is read again for each child: a list's rows may change while
  // the callback is called for the list.
  for (size_t i = 0; i < m_vItems.size(); ++i) {
    TavexData* lpTavexData = m_vItems[i].lpTavexData;
    CHECK_RETURN(lpTavexData, false);
    // Type 4 is a container; a container walks itself, starting with the
    // callback for itself.
    TavexDataStorage* lpStorage = lpTavexData->GetType() == TAVEXTYPESTORAGE
                                      ? dynamic_cast<TavexDataStorage*>(lpTavexData)
                                      : nullptr;
    bool bGoOn;
    if (!lpStorage)
      bGoOn = fnAction(lpTavexData, lpContext1, lpContext2);
    else if (bStructure)
      bGoOn = lpStorage->IterateStructure(fnAction, lpContext1, lpContext2);
    else
      bGoOn = lpStorage->Iterate(fnAction, lpContext1, lpContext2);
    if (!bGoOn) return false;
  }
  return true;
}

bool TavexDataStorage::IterateStructure(fnTavexDataAction fnAction, void* lpContext1,
                                        void* lpContext2) {
  CHECK_RETURN(fnAction, false);
  if (!fnAction(this, lpContext1, lpContext2)) return false;
  return WalkChildren(fnAction, lpContext1, lpContext2, true);
}

bool TavexDataStorage::Iterate(fnTavexDataAction fnAction, void* lpContext1, void* lpContext2) {
  CHECK_RETURN(fnAction, false);
  if (!fnAction(this, lpContext1, lpContext2)) return false;
  return WalkChildren(fnAction, lpContext1, lpContext2, false);
}

bool TavexDataStorage::IterateChildren(fnTavexDataAction fnAction, void* lpContext1,
                                       void* lpContext2) {
  CHECK_RETURN(fnAction, false);
  for (size_t i = 0; i < m_vItems.size(); ++i) {
    TavexData* lpTavexData = m_vItems[i].lpTavexData;
    CHECK_RETURN(lpTavexData, false);
    if (!fnAction(lpTavexData, lpContext1, lpContext2)) return false;
  }
  return true;
}

int TavexDataStorage::GetInteger(const String& sCode) {
  TavexData* lp = TavexGetSilent(this, sCode);
  int iValue = -1;
  // An item that is not an integer item is refused like a missing one: its
  // value cannot be read as an integer.
  if (!lp || !TavexGetIntValue(lp, iValue)) {
    CONSOLETRACE_FAILED("!(lp = (TavexDataInt*)TavexGetSilent( this, sCode))");
    return -1;
  }
  return iValue;
}

String TavexDataStorage::GetString(const String& sCode) {
  TavexData* lp = TavexGetSilent(this, sCode);
  if (!lp) {
    CONSOLETRACE_FAILED("!(lp = TavexGetSilent( this, sCode))");
    return String();
  }
  return lp->ToString();
}

String TavexDataStorage::GetUserString(const String& sCode) {
  TavexData* lp = TavexGetSilent(this, sCode);
  if (!lp) {
    CONSOLETRACE_FAILED("!(lp = TavexGetSilent( this, sCode))");
    return String();
  }
  return lp->ToUserString();
}
