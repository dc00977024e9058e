// The container item: a named node of the settings tree that owns its
// children in the order they were added.
#pragma once

#include <vector>

#include "TavexData.h"
#include "TavexExport.h"

// One child of a storage.
struct STORAGEITEM {
  TavexData* lpTavexData;  // owned, never null
  unsigned int fFlags;     // the entry flags given to Add, carried into copies
};

class TAVEX_API TavexDataStorage : public TavexData {
 public:
  // Called for each item of a walk with the two context pointers; false
  // stops the walk.
  typedef bool (*fnTavexDataAction)(TavexData* lpTavexData, void* lpContext1, void* lpContext2);

  // An empty storage; lists pass their own sub type.
  TavexDataStorage(const char* lpszName, const char* lpszCode,
                   TavexSubTypeId eSubType = TAVEXSUBTYPESTORAGE);
  // Deletes every child, in order.
  ~TavexDataStorage() override;

  // A member-wise copy would share, and later delete twice, the children:
  // copies are made with Clone.
  TavexDataStorage(const TavexDataStorage&) = delete;
  TavexDataStorage& operator=(const TavexDataStorage&) = delete;

  // A deep copy: every child cloned by its own class's rule, with its entry
  // flags.
  TavexData* Clone() override;

  // Makes this storage the item's parent, appends it with the entry flags
  // and returns it; a null item is refused (null).
  virtual TavexData* Add(TavexData* lpTavexData, unsigned long fFlags);
  // The walks are not written yet: they visit nothing and return false.
  virtual bool IterateStructure(fnTavexDataAction fnAction, void* lpContext1, void* lpContext2);
  virtual bool Iterate(fnTavexDataAction fnAction, void* lpContext1, void* lpContext2);
  virtual bool IterateChildren(fnTavexDataAction fnAction, void* lpContext1, void* lpContext2);

 protected:
  // For the containers built on this one, which attach items of their own.
  static void SetParentLink(TavexData* lpTavexData, TavexDataStorage* lpParent) {
    lpTavexData->m_lpParent = lpParent;
  }

  std::vector<STORAGEITEM> m_vItems;
  unsigned int m_uRowId;  // all bits set for a new storage
};
