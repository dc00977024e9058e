// A computed settings item: its value is worked out by a callback from the
// storage that holds it, each time it is written or printed.
#pragma once

#include "TavexDataText.h"
#include "TavexExport.h"
#include "UtilkitString.h"

class TavexDataStorage;

class TAVEX_API TavexDataResult : public TavexDataStringTemplate<TAVEXSUBTYPERESULT> {
 public:
  // Computes the value into sValue from the item's parent (null for an item
  // without one); lpUserData is the pointer given to the constructor.
  typedef bool (*fnCalcFunc)(TavexDataStorage* lpParent, String& sValue, void* lpUserData);

  // Value and default are the empty text.
  TavexDataResult(const char* lpszName, const char* lpszCode, fnCalcFunc lpfnCalcFunc,
                  void* lpUserData);

  // The freshly computed value.
  String ToString() override;
  // Stores the text, then computes the value again (which replaces it when
  // there is a callback); true.
  bool FromString(const String& sText) override;
  // Calls the callback (its answer is not looked at) without notification;
  // false, with a logged failure, when there is none.
  bool Calc() override;
  // The same callback and user pointer, the value empty until computed.
  TavexData* Clone() override;

 protected:
  fnCalcFunc m_lpfnCalcFunc;
  void* m_lpUserData;
};
