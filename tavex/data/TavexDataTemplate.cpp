#include "TavexDataTemplate.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <new>
#include <string>
#include <system_error>

#include "ConsoleTrace.h"

namespace {

// Beyond this many digits a double has nothing more to show: at most 767
// significant digits are not zero, and 1074 digits after the point.
const int kMaxExactDigits = 1100;

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Locale-independent conversions: a process locale with a decimal comma
// must not change what the settings files hold.

String FormatValue(int iValue, bool, int) {
  char szText[16];
  std::to_chars_result result = std::to_chars(szText, szText + sizeof szText, iValue);
  return String(szText, static_cast<String::size_type>(result.ptr - szText));
}

// As printf's %.*g, or %.*f when fixed.
String FormatValue(double dValue, bool bFixed, int iPrecision) {
  const int iDigits = iPrecision < kMaxExactDigits ? iPrecision : kMaxExactDigits;
  // Sign, 309 integer digits, point, digits; the general form is shorter.
  std::string sText(static_cast<std::string::size_type>(iDigits) + 320, '\0');
  char* lpBegin = &sText[0];
  std::to_chars_result result =
      std::to_chars(lpBegin, lpBegin + sText.size(), dValue,
                    bFixed ? std::chars_format::fixed : std::chars_format::general, iDigits);
  if (result.ec != std::errc()) return String();
  sText.resize(static_cast<std::string::size_type>(result.ptr - lpBegin));
  // The digits past the exact ones are all zeros; the general form drops
  // them anyway.
  if (bFixed && iPrecision > iDigits && std::isfinite(dValue))
    sText.append(static_cast<std::string::size_type>(iPrecision - iDigits), '0');
  return sText;
}

// A text is its own text form.
String FormatValue(const String& sValue, bool, int) { return sValue; }

// Skips blanks and reads an optional sign; p is left on what follows.
bool ReadSign(const char*& p, const char* lpEnd) {
  while (p < lpEnd && IsBlank(*p)) ++p;
  bool bNegative = false;
  if (p < lpEnd && (*p == '+' || *p == '-')) bNegative = *p++ == '-';
  return bNegative;
}

// Decimal digits only; false when there are none or the number does not
// fit in 32 bits.
bool ReadValue(const char* p, const char* lpEnd, int& iValue) {
  const bool bNegative = ReadSign(p, lpEnd);
  if (p == lpEnd || !IsDigit(*p)) return false;
  long long llValue = 0;
  for (; p < lpEnd && IsDigit(*p); ++p) {
    llValue = llValue * 10 + (*p - '0');
    if (llValue > 2147483648LL) llValue = 2147483649LL;  // out of range whatever follows
  }
  if (bNegative) llValue = -llValue;
  if (llValue < INT_MIN || llValue > INT_MAX) return false;
  iValue = static_cast<int>(llValue);
  return true;
}

// Digits with an optional fraction and an optional exponent; an "e" not
// followed by digits is not part of the number. No infinities, no NaN, no
// hexadecimal form; false when out of range.
bool ReadValue(const char* p, const char* lpEnd, double& dValue) {
  const bool bNegative = ReadSign(p, lpEnd);
  const char* lpStart = p;
  bool bDigits = false;
  for (; p < lpEnd && IsDigit(*p); ++p) bDigits = true;
  if (p < lpEnd && *p == '.')
    for (++p; p < lpEnd && IsDigit(*p); ++p) bDigits = true;
  if (!bDigits) return false;
  if (p < lpEnd && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q < lpEnd && (*q == '+' || *q == '-')) ++q;
    if (q < lpEnd && IsDigit(*q)) {
      while (q < lpEnd && IsDigit(*q)) ++q;
      p = q;
    }
  }
  double dRead = 0;
  std::from_chars_result result = std::from_chars(lpStart, p, dRead, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != p) return false;
  dValue = bNegative ? -dRead : dRead;
  return true;
}

// One word: blanks skipped, then everything up to the next blank; false
// when there is none.
bool ReadValue(const char* p, const char* lpEnd, String& sValue) {
  while (p < lpEnd && IsBlank(*p)) ++p;
  const char* lpStart = p;
  while (p < lpEnd && !IsBlank(*p)) ++p;
  if (p == lpStart) return false;
  sValue.assign(lpStart, static_cast<String::size_type>(p - lpStart));
  return true;
}

}  // namespace

