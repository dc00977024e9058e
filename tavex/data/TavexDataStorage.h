// The container item: a named node of the settings tree that owns its
// children in the order they were added, with the walks through which the
// tree services visit every item and the accessors by code built on them.
#pragma once

#include <vector>

#include "TavexData.h"
#include "TavexExport.h"
#include "UtilkitString.h"

// One child of a storage.
struct STORAGEITEM {
  TavexData* lpTavexData;  // owned, never null
  unsigned int fFlags;     // the entry flags given to Add, carried into copies
};

class CConditionCopies;

class TAVEX_API TavexDataStorage : public TavexData {
 public:
  // Called for each item of a walk with the two context pointers, which the
  // walks pass on unchanged; false stops the whole walk.
  typedef bool (*fnTavexDataAction)(TavexData* lpTavexData, void* lpContext1, void* lpContext2);

  // An empty storage with the row identifier -1; lists pass their own sub
  // type.
  TavexDataStorage(const char* lpszName, const char* lpszCode,
                   TavexSubTypeId eSubType = TAVEXSUBTYPESTORAGE);
  // Deletes every child, in order.
  ~TavexDataStorage() override;

  // A member-wise copy would share, and later delete twice, the children:
  // copies are made with Clone.
  TavexDataStorage(const TavexDataStorage&) = delete;
  TavexDataStorage& operator=(const TavexDataStorage&) = delete;

  // The row identifier as a signed decimal number ("-1" for a plain
  // storage).
  String ToString() override;
  // "...".
  String ToUserString() override;
  // The row identifier from the leading decimal integer of the text (0 when
  // there is none); always true.
  bool FromString(const String& sText) override;
  // A deep copy: same name, code, sub type and row identifier, every child
  // cloned by its own class's rule and added with its entry flags. Every
  // item of the copy (this storage's copy included) is governed as its
  // source item is: a condition watching items of this storage watches
  // their copies in the copy and belongs to the copy; any other condition
  // is the same one. Null when memory runs out (nothing half-built is
  // returned).
  TavexData* Clone() override;

  // Makes this storage the item's parent, appends it with the entry flags
  // and returns it; a null item is refused (null).
  virtual TavexData* Add(TavexData* lpTavexData, unsigned long fFlags);
  // The walks. Iterate calls fnAction for this storage, then, in order, for
  // each child, walking child containers (their own Iterate) in place of
  // calling it for them: depth-first pre-order. IterateStructure does the
  // same through the children's IterateStructure (a list then shows its
  // model instead of its rows). IterateChildren calls fnAction for each
  // direct child only. All stop and answer false at the first false; the
  // number of children is read again before each child.
  virtual bool IterateStructure(fnTavexDataAction fnAction, void* lpContext1, void* lpContext2);
  virtual bool Iterate(fnTavexDataAction fnAction, void* lpContext1, void* lpContext2);
  virtual bool IterateChildren(fnTavexDataAction fnAction, void* lpContext1, void* lpContext2);

  // Accessors of the first item of Iterate from this storage (this storage
  // included) whose code equals sCode ignoring case. GetInteger gives the
  // value of an integer item, -1 when there is none or it is not an integer
  // item; GetString its ToString, GetUserString its ToUserString, the empty
  // text when there is none. Each failure is logged.
  int GetInteger(const String& sCode);
  String GetString(const String& sCode);
  String GetUserString(const String& sCode);

 protected:
  // For the containers built on this one, which attach items of their own.
  static void SetParentLink(TavexData* lpTavexData, TavexDataStorage* lpParent) {
    lpTavexData->m_lpParent = lpParent;
  }

  // The walk of Iterate and IterateStructure over the children.
  bool WalkChildren(fnTavexDataAction fnAction, void* lpContext1, void* lpContext2,
                    bool bStructure);

  // The copies of containers in progress on this thread: only the
  // outermost ties conditions, over the whole copied tree, so that a
  // condition between items of two sub-storages is tied too.
  class CloneDepth {
   public:
    CloneDepth();
    ~CloneDepth();
    CloneDepth(const CloneDepth&) = delete;
    CloneDepth& operator=(const CloneDepth&) = delete;
    bool IsOutermost() const { return m_bOutermost; }

   private:
    bool m_bOutermost;
  };
  // Gives every item of this copy of lpSource the condition of its source
  // item, tied to this copy (see Clone). False when memory ran out.
  bool TieConditions(TavexDataStorage* lpSource);

  std::vector<STORAGEITEM> m_vItems;
  unsigned int m_uRowId;  // all bits set for a new storage

 private:
  // Calls fnVisit for an item and its copy, then for each of their items
  // below (a list's model and rows), as far as the two trees agree.
  static void WalkCopies(TavexData* lpSource, TavexData* lpCopy,
                         void (*fnVisit)(TavexData*, TavexData*, void*), void* lpContext);

  CConditionCopies* m_lpConditionCopies;  // owned: the conditions made for this copy, or null

  friend class TavexDataList;  // numbers its rows and its model
};
