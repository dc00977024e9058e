/*
 * Keeps an ordered list of owned children and builds everything else on walking it. Iterate and
 * IterateStructure share WalkChildren, which hands each nested container its own walk, and the
 * accessors by code look an item up and then ask it for its value. Clone works in two stages: the
 * children are copied recursively, then the outermost call walks source and copy side by side to
 * give the copied items their conditions. That second stage pairs items by position, so a copy
 * must keep its children in the source's order.
 */
#include "TavexDataStorage.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "CConditionCopies.h"
#include "ConsoleTrace.h"
#include "Tavex.h"
#include "TavexDataList.h"
#include "TavexDataNumeric.h"

TavexDataStorage::TavexDataStorage(const char* lpszName, const char* lpszCode,
                                   TavexSubTypeId eSubType)
    : TavexData(lpszName, lpszCode, TAVEXTYPESTORAGE, eSubType),
      m_uRowId(0xFFFFFFFFu),
      m_lpConditionCopies(nullptr) {}

TavexDataStorage::~TavexDataStorage() {
  // The items go first, so those governed by conditions made for this copy are gone before the
  // conditions are.
  for (STORAGEITEM& item : m_vItems) delete item.lpTavexData;
  delete m_lpConditionCopies;
}

String TavexDataStorage::ToString() {
  String sText;
  // The cast turns the initial 0xFFFFFFFF into -1, and FromString turns "-1" back into the same
  // bits.
  sText.format("%d", static_cast<int>(m_uRowId));
  return sText;
}

String TavexDataStorage::ToUserString() { return "..."; }

bool TavexDataStorage::FromString(const String& sText) {
  m_uRowId = static_cast<unsigned int>(sText.toi());
  return true;
}

TavexData* TavexDataStorage::Clone() {
  // Must exist before the first child is cloned: nested containers then find the count above zero
  // and leave the conditions to this call. Its destructor lowers the count on every return path.
  const CloneDepth depth;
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
  // Waits until all children are copied, because a condition in the first sub-storage may watch an
  // item of the second, which has no copy until the loop ends.
  if (depth.IsOutermost() && !lpClone->TieConditions(this)) {
    delete lpClone;
    return nullptr;
  }
  return lpClone;
}

namespace {

// Kept per thread, so a clone running on one thread does not make a clone on another look nested.
thread_local int t_iCloneDepth = 0;

// The items governed in the source tree, and what their conditions watch.
struct TIECONTEXT {
  CConditionCopies* lpCopies;
  bool bGoverned;
  std::vector<std::pair<TavexData*, TavexData*>> vGoverned;  // source, copy
};

// First walk: the source is paired with itself, so the second item adds nothing and is ignored. It
// collects what is watched and whether there is any condition at all.
void NoteCondition(TavexData* lpSource, TavexData*, void* lpContext) {
  TIECONTEXT* lpTie = static_cast<TIECONTEXT*>(lpContext);
  if (!lpSource->GetCondition()) return;
  lpTie->bGoverned = true;
  lpTie->lpCopies->NoteWatched(lpSource->GetCondition());
}

// Second walk: relies on the watched items noted by the first. Governed pairs are only listed
// here, since an item they watch may come later in the walk and not be mapped yet.
void NoteCopy(TavexData* lpSource, TavexData* lpCopy, void* lpContext) {
  TIECONTEXT* lpTie = static_cast<TIECONTEXT*>(lpContext);
  if (lpTie->lpCopies->IsWatched(lpSource)) lpTie->lpCopies->MapItem(lpSource, lpCopy);
  if (lpSource->GetCondition()) lpTie->vGoverned.emplace_back(lpSource, lpCopy);
}

}  // namespace

// The count is compared before it is raised: 0 becomes 1 and answers true, 1 becomes 2 and answers
// false.
TavexDataStorage::CloneDepth::CloneDepth() : m_bOutermost(t_iCloneDepth++ == 0) {}

TavexDataStorage::CloneDepth::~CloneDepth() { --t_iCloneDepth; }

