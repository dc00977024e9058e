// The settings items whose value is a text: single-line and multi-line
// texts, file and folder paths, fonts and dates. Their sub types choose the
// control of a generated dialog; the font, file-name and date items add
// fields and operations of their own. The computed item is in
// TavexDataResult.h.
//
// Every constructor takes the name and the code, then the value and the
// class's own arguments; value and default both come from the value.
#pragma once

#include "Platform.h"
#include "TavexDataTemplate.h"
#include "TavexExport.h"
#include "UtilkitString.h"

// The text items' common layer: the whole value is the text form.
template <TavexSubTypeId eSubType>
class TavexDataStringTemplate : public TavexDataTemplate<String, TAVEXTYPESTRING, eSubType> {
 public:
  TavexDataStringTemplate(const char* lpszName, const char* lpszCode, const String& sValue);

  // The value itself, blanks and line breaks included.
  String ToString() override;
  // Stores the whole text as the value, without notification; true.
  bool FromString(const String& sText) override;
  // An item of this layer with the current value as value and default.
  TavexData* Clone() override;
};

extern template class TAVEX_API TavexDataStringTemplate<TAVEXSUBTYPESTRING>;
extern template class TAVEX_API TavexDataStringTemplate<TAVEXSUBTYPEFONT>;
extern template class TAVEX_API TavexDataStringTemplate<TAVEXSUBTYPEFILENAME>;
extern template class TAVEX_API TavexDataStringTemplate<TAVEXSUBTYPEFOLDER>;
extern template class TAVEX_API TavexDataStringTemplate<TAVEXSUBTYPEDATE>;
extern template class TAVEX_API TavexDataStringTemplate<TAVEXSUBTYPEMULTILINETEXT>;
extern template class TAVEX_API TavexDataStringTemplate<TAVEXSUBTYPERESULT>;

// A single-line text, edited in an edit field.
class TAVEX_API TavexDataString : public TavexDataStringTemplate<TAVEXSUBTYPESTRING> {
 public:
  TavexDataString(const char* lpszName, const char* lpszCode, const String& sValue);
  TavexData* Clone() override;
};

// A font: the value is the face name; the height is a logical font height
// (negative for a character height); bold, italic and underline are 0 or
// nonzero and kept as given. Get, Set, Reset and Compare see the face name
// only: Reset does not restore the other fields.
class TAVEX_API TavexDataFont : public TavexDataStringTemplate<TAVEXSUBTYPEFONT> {
 public:
  TavexDataFont(const char* lpszName, const char* lpszCode, const String& sFont, int iHeight,
                int iBold, int iItalic, int iUnderline);

  // "height bold italic underline face", the integers in decimal as
  // stored, separated by single blanks; without a face name, the four
  // integers alone.
  String ToString() override;
  // Reads the four integers in that order, each after blanks, then takes
  // the rest of the line after blanks as the face name, silently. False
  // when an integer is missing: those read before it are kept, the face
  // name is unchanged. Nothing after the integers gives an empty face name.
  bool FromString(const String& sText) override;
  // The face name as value and default, the other fields carried over.
  TavexData* Clone() override;

  int GetHeight() const { return m_iHeight; }
  void SetHeight(int iHeight) { m_iHeight = iHeight; }
  String GetFont() const { return m_tValue; }
  // Without notification.
  void SetFont(const String& sFont) { m_tValue = sFont; }
  bool GetBold() const { return m_iBold != 0; }
  void SetBold(int iBold) { m_iBold = iBold; }
  bool GetItalic() const { return m_iItalic != 0; }
  void SetItalic(int iItalic) { m_iItalic = iItalic; }
  bool GetUnderline() const { return m_iUnderline != 0; }
  void SetUnderline(int iUnderline) { m_iUnderline = iUnderline; }

 protected:
  int m_iHeight;
  int m_iBold;
  int m_iItalic;
  int m_iUnderline;
};

// A file path, chosen with the open-file dialog and its filter ("|"
// between the parts, e.g. "Logs (*.log)|*.log|Tous (*.*)|*.*").
class TAVEX_API TavexDataFileName : public TavexDataStringTemplate<TAVEXSUBTYPEFILENAME> {
 public:
  TavexDataFileName(const char* lpszName, const char* lpszCode, const String& sValue,
                    const String& sFilter);
  // The copy keeps the filter.
  TavexData* Clone() override;
  // The filter given at construction.
  virtual String GetExtension() const;

 protected:
  String m_sFilter;
};

// A folder path, chosen with the folder browser.
class TAVEX_API TavexDataFolder : public TavexDataStringTemplate<TAVEXSUBTYPEFOLDER> {
 public:
  TavexDataFolder(const char* lpszName, const char* lpszCode, const String& sValue);
  TavexData* Clone() override;
};

// A local date and time, "dd/mm/yyyy hh:mm:ss" (05/03/2004 08:09:10), or
// the empty text, which stands for the current local time in every
// conversion.
class TAVEX_API TavexDataDate : public TavexDataStringTemplate<TAVEXSUBTYPEDATE> {
 public:
  TavexDataDate(const char* lpszName, const char* lpszCode, const String& sValue);

  // Against another date: their stamps, -1 when the other's is smaller,
  // 1 when greater, 0 when equal; 0 for any other item.
  int Compare(TavexData* lpOther) override;
  TavexData* Clone() override;

  // The value as broken-down time. A non-empty value is read as day,
  // month, year, hour, minute and second (2, 2, 4, 2, 2 and 2 digits at
  // most) with any one character between them; fields that cannot be read,
  // the day of the week and the milliseconds are 0. Nothing is checked:
  // 31/02/2005 gives day 31 of month 2.
  SYSTEMTIME ToSystemTime();
  // Writes "dd/mm/yyyy hh:mm:ss" of the time through Set (notifies when
  // the text changes); the day of the week and the milliseconds are
  // dropped.
  void FromSystemTime(SYSTEMTIME stTime);
  // The value as 100-ns intervals since 1601-01-01, the local fields taken
  // as they are (it orders dates, it is not a universal time); 0 when the
  // fields are not a valid time (a month 0, a day 31 of February).
  unsigned __int64 ToTimeStamp();
  // The inverse, through FromSystemTime; a stamp that is not a time (from
  // 2^63 on) leaves the value unchanged.
  void FromTimeStamp(unsigned __int64 uStamp);
};

// A multi-line text, edited in a multi-line edit field.
class TAVEX_API TavexDataMultilineText : public TavexDataStringTemplate<TAVEXSUBTYPEMULTILINETEXT> {
 public:
  TavexDataMultilineText(const char* lpszName, const char* lpszCode, const String& sValue);
  TavexData* Clone() override;
};

// Any text item, whatever its class (sub types 11 to 17, the computed item
// included): its Get() into sValue. False, with sValue unchanged, for a
// null item or an item of another kind.
TAVEX_API bool TavexGetTextValue(TavexData* lpTavexData, String& sValue);
