/*
 * Keeps a text that a callback works out anew: ToString and FromString both go through Calc, and
 * m_tValue holds the latest result.
 */
#include "TavexDataResult.h"

#include <new>

#include "ConsoleTrace.h"

TavexDataResult::TavexDataResult(const char* lpszName, const char* lpszCode,
                                 fnCalcFunc lpfnCalcFunc, void* lpUserData)
    : TavexDataStringTemplate(lpszName, lpszCode, String()),
      m_lpfnCalcFunc(lpfnCalcFunc),
      m_lpUserData(lpUserData) {}

String TavexDataResult::ToString() {
  Calc();
  return m_tValue;
}

bool TavexDataResult::FromString(const String& sText) {
  // Assigned directly, not through Set, so nothing is notified; the callback then finds this text
  // in its sValue.
  m_tValue = sText;
  Calc();
  return true;
}

bool TavexDataResult::Calc() {
  CHECK_RETURN(m_lpfnCalcFunc, false);
  m_lpfnCalcFunc(GetParent(), m_tValue, m_lpUserData);
  return true;
}

TavexData* TavexDataResult::Clone() {
  return new (std::nothrow)
      TavexDataResult(m_sName.c_str(), m_sCode.c_str(), m_lpfnCalcFunc, m_lpUserData);
}
