/*
 * Builds the concrete numeric items on TavexDataTemplate, which holds the value, its default and
 * the text conversion; what is added here is mainly copying, range checks and display text. A
 * Clone passes the current state through the constructor, so a new field needs a place there or a
 * call afterwards, as the double item does. The helpers at the end work from a plain TavexData
 * pointer: the sub type picks the class, dynamic_cast confirms it, and only then is the item read
 * or written.
 */
#include "TavexDataNumeric.h"

#include <new>

#include "Platform.h"
#include "TavexLang.h"

TavexDataInt::TavexDataInt(const char* lpszName, const char* lpszCode, int iValue)
    : TavexDataTemplate(lpszName, lpszCode, iValue) {}

// The current value goes in as the constructor's value and so becomes the copy's default too: an
// item with default 1, now set to 5, gives a copy whose Reset goes back to 5. Null when memory
// runs out; the caller owns the copy.
TavexData* TavexDataInt::Clone() {
  return new (std::nothrow) TavexDataInt(m_sName.c_str(), m_sCode.c_str(), m_tValue);
}

TavexDataBool::TavexDataBool(const char* lpszName, const char* lpszCode, int iValue)
    : TavexDataTemplate(lpszName, lpszCode, iValue) {}

TavexData* TavexDataBool::Clone() {
  return new (std::nothrow) TavexDataBool(m_sName.c_str(), m_sCode.c_str(), m_tValue);
}

// --- Bounded integers --------------------------------------------------------

TavexDataBornedInt::TavexDataBornedInt(const char* lpszName, const char* lpszCode, int iValue,
                                       int iMin, int iMax)
    : TavexDataTemplate(lpszName, lpszCode, iValue), m_iMin(iMin), m_iMax(iMax) {}

// With limits 1..10, 10 passes and 11 does not. If m_iMin is above m_iMax, no value passes.
bool TavexDataBornedInt::Check() { return m_iMin <= m_tValue && m_tValue <= m_iMax; }

TavexData* TavexDataBornedInt::Clone() {
  return new (std::nothrow)
      TavexDataBornedInt(m_sName.c_str(), m_sCode.c_str(), m_tValue, m_iMin, m_iMax);
}

TavexDataProgress::TavexDataProgress(const char* lpszName, const char* lpszCode, int iValue,
                                     int iMin, int iMax)
    : TavexDataTemplate(lpszName, lpszCode, iValue), m_iMin(iMin), m_iMax(iMax) {}

bool TavexDataProgress::Check() { return m_iMin <= m_tValue && m_tValue <= m_iMax; }

TavexData* TavexDataProgress::Clone() {
  return new (std::nothrow)
      TavexDataProgress(m_sName.c_str(), m_sCode.c_str(), m_tValue, m_iMin, m_iMax);
}

TavexDataRangedInt::TavexDataRangedInt(const char* lpszName, const char* lpszCode, int iValue,
                                       int iMin, int iMax)
    : TavexDataTemplate(lpszName, lpszCode, iValue), m_iMin(iMin), m_iMax(iMax) {}

bool TavexDataRangedInt::Check() { return m_iMin <= m_tValue && m_tValue <= m_iMax; }

TavexData* TavexDataRangedInt::Clone() {
  return new (std::nothrow)
      TavexDataRangedInt(m_sName.c_str(), m_sCode.c_str(), m_tValue, m_iMin, m_iMax);
}

// --- Colour ----------------------------------------------------------------

TavexDataColor::TavexDataColor(const char* lpszName, const char* lpszCode, int iValue)
    : TavexDataTemplate(lpszName, lpszCode, iValue) {}

String TavexDataColor::ToUserString() {
  const unsigned long uColour = static_cast<unsigned int>(m_tValue);
  String sText;
  // Red is the lowest byte but is printed first, so the text reverses the byte order of the
  // number: 0x00FF8000 gives "#0080FF". Bits 24-31 are left out.
  sText.format("#%02lX%02lX%02lX", uColour & 0xFF, (uColour >> 8) & 0xFF, (uColour >> 16) & 0xFF);
  return sText;
}

TavexData* TavexDataColor::Clone() {
  return new (std::nothrow) TavexDataColor(m_sName.c_str(), m_sCode.c_str(), m_tValue);
}

// --- Hot key ---------------------------------------------------------------

TavexDataHotKey::TavexDataHotKey(const char* lpszName, const char* lpszCode, int iValue)
    : TavexDataTemplate(lpszName, lpszCode, iValue) {}

String TavexDataHotKey::ToUserString() {
  // Only a word that is zero throughout means no hot key; modifiers without a key, such as 0x0200,
  // go on to the name lookup with code 0.
  if (m_tValue == 0) return GetLangString("Aucun");
  const unsigned int uValue = static_cast<unsigned int>(m_tValue);
  // The key alone: the extended bit of the modifiers is not passed on.
  char szKey[256];
  // Looked up before the modifiers, so a key without a name gives the invalid-key text alone, with
  // no prefix.
  if (platform::KeyName(uValue & 0xFF, szKey, sizeof szKey) == 0)
    return GetLangString("Touche Invalide");
  const unsigned int fModifiers = (uValue >> 8) & 0xFF;
  String sText;
  // The prefixes come in display order, not bit order: 0x0341 has modifiers 0x03 and key 0x41, and
  // gives the CTRL+ text, the MAJ+ text, then the key name.
  if (fModifiers & 0x02) sText += GetLangString("CTRL+");
  if (fModifiers & 0x01) sText += GetLangString("MAJ+");
  if (fModifiers & 0x04) sText += GetLangString("ALT+");
  if (fModifiers & 0x08) sText += GetLangString("EXT+");
  sText += szKey;
  return sText;
}

