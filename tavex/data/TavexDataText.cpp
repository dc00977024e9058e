#include "TavexDataText.h"

#include <cstring>
#include <new>

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// As a stream reads an int: blanks, an optional sign, decimal digits;
// false when there are none or the number does not fit in 32 bits. p is
// left after the number.
bool ReadInt(const char*& p, const char* lpEnd, int& iValue) {
  const char* q = p;
  while (q < lpEnd && IsBlank(*q)) ++q;
  bool bNegative = false;
  if (q < lpEnd && (*q == '+' || *q == '-')) bNegative = *q++ == '-';
  if (q == lpEnd || !IsDigit(*q)) return false;
  long long llValue = 0;
  for (; q < lpEnd && IsDigit(*q); ++q) {
    llValue = llValue * 10 + (*q - '0');
    if (llValue > 2147483648LL) llValue = 2147483649LL;  // out of range whatever follows
  }
  if (bNegative) llValue = -llValue;
  if (llValue < -2147483647LL - 1 || llValue > 2147483647LL) return false;
  iValue = static_cast<int>(llValue);
  p = q;
  return true;
}

// As sscanf's "%<width>d": blanks skipped, then at most iWidth characters
// made of an optional sign and at least one digit.
bool ScanInt(const char*& p, const char* lpEnd, int iWidth, int& iValue) {
  while (p < lpEnd && IsBlank(*p)) ++p;
  const char* q = p;
  int n = 0;
  bool bNegative = false;
  if (q < lpEnd && n < iWidth && (*q == '+' || *q == '-')) {
    bNegative = *q++ == '-';
    ++n;
  }
  int iRead = 0;
  bool bDigits = false;
  for (; q < lpEnd && n < iWidth && IsDigit(*q); ++q, ++n) {
    iRead = iRead * 10 + (*q - '0');
    bDigits = true;
  }
  if (!bDigits) return false;
  iValue = bNegative ? -iRead : iRead;
  p = q;
  return true;
}

// As sscanf's "%c": any one character.
bool ScanChar(const char*& p, const char* lpEnd) {
  if (p == lpEnd) return false;
  ++p;
  return true;
}

}  // namespace

// --- The common layer --------------------------------------------------------

template <TavexSubTypeId eSubType>
TavexDataStringTemplate<eSubType>::TavexDataStringTemplate(const char* lpszName,
                                                           const char* lpszCode,
                                                           const String& sValue)
    : TavexDataTemplate<String, TAVEXTYPESTRING, eSubType>(lpszName, lpszCode, sValue) {}

template <TavexSubTypeId eSubType>
String TavexDataStringTemplate<eSubType>::ToString() {
  return this->m_tValue;
}

template <TavexSubTypeId eSubType>
bool TavexDataStringTemplate<eSubType>::FromString(const String& sText) {
  this->m_tValue = sText;
  return true;
}

template <TavexSubTypeId eSubType>
TavexData* TavexDataStringTemplate<eSubType>::Clone() {
  return new (std::nothrow)
      TavexDataStringTemplate(this->m_sName.c_str(), this->m_sCode.c_str(), this->m_tValue);
}

// The export attribute comes from the declarations in the header.
template class TavexDataStringTemplate<TAVEXSUBTYPESTRING>;
template class TavexDataStringTemplate<TAVEXSUBTYPEFONT>;
template class TavexDataStringTemplate<TAVEXSUBTYPEFILENAME>;
template class TavexDataStringTemplate<TAVEXSUBTYPEFOLDER>;
template class TavexDataStringTemplate<TAVEXSUBTYPEDATE>;
template class TavexDataStringTemplate<TAVEXSUBTYPEMULTILINETEXT>;
template class TavexDataStringTemplate<TAVEXSUBTYPERESULT>;

// --- Plain texts -------------------------------------------------------------

TavexDataString::TavexDataString(const char* lpszName, const char* lpszCode, const String& sValue)
    : TavexDataStringTemplate(lpszName, lpszCode, sValue) {}

