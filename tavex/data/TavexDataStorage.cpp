#include "TavexDataStorage.h"

#include <new>

#include "ConsoleTrace.h"

TavexDataStorage::TavexDataStorage(const char* lpszName, const char* lpszCode,
                                   TavexSubTypeId eSubType)
    : TavexData(lpszName, lpszCode, TAVEXTYPESTORAGE, eSubType), m_uRowId(0xFFFFFFFFu) {}

TavexDataStorage::~TavexDataStorage() {
  for (STORAGEITEM& item : m_vItems) delete item.lpTavexData;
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

bool TavexDataStorage::IterateStructure(fnTavexDataAction, void*, void*) { return false; }

bool TavexDataStorage::Iterate(fnTavexDataAction, void*, void*) { return false; }

bool TavexDataStorage::IterateChildren(fnTavexDataAction, void*, void*) { return false; }
