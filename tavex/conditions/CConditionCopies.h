// The conditions of a copied tree of items. A condition of the source tree
// that watches items of that tree is copied so that it watches their
// copies, and governs the copies of the items it governed; a combination
// is copied when one of its conditions is, holding the copies. Conditions
// that watch nothing of the tree, and those of classes other than the
// library's own, govern the copies as they are.
//
// The copies belong to this set, which the copied tree holds and deletes
// with itself; the source's conditions stay their creator's.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CCondition.h"

class TavexData;

class CConditionCopies {
 public:
  CConditionCopies() = default;
  // Deletes each copy through its own class.
  ~CConditionCopies();
  CConditionCopies(const CConditionCopies&) = delete;
  CConditionCopies& operator=(const CConditionCopies&) = delete;

  // Notes the items a condition of the source tree watches, through its
  // combinations.
  void NoteWatched(CCondition* lpCondition);
  bool IsWatched(const TavexData* lpSource) const { return m_watched.count(lpSource) != 0; }
  // An item of the source tree and its copy.
  void MapItem(const TavexData* lpSource, TavexData* lpCopy) { m_mapItems[lpSource] = lpCopy; }

  // The condition for the copy of an item that lpCondition governs; one
  // copy per condition, however many items it governs. Null only for a
  // null condition.
  CCondition* Tie(CCondition* lpCondition);

  bool IsEmpty() const { return m_vOwned.empty(); }
  // True when memory ran out for a copy (the source's condition was handed
  // on in its place).
  bool HasFailed() const { return m_bFailed; }

 private:
  typedef void (*fnDelete)(CCondition*);

  CCondition* Copy(CCondition* lpCondition);
  template <class Condition>
  CCondition* CopyWatching(Condition* lpCondition);
  template <class Combination>
  CCondition* CopyCombining(Combination* lpCondition);
  template <class Condition>
  CCondition* Own(Condition* lpCopy);

  std::unordered_set<const TavexData*> m_watched;
  std::unordered_set<const CCondition*> m_noted;
  std::unordered_map<const TavexData*, TavexData*> m_mapItems;
  std::unordered_map<const CCondition*, CCondition*> m_mapConditions;
  std::vector<std::pair<CCondition*, fnDelete>> m_vOwned;
  bool m_bFailed = false;
};