TavexData* TavexDataString::Clone() {
  return new (std::nothrow) TavexDataString(m_sName.c_str(), m_sCode.c_str(), m_tValue);
}

TavexDataFolder::TavexDataFolder(const char* lpszName, const char* lpszCode, const String& sValue)
    : TavexDataStringTemplate(lpszName, lpszCode, sValue) {}

TavexData* TavexDataFolder::Clone() {
  return new (std::nothrow) TavexDataFolder(m_sName.c_str(), m_sCode.c_str(), m_tValue);
}

TavexDataMultilineText::TavexDataMultilineText(const char* lpszName, const char* lpszCode,
                                               const String& sValue)
    : TavexDataStringTemplate(lpszName, lpszCode, sValue) {}

TavexData* TavexDataMultilineText::Clone() {
  return new (std::nothrow) TavexDataMultilineText(m_sName.c_str(), m_sCode.c_str(), m_tValue);
}

// --- File name ---------------------------------------------------------------

TavexDataFileName::TavexDataFileName(const char* lpszName, const char* lpszCode,
                                     const String& sValue, const String& sFilter)
    : TavexDataStringTemplate(lpszName, lpszCode, sValue), m_sFilter(sFilter) {}

TavexData* TavexDataFileName::Clone() {
  return new (std::nothrow)
      TavexDataFileName(m_sName.c_str(), m_sCode.c_str(), m_tValue, m_sFilter);
}

String TavexDataFileName::GetExtension() const { return m_sFilter; }

// --- Font --------------------------------------------------------------------

TavexDataFont::TavexDataFont(const char* lpszName, const char* lpszCode, const String& sFont,
                             int iHeight, int iBold, int iItalic, int iUnderline)
    : TavexDataStringTemplate(lpszName, lpszCode, sFont),
      m_iHeight(iHeight),
      m_iBold(iBold),
      m_iItalic(iItalic),
      m_iUnderline(iUnderline) {}

// Without a face name, no blank after the integers: the text reads back as
// the same font and is written the same way each time.
String TavexDataFont::ToString() {
  String sText;
  sText.format("%d %d %d %d", m_iHeight, m_iBold, m_iItalic, m_iUnderline);
  return m_tValue.empty() ? sText : sText + " " + m_tValue;
}

bool TavexDataFont::FromString(const String& sText) {
  const char* p = sText.data();
  const char* lpEnd = p + sText.size();
  // Each field is stored as soon as it is read.
  int* const lpFields[] = {&m_iHeight, &m_iBold, &m_iItalic, &m_iUnderline};
  for (int* lpField : lpFields)
    if (!ReadInt(p, lpEnd, *lpField)) return false;
  while (p < lpEnd && IsBlank(*p)) ++p;
  const char* lpLineEnd = p;
  while (lpLineEnd < lpEnd && *lpLineEnd != '\n') ++lpLineEnd;
  m_tValue.assign(p, static_cast<String::size_type>(lpLineEnd - p));
  return true;
}

TavexData* TavexDataFont::Clone() {
  return new (std::nothrow) TavexDataFont(m_sName.c_str(), m_sCode.c_str(), m_tValue, m_iHeight,
                                          m_iBold, m_iItalic, m_iUnderline);
}

// --- Date --------------------------------------------------------------------

TavexDataDate::TavexDataDate(const char* lpszName, const char* lpszCode, const String& sValue)
    : TavexDataStringTemplate(lpszName, lpszCode, sValue) {}

int TavexDataDate::Compare(TavexData* lpOther) {
  if (!lpOther || lpOther->GetType() != GetType() || lpOther->GetSubType() != GetSubType())
    return 0;
  TavexDataDate* lpDate = dynamic_cast<TavexDataDate*>(lpOther);
  if (!lpDate) return 0;
  const unsigned __int64 uOther = lpDate->ToTimeStamp();
  const unsigned __int64 uThis = ToTimeStamp();
  if (uOther < uThis) return -1;
  if (uOther > uThis) return 1;
  return 0;
}

