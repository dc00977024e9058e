#include "TavexData.h"

#include <new>

#include "ConsoleTrace.h"
#include "TavexDataStorage.h"

// --- Mix-ins ---------------------------------------------------------------

CNotifier::CNotifier() : m_fnNotify(nullptr), m_lpNotifyData(nullptr) {}

void CNotifier::OnNotify(fnNotify fnCallback, void* lpData) {
  m_fnNotify = fnCallback;
  m_lpNotifyData = lpData;
}

bool CNotifier::Notify() { return m_fnNotify ? m_fnNotify(this, m_lpNotifyData) : true; }

CConditionable::CConditionable() : m_lpCondition(nullptr), m_bInvert(false) {}

void CConditionable::SetCondition(CCondition* lpCondition, bool bInvert) {
  // The source texts are in code page 1252.
  if (m_lpCondition)
    ConsoleTrace(
        "Attention: \xE9"
        "crasement d'une condition existante!");
  m_lpCondition = lpCondition;
  m_bInvert = bInvert;
}

bool CConditionable::Validate() {
  if (!m_lpCondition) return true;
  return m_lpCondition->Validate() != m_bInvert;
}

int CComparable::CompareTo(CComparable*) { return 0; }

bool CComparable::CanCompare(CComparable*) { return false; }

// --- TavexData -------------------------------------------------------------

TavexData::TavexData(const char* lpszName, const char* lpszCode, TavexTypeId eType,
                     TavexSubTypeId eSubType)
    : m_eType(eType),
      m_eSubType(eSubType),
      m_sName(lpszName),
      m_sCode(lpszCode),
      m_fFlags(0),
      m_lpParent(nullptr) {
  if (!lpszName) m_sName = "ERROR: " + m_sCode + ": lpszName is NULL";
}

TavexData::~TavexData() {}

String TavexData::ToString() { return "Dummy"; }

String TavexData::ToUserString() { return ToString(); }

bool TavexData::FromString(const String& sText) { return sText.compare("Dummy") == 0; }

void TavexData::Reset() {}

bool TavexData::Calc() { return false; }

bool TavexData::Check() { return true; }

int TavexData::Compare(TavexData*) { return 0; }

TavexData* TavexData::Clone() {
  return new (std::nothrow) TavexData(m_sName.c_str(), m_sCode.c_str(), m_eType, m_eSubType);
}

bool TavexData::SetCode(const String& sCode) {
  m_sCode = sCode;
  return true;
}

bool TavexData::SetName(const String& sName) {
  m_sName = sName;
  return true;
}

bool TavexData::SetFlags(unsigned int fFlags) {
  m_fFlags = fFlags;
  return true;
}

String TavexData::GetPath() const {
  if (!m_lpParent) return m_sCode;
  return m_lpParent->GetPath() + "." + m_sCode;
}

TavexDataStorage* TavexData::GetRoot() {
  if (!m_lpParent) {
    // The storage's item part sits at its start, so the address is the
    // same whatever the item's class.
    return reinterpret_cast<TavexDataStorage*>(this);
  }
  TavexDataStorage* lpRoot = m_lpParent;
  while (lpRoot->m_lpParent) lpRoot = lpRoot->m_lpParent;
  return lpRoot;
}

namespace {

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool TavexData::CheckCodeSyntax() const {
  const String& sCode = m_sCode;
  for (String::size_type i = 0; i < sCode.size(); ++i) {
    // Not the C library's isalnum: accented letters of the code page do not
    // count, and a negative char must not reach it.
    if (!IsAsciiAlnum(sCode.at(i))) {
      CONSOLETRACE_FAILED("!(isalnum(sCode.at(i)))");
      return false;
    }
  }
  return true;
}

void TavexData::NotifyChange() {
  Notify();
  if (m_lpParent) m_lpParent->Notify();
}
