#include "CConditionCopies.h"

#include <new>

#include "CAndCondition.h"
#include "CIntValueCondition.h"
#include "CNonNullCondition.h"
#include "COrCondition.h"
#include "CStringLengthCondition.h"

namespace {

// The single-item conditions hold their item as a pointer of its family's
// type; every item starts with its TavexData part, whatever its class.
template <typename T>
TavexData* Watched(const C1TavexDataCondition<T>* lpCondition) {
  return reinterpret_cast<TavexData*>(lpCondition->lpTavexData);
}

}  // namespace

CConditionCopies::~CConditionCopies() {
  for (const std::pair<CCondition*, fnDelete>& owned : m_vOwned) owned.second(owned.first);
}

void CConditionCopies::NoteWatched(CCondition* lpCondition) {
  // A combination may hold a condition twice, or (by mistake) itself.
  if (!lpCondition || !m_noted.insert(lpCondition).second) return;
  if (auto* lp = dynamic_cast<CIntValueCondition*>(lpCondition)) {
    m_watched.insert(Watched(lp));
  } else if (auto* lp = dynamic_cast<CNonNullCondition*>(lpCondition)) {
    m_watched.insert(Watched(lp));
  } else if (auto* lp = dynamic_cast<CStringLengthCondition*>(lpCondition)) {
    m_watched.insert(Watched(lp));
  } else if (auto* lp = dynamic_cast<CAndCondition*>(lpCondition)) {
    for (CCondition* lpMember : lp->m_vConditions) NoteWatched(lpMember);
  } else if (auto* lp = dynamic_cast<COrCondition*>(lpCondition)) {
    for (CCondition* lpMember : lp->m_vConditions) NoteWatched(lpMember);
  }
}

CCondition* CConditionCopies::Tie(CCondition* lpCondition) {
  if (!lpCondition) return nullptr;
  auto it = m_mapConditions.find(lpCondition);
  if (it != m_mapConditions.end()) return it->second;
  // While its members are tied, a combination holding itself holds the
  // source's.
  m_mapConditions[lpCondition] = lpCondition;
  CCondition* lpTied = Copy(lpCondition);
  m_mapConditions[lpCondition] = lpTied;
  return lpTied;
}

// The library's condition classes are final: a dynamic_cast names the
// class exactly.
CCondition* CConditionCopies::Copy(CCondition* lpCondition) {
  if (auto* lp = dynamic_cast<CIntValueCondition*>(lpCondition)) return CopyWatching(lp);
  if (auto* lp = dynamic_cast<CNonNullCondition*>(lpCondition)) return CopyWatching(lp);
  if (auto* lp = dynamic_cast<CStringLengthCondition*>(lpCondition)) return CopyWatching(lp);
  if (auto* lp = dynamic_cast<CAndCondition*>(lpCondition)) return CopyCombining(lp);
  if (auto* lp = dynamic_cast<COrCondition*>(lpCondition)) return CopyCombining(lp);
  return lpCondition;
}

template <class Condition>
CCondition* CConditionCopies::CopyWatching(Condition* lpCondition) {
  auto it = m_mapItems.find(Watched(lpCondition));
  if (it == m_mapItems.end()) return lpCondition;
  Condition* lpCopy = new (std::nothrow) Condition(*lpCondition);
  if (!lpCopy) {
    m_bFailed = true;
    return lpCondition;
  }
  lpCopy->lpTavexData = reinterpret_cast<decltype(lpCopy->lpTavexData)>(it->second);
  return Own(lpCopy);
}

template <class Combination>
CCondition* CConditionCopies::CopyCombining(Combination* lpCondition) {
  std::vector<CCondition*> vTied;
  bool bChanged = false;
  for (CCondition* lpMember : lpCondition->m_vConditions) {
    vTied.push_back(Tie(lpMember));
    bChanged = bChanged || vTied.back() != lpMember;
  }
  if (!bChanged) return lpCondition;
  Combination* lpCopy = new (std::nothrow) Combination(*lpCondition);
  if (!lpCopy) {
    m_bFailed = true;
    return lpCondition;
  }
  lpCopy->m_vConditions.swap(vTied);
  return Own(lpCopy);
}

// No condition has a virtual destructor: each is deleted as what it is.
template <class Condition>
CCondition* CConditionCopies::Own(Condition* lpCopy) {
  m_vOwned.emplace_back(lpCopy, [](CCondition* lp) { delete static_cast<Condition*>(lp); });
  return lpCopy;
}