TavexData* TavexDataHotKey::Clone() {
  return new (std::nothrow) TavexDataHotKey(m_sName.c_str(), m_sCode.c_str(), m_tValue);
}

// --- Floating-point ----------------------------------------------------------

TavexDataDouble::TavexDataDouble(const char* lpszName, const char* lpszCode, double dValue)
    : TavexDataTemplate(lpszName, lpszCode, dValue), m_bFixed(false), m_iPrecision(0) {
  SetPrecision(false, 0);
}

// The inherited ToString reads the two format fields. After SetPrecision(true, 2), 3.14159 prints
// as 3.14; a following SetPrecision(false, 0) skips both format assignments, so it still does.
bool TavexDataDouble::SetPrecision(bool bFixed, int iPrecision) {
  m_bFixed = bFixed;
  m_iPrecision = iPrecision;
  if (bFixed) m_bFormatFixed = true;
  if (iPrecision > 0) m_iFormatPrecision = iPrecision;
  return true;
}

TavexData* TavexDataDouble::Clone() {
  TavexDataDouble* lpClone =
      new (std::nothrow) TavexDataDouble(m_sName.c_str(), m_sCode.c_str(), m_tValue);
  // The notation the source prints in, not the arguments of its last call:
  // a later SetPrecision(false, 0) changes neither, and the copy must print
  // as the source does.
  if (lpClone) lpClone->SetPrecision(m_bFormatFixed, m_iFormatPrecision);
  return lpClone;
}

// --- Any integer item --------------------------------------------------------

namespace {

// The sub type is a template argument, so two integer sub types are distinct classes and no single
// cast reaches them all.
template <TavexSubTypeId eSubType>
using IntItem = TavexDataTemplate<int, TAVEXTYPEINT, eSubType>;

// Calls fn with the item as the integer template of its sub type; false
// when it is not an integer item.
template <typename Fn>
bool WithIntItem(TavexData* lpTavexData, Fn fn) {
  if (!lpTavexData || lpTavexData->GetType() != TAVEXTYPEINT) return false;
  // The sub type picks the one cast to try. Each case calls fn with a different class, which is
  // why the callers pass lambdas taking auto&. An integer sub type without a case here is answered
  // with false.
  switch (lpTavexData->GetSubType()) {
#define VANTORO_INT_CASE(sub)                                              \
  case sub:                                                                \
    if (IntItem<sub>* lpItem = dynamic_cast<IntItem<sub>*>(lpTavexData)) { \
      fn(*lpItem);                                                         \
      return true;                                                         \
    }                                                                      \
    return false;
    VANTORO_INT_CASE(TAVEXSUBTYPEINT)
    VANTORO_INT_CASE(TAVEXSUBTYPEBOOL)
    VANTORO_INT_CASE(TAVEXSUBTYPEBORNEDINT)
    VANTORO_INT_CASE(TAVEXSUBTYPEPROGRESS)
    VANTORO_INT_CASE(TAVEXSUBTYPERANGEDINT)
    VANTORO_INT_CASE(TAVEXSUBTYPECHOICELIST)
    VANTORO_INT_CASE(TAVEXSUBTYPEREFERENCEINLIST)
    VANTORO_INT_CASE(TAVEXSUBTYPECOLOR)
    VANTORO_INT_CASE(TAVEXSUBTYPEHOTKEY)
#undef VANTORO_INT_CASE
    default:
      return false;
  }
}

}  // namespace

bool TavexGetIntValue(TavexData* lpTavexData, int& iValue) {
  return WithIntItem(lpTavexData, [&](auto& item) { iValue = item.Get(); });
}

// True means that an integer item was found, not that the value is in range: setting 150 on an
// item limited to 0..100 answers true, and its Check then answers false.
bool TavexSetIntValue(TavexData* lpTavexData, int iValue) {
  return WithIntItem(lpTavexData, [&](auto& item) { item.Set(iValue); });
}

namespace {

template <typename Bounded>
bool ReadBounds(TavexData* lpTavexData, int& iMin, int& iMax) {
  // The bounded classes declare GetMin and GetMax separately, with no common base for them, hence
  // the template. The cast is tested before either output is written.
  Bounded* lpBounded = dynamic_cast<Bounded*>(lpTavexData);
  if (!lpBounded) return false;
  iMin = lpBounded->GetMin();
  iMax = lpBounded->GetMax();
  return true;
}

}  // namespace

bool TavexGetIntBounds(TavexData* lpTavexData, int& iMin, int& iMax) {
  if (!lpTavexData) return false;
  switch (lpTavexData->GetSubType()) {
    case TAVEXSUBTYPEBORNEDINT:
      return ReadBounds<TavexDataBornedInt>(lpTavexData, iMin, iMax);
    case TAVEXSUBTYPEPROGRESS:
      return ReadBounds<TavexDataProgress>(lpTavexData, iMin, iMax);
    case TAVEXSUBTYPERANGEDINT:
      return ReadBounds<TavexDataRangedInt>(lpTavexData, iMin, iMax);
    default:
      return false;
  }
}