bool TavexDataStorage::TieConditions(TavexDataStorage* lpSource) {
  std::unique_ptr<CConditionCopies> lpCopies(new (std::nothrow) CConditionCopies);
  if (!lpCopies) return false;
  TIECONTEXT tie{lpCopies.get(), false, {}};
  // Most trees (and most rows) have no condition: one walk says so.
  WalkCopies(lpSource, lpSource, NoteCondition, &tie);
  if (!tie.bGoverned) return true;
  WalkCopies(lpSource, this, NoteCopy, &tie);
  // Every watched item the walk reached is mapped by now, so the order of the items in the tree no
  // longer matters.
  for (const std::pair<TavexData*, TavexData*>& governed : tie.vGoverned) {
    // A class of the creator's may have given its copy a condition itself.
    if (governed.second->GetCondition()) continue;
    governed.second->SetCondition(lpCopies->Tie(governed.first->GetCondition()),
                                  governed.first->IsConditionInverted());
  }
  if (lpCopies->HasFailed()) return false;
  // The copied items keep using the conditions held here, so the holder passes to this storage and
  // lives as long as it does. Otherwise the unique_ptr frees it on return.
  if (!lpCopies->IsEmpty()) {
    delete m_lpConditionCopies;
    m_lpConditionCopies = lpCopies.release();
  }
  return true;
}

void TavexDataStorage::WalkCopies(TavexData* lpSource, TavexData* lpCopy,
                                  void (*fnVisit)(TavexData*, TavexData*, void*), void* lpContext) {
  // The pair is visited before it is compared, so items whose types differ are still reported;
  // only the descent below them stops.
  fnVisit(lpSource, lpCopy, lpContext);
  if (lpSource->GetType() != TAVEXTYPESTORAGE || lpCopy->GetType() != TAVEXTYPESTORAGE ||
      lpSource->GetSubType() != lpCopy->GetSubType())
    return;
  // A list is a storage too, so it must be caught before the general case: its model and rows are
  // reached through its own accessors.
  if (lpSource->GetSubType() == TAVEXSUBTYPELIST) {
    TavexDataList* lpSourceList = dynamic_cast<TavexDataList*>(lpSource);
    TavexDataList* lpCopyList = dynamic_cast<TavexDataList*>(lpCopy);
    if (!lpSourceList || !lpCopyList) return;
    WalkCopies(lpSourceList->GetModel(), lpCopyList->GetModel(), fnVisit, lpContext);
    const int iRows = std::min(lpSourceList->GetNbItems(), lpCopyList->GetNbItems());
    for (int iRow = 0; iRow < iRows; ++iRow)
      WalkCopies(lpSourceList->GetStorage(iRow), lpCopyList->GetStorage(iRow), fnVisit, lpContext);
    return;
  }
  TavexDataStorage* lpSourceStorage = dynamic_cast<TavexDataStorage*>(lpSource);
  TavexDataStorage* lpCopyStorage = dynamic_cast<TavexDataStorage*>(lpCopy);
  if (!lpSourceStorage || !lpCopyStorage) return;
  // A copy made by another class's Clone may hold a different number of items; with 5 in the
  // source and 3 in the copy, only the first 3 pairs are walked.
  const std::size_t nItems =
      std::min(lpSourceStorage->m_vItems.size(), lpCopyStorage->m_vItems.size());
  for (std::size_t i = 0; i < nItems; ++i)
    WalkCopies(lpSourceStorage->m_vItems[i].lpTavexData, lpCopyStorage->m_vItems[i].lpTavexData,
               fnVisit, lpContext);
}

// Ownership passes to this storage, whose destructor deletes every entry, so an item may be added
// once and to one storage only.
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
    // An item that has the storage type but is not a TavexDataStorage leaves lpStorage null and is
    // treated as a leaf. A false from a nested walk comes back through bGoOn and ends the outer
    // walks too.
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

// Unlike the other two walks, this one does not call fnAction for this storage, and a child
// container is passed as one item without being entered.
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

// A stored -1 looks the same to the caller as a failure; only the failure is logged.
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

// Goes through the item's own ToString, so a computed item runs its callback here, and the code of
// a plain sub-storage gives its row identifier.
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