TavexData* TavexDataDate::Clone() {
  return new (std::nothrow) TavexDataDate(m_sName.c_str(), m_sCode.c_str(), m_tValue);
}

SYSTEMTIME TavexDataDate::ToSystemTime() {
  SYSTEMTIME stTime = platform::LocalTime();
  if (m_tValue.empty()) return stTime;
  std::memset(&stTime, 0, sizeof stTime);
  // day, month, year, hour, minute, second with one separator between
  // each, as "%02d%c%02d%c%04d%c%02d%c%02d%c%02d" reads them; the reading
  // stops at the end of the text, as sscanf does at a zero.
  int iFields[6] = {0, 0, 0, 0, 0, 0};
  const int iWidths[6] = {2, 2, 4, 2, 2, 2};
  const char* p = m_tValue.c_str();
  const char* lpEnd = p + std::strlen(p);
  for (int i = 0; i < 6; ++i) {
    if (i > 0 && !ScanChar(p, lpEnd)) break;
    if (!ScanInt(p, lpEnd, iWidths[i], iFields[i])) break;
  }
  stTime.wDay = static_cast<WORD>(iFields[0]);
  stTime.wMonth = static_cast<WORD>(iFields[1]);
  stTime.wYear = static_cast<WORD>(iFields[2]);
  stTime.wHour = static_cast<WORD>(iFields[3]);
  stTime.wMinute = static_cast<WORD>(iFields[4]);
  stTime.wSecond = static_cast<WORD>(iFields[5]);
  return stTime;
}

void TavexDataDate::FromSystemTime(SYSTEMTIME stTime) {
  String sText;
  sText.format("%02d/%02d/%04d %02d:%02d:%02d", stTime.wDay, stTime.wMonth, stTime.wYear,
               stTime.wHour, stTime.wMinute, stTime.wSecond);
  Set(sText);
}

unsigned __int64 TavexDataDate::ToTimeStamp() {
  unsigned __int64 uStamp = 0;
  if (!platform::SystemTimeToStamp(ToSystemTime(), uStamp)) return 0;
  return uStamp;
}

void TavexDataDate::FromTimeStamp(unsigned __int64 uStamp) {
  SYSTEMTIME stTime;
  if (!platform::StampToSystemTime(uStamp, stTime)) return;
  FromSystemTime(stTime);
}

// --- Any text item -----------------------------------------------------------

namespace {

template <TavexSubTypeId eSubType>
using TextItem = TavexDataTemplate<String, TAVEXTYPESTRING, eSubType>;

}  // namespace

bool TavexGetTextValue(TavexData* lpTavexData, String& sValue) {
  if (!lpTavexData || lpTavexData->GetType() != TAVEXTYPESTRING) return false;
  switch (lpTavexData->GetSubType()) {
#define VANTORO_TEXT_CASE(sub)                                               \
  case sub:                                                                  \
    if (TextItem<sub>* lpItem = dynamic_cast<TextItem<sub>*>(lpTavexData)) { \
      sValue = lpItem->Get();                                                \
      return true;                                                           \
    }                                                                        \
    return false;
    VANTORO_TEXT_CASE(TAVEXSUBTYPESTRING)
    VANTORO_TEXT_CASE(TAVEXSUBTYPEFONT)
    VANTORO_TEXT_CASE(TAVEXSUBTYPEFILENAME)
    VANTORO_TEXT_CASE(TAVEXSUBTYPEFOLDER)
    VANTORO_TEXT_CASE(TAVEXSUBTYPEDATE)
    VANTORO_TEXT_CASE(TAVEXSUBTYPEMULTILINETEXT)
    VANTORO_TEXT_CASE(TAVEXSUBTYPERESULT)
#undef VANTORO_TEXT_CASE
    default:
      return false;
  }
}
