// The numeric settings items. They differ mostly in their sub type, which
// decides the control a generated dialog builds for them, and in the few
// operations each overrides. Every constructor takes the name and the code,
// then the class's own arguments; value and default both come from the
// value argument.
#pragma once

#include "TavexDataTemplate.h"
#include "TavexExport.h"

// An integer, edited in an edit field.
class TAVEX_API TavexDataInt : public TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPEINT> {
 public:
  TavexDataInt(const char* lpszName, const char* lpszCode, int iValue);
  TavexData* Clone() override;
};

// A boolean as an integer: 0 is false, anything else true, stored as given
// (Set(5) keeps 5). Reads and prints numbers only.
class TAVEX_API TavexDataBool : public TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPEBOOL> {
 public:
  TavexDataBool(const char* lpszName, const char* lpszCode, int iValue);
  TavexData* Clone() override;
};

// The three bounded integers are alike; their sub types choose a spin
// field, a progress bar and a track bar. Set accepts any value; Check
// tells whether it lies within min..max, both included.

class TAVEX_API TavexDataBornedInt
    : public TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPEBORNEDINT> {
 public:
  TavexDataBornedInt(const char* lpszName, const char* lpszCode, int iValue, int iMin, int iMax);
  bool Check() override;
  TavexData* Clone() override;
  int GetMin() const { return m_iMin; }
  int GetMax() const { return m_iMax; }

 protected:
  int m_iMin;
  int m_iMax;
};

class TAVEX_API TavexDataProgress
    : public TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPEPROGRESS> {
 public:
  TavexDataProgress(const char* lpszName, const char* lpszCode, int iValue, int iMin, int iMax);
  bool Check() override;
  TavexData* Clone() override;
  int GetMin() const { return m_iMin; }
  int GetMax() const { return m_iMax; }

 protected:
  int m_iMin;
  int m_iMax;
};

class TAVEX_API TavexDataRangedInt
    : public TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPERANGEDINT> {
 public:
  TavexDataRangedInt(const char* lpszName, const char* lpszCode, int iValue, int iMin, int iMax);
  bool Check() override;
  TavexData* Clone() override;
  int GetMin() const { return m_iMin; }
  int GetMax() const { return m_iMax; }

 protected:
  int m_iMin;
  int m_iMax;
};

// A colour reference: red in bits 0-7, green 8-15, blue 16-23. Shown as
// "#RRGGBB".
class TAVEX_API TavexDataColor : public TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPECOLOR> {
 public:
  TavexDataColor(const char* lpszName, const char* lpszCode, int iValue);
  String ToUserString() override;
  TavexData* Clone() override;
};

// The word of the hot-key control: the virtual-key code in bits 0-7, the
// modifiers in bits 8-15 (0x01 shift, 0x02 control, 0x04 alt, 0x08
// extended); 0 is no hot key. Shown as the translated modifiers followed
// by the keyboard's name of the key.
class TAVEX_API TavexDataHotKey : public TavexDataTemplate<int, TAVEXTYPEINT, TAVEXSUBTYPEHOTKEY> {
 public:
  TavexDataHotKey(const char* lpszName, const char* lpszCode, int iValue);
  String ToUserString() override;
  TavexData* Clone() override;
};

// A floating-point number, printed as printf's %g at 6 significant digits
// until SetPrecision changes the notation.
class TAVEX_API TavexDataDouble
    : public TavexDataTemplate<double, TAVEXTYPEDOUBLE, TAVEXSUBTYPEDOUBLE> {
 public:
  TavexDataDouble(const char* lpszName, const char* lpszCode, double dValue);
  // Keeps both arguments for copies. bFixed true switches the output to
  // fixed notation for good (false never switches it back); iPrecision > 0
  // sets the precision (significant digits in general notation, digits
  // after the point in fixed notation), otherwise it stays. Always true.
  bool SetPrecision(bool bFixed, int iPrecision);
  // The copy gets SetPrecision with the arguments of the last call here.
  TavexData* Clone() override;

 protected:
  bool m_bFixed;
  int m_iPrecision;
};

// Any integer item, whatever its class: every integer sub type (booleans,
// bounded integers, colours, hot keys, choices) is its own instantiation of
// the integer template, so code that only knows "an integer item" goes
// through these. False, with nothing read or changed, for a null item or
// an item of another kind.
TAVEX_API bool TavexGetIntValue(TavexData* lpTavexData, int& iValue);
// Set of the item's own class (notifies when the value changes).
TAVEX_API bool TavexSetIntValue(TavexData* lpTavexData, int iValue);
// The limits of a bounded integer (spin field, progress bar, track bar),
// whatever its class. False, with nothing written, for a null item or an
// item without limits.
TAVEX_API bool TavexGetIntBounds(TavexData* lpTavexData, int& iMin, int& iMax);