template <typename T, TavexTypeId eType, TavexSubTypeId eSubType>
TavexDataTemplate<T, eType, eSubType>::TavexDataTemplate(const char* lpszName, const char* lpszCode,
                                                         const T& tValue)
    : TavexData(lpszName, lpszCode, eType, eSubType),
      m_tValue(tValue),
      m_tDefault(tValue),
      m_bFormatFixed(false),
      m_iFormatPrecision(6) {}

template <typename T, TavexTypeId eType, TavexSubTypeId eSubType>
TavexDataTemplate<T, eType, eSubType>::~TavexDataTemplate() {}

template <typename T, TavexTypeId eType, TavexSubTypeId eSubType>
String TavexDataTemplate<T, eType, eSubType>::ToString() {
  return FormatValue(m_tValue, m_bFormatFixed, m_iFormatPrecision);
}

template <typename T, TavexTypeId eType, TavexSubTypeId eSubType>
bool TavexDataTemplate<T, eType, eSubType>::FromString(const String& sText) {
  m_tValue = m_tDefault;
  T temp = T();
  if (!ReadValue(sText.data(), sText.data() + sText.size(), temp)) return false;
  CHECK_RETURN(Set(temp), false);
  return true;
}

template <typename T, TavexTypeId eType, TavexSubTypeId eSubType>
void TavexDataTemplate<T, eType, eSubType>::Reset() {
  if (m_tValue == m_tDefault) return;
  m_tValue = m_tDefault;
  NotifyChange();
}

template <typename T, TavexTypeId eType, TavexSubTypeId eSubType>
int TavexDataTemplate<T, eType, eSubType>::Compare(TavexData* lpOther) {
  if (!lpOther || lpOther->GetType() != GetType() || lpOther->GetSubType() != GetSubType())
    return 0;
  // A plain item can carry any type and sub type: check the class too.
  TavexDataTemplate* lpSame = dynamic_cast<TavexDataTemplate*>(lpOther);
  if (!lpSame) return 0;
  // Texts: std::string's order, which compares the bytes as unsigned
  // characters.
  const T tOther = lpSame->Get();
  const T tThis = Get();
  if (tOther < tThis) return -1;
  if (tOther > tThis) return 1;
  return 0;
}

template <typename T, TavexTypeId eType, TavexSubTypeId eSubType>
TavexData* TavexDataTemplate<T, eType, eSubType>::Clone() {
  return new (std::nothrow) TavexDataTemplate(m_sName.c_str(), m_sCode.c_str(), m_tValue);
}

template <typename T, TavexTypeId eType, TavexSubTypeId eSubType>
T TavexDataTemplate<T, eType, eSubType>::Get() {
  return m_tValue;
}

template <typename T, TavexTypeId eType, TavexSubTypeId eSubType>
bool TavexDataTemplate<T, eType, eSubType>::Set(const T& tValue) {
  if (m_tValue == tValue) return true;
  m_tValue = tValue;
  NotifyChange();
  return true;
}

// The export attribute comes from the declarations in the header.
template class TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPEINT>;
template class TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPEBOOL>;
template class TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPEBORNEDINT>;
template class TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPEPROGRESS>;
template class TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPERANGEDINT>;
template class TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPECHOICELIST>;
template class TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPEREFERENCEINLIST>;
template class TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPECOLOR>;
template class TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPEHOTKEY>;
template class TavexDataTemplate<double, TAVEXTYPEDOUBLE, TAVEXSUBTYPEDOUBLE>;
template class TavexDataTemplate<String, TAVEXTYPESTRING, TAVEXSUBTYPESTRING>;
template class TavexDataTemplate<String, TAVEXTYPESTRING, TAVEXSUBTYPEFONT>;
template class TavexDataTemplate<String, TAVEXTYPESTRING, TAVEXSUBTYPEFILENAME>;
template class TavexDataTemplate<String, TAVEXTYPESTRING, TAVEXSUBTYPEFOLDER>;
template class TavexDataTemplate<String, TAVEXTYPESTRING, TAVEXSUBTYPEDATE>;
template class TavexDataTemplate<String, TAVEXTYPESTRING, TAVEXSUBTYPEMULTILINETEXT>;
template class TavexDataTemplate<String, TAVEXTYPESTRING, TAVEXSUBTYPERESULT>;
