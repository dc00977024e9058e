// The class template of the value items: numbers (the integer items of
// type 1 and the floating-point item of type 2) and texts (type 3, whose
// classes build on it through TavexDataStringTemplate).
//
// The members are compiled once, in the library, for the instantiations
// declared at the end of this header (every integer sub type, including
// the choice items, the floating-point one and every text sub type);
// programs that link the library use those, and no other instantiation
// exists.
#pragma once

#include "TavexData.h"
#include "TavexExport.h"
#include "UtilkitString.h"

template <typename T, TavexTypeId eType, TavexSubTypeId eSubType>
class TavexDataTemplate : public TavexData {
 public:
  // Value and default both from tValue.
  TavexDataTemplate(const char* lpszName, const char* lpszCode, const T& tValue);
  ~TavexDataTemplate() override;

  // Integers in decimal; floating-point numbers as printf's %g at 6
  // significant digits unless the formatter was changed; always with "."
  // as the decimal point, whatever the process locale. Texts unchanged.
  String ToString() override;
  // Puts the default back (silently), then reads a number: blanks, an
  // optional sign, decimal digits (floating-point: with an optional
  // fraction and exponent); the rest of the text is ignored. False, with
  // the default kept, when there is no number or it is out of range;
  // otherwise Set of the number.
  // Texts read one word instead (blanks skipped, up to the next blank);
  // false, with the default kept, when there is none. The text classes
  // replace both operations by the whole-text form of
  // TavexDataStringTemplate.
  bool FromString(const String& sText) override;
  // Restores the default; notifies when the value changed.
  void Reset() override;
  // Against an item of the same type and sub type: -1 when its value is
  // smaller than this one's, 1 when greater, 0 when equal; 0 otherwise.
  // Texts compare as unsigned bytes, case-sensitive, a prefix being the
  // smaller.
  int Compare(TavexData* lpOther) override;
  // A template item with the current value as value and default.
  TavexData* Clone() override;

  virtual T Get();
  // Stores the value, notifying when it changed (texts: any difference,
  // letter case included); no bounds are enforced. Always true.
  virtual bool Set(const T& tValue);

 protected:
  T m_tValue;
  T m_tDefault;
  // The output formatter: fixed notation instead of the general one, and
  // the precision (significant digits in general notation, digits after
  // the point in fixed notation). Only the floating-point item changes
  // them.
  bool m_bFormatFixed;
  int m_iFormatPrecision;
};

extern template class TAVEX_API TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPEINT>;
extern template class TAVEX_API TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPEBOOL>;
extern template class TAVEX_API TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPEBORNEDINT>;
extern template class TAVEX_API TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPEPROGRESS>;
extern template class TAVEX_API TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPERANGEDINT>;
extern template class TAVEX_API TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPECHOICELIST>;
extern template class TAVEX_API TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPEREFERENCEINLIST>;
extern template class TAVEX_API TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPECOLOR>;
extern template class TAVEX_API TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPEHOTKEY>;
extern template class TAVEX_API TavexDataTemplate<double, TAVEXTYPEDOUBLE, TAVEXSUBTYPEDOUBLE>;
extern template class TAVEX_API TavexDataTemplate<String, TAVEXTYPESTRING, TAVEXSUBTYPESTRING>;
extern template class TAVEX_API TavexDataTemplate<String, TAVEXTYPESTRING, TAVEXSUBTYPEFONT>;
extern template class TAVEX_API TavexDataTemplate<String, TAVEXTYPESTRING, TAVEXSUBTYPEFILENAME>;
extern template class TAVEX_API TavexDataTemplate<String, TAVEXTYPESTRING, TAVEXSUBTYPEFOLDER>;
extern template class TAVEX_API TavexDataTemplate<String, TAVEXTYPESTRING, TAVEXSUBTYPEDATE>;
extern template class TAVEX_API
    TavexDataTemplate<String, TAVEXTYPESTRING, TAVEXSUBTYPEMULTILINETEXT>;
extern template class TAVEX_API TavexDataTemplate<String, TAVEXTYPESTRING, TAVEXSUBTYPERESULT>;
