// The choice items: integer items whose value is picked from a set of
// alternatives, each with a value and a text; a generated dialog shows
// them as a drop-down list. The alternatives come from a fixed table
// (TavexDataChoiceList) or are the rows of a list item
// (TavexDataReferenceInList).
#pragma once

#include <vector>

#include "TavexDataTemplate.h"
#include "TavexExport.h"
#include "UtilkitString.h"

class TavexDataList;

// The integer template with the three choice operations. On its own it
// describes a single alternative.
template <TavexSubTypeId eSubType>
class TavexDataChoiceTemplate : public TavexDataTemplate<int, TAVEXTYPEINT, eSubType> {
 public:
  TavexDataChoiceTemplate(const char* lpszName, const char* lpszCode, int iValue);

  // The value of the alternative with that index (0 to GetChoiceSize() - 1).
  virtual int GetChoiceValue(int iIndex);
  // The text of the alternative whose value is iValue (a value, not an
  // index).
  virtual String GetChoiceName(int iValue);
  // The number of alternatives.
  virtual int GetChoiceSize();
};

extern template class TAVEX_API TavexDataChoiceTemplate<TAVEXSUBTYPECHOICELIST>;
extern template class TAVEX_API TavexDataChoiceTemplate<TAVEXSUBTYPEREFERENCEINLIST>;

// One row of a creator's table of alternatives, normally static data.
struct CHOICELIST {
  int iValue;            // stored in the item when this alternative is chosen
  const char* lpszName;  // the alternative's text
};

// The item's own copy of one row.
struct CHOICE {
  int iValue;
  String sName;
};

// Alternatives from a fixed table. The value is neither checked nor
// corrected when it is set: a value that no alternative has is kept,
// shows the "buggy value" text and fails Check.
class TAVEX_API TavexDataChoiceList : public TavexDataChoiceTemplate<TAVEXSUBTYPECHOICELIST> {
 public:
  // Copies rows 0 to iNbChoices - 1 of the table, which must stay valid for
  // as long as the item or a copy may be copied again (copies rebuild their
  // alternatives from it).
  TavexDataChoiceList(const char* lpszName, const char* lpszCode, int iValue,
                      CHOICELIST* lpChoiceList, int iNbChoices);
  ~TavexDataChoiceList() override;
  TavexDataChoiceList(const TavexDataChoiceList&) = delete;
  TavexDataChoiceList& operator=(const TavexDataChoiceList&) = delete;

  // -1 for an index outside the alternatives.
  int GetChoiceValue(int iIndex) override;
  // The first alternative with that value, as stored (not translated); the
  // translated "buggy value" text when none has it.
  String GetChoiceName(int iValue) override;
  int GetChoiceSize() override;

  // True when some alternative has the current value.
  bool Check() override;
  // The name of the current value's alternative.
  String ToUserString() override;
  // Same name, code, current value, table and count.
  TavexData* Clone() override;

 protected:
  CHOICELIST* m_lpChoiceList;  // the creator's table, not owned
  int m_iNbChoices;
  std::vector<CHOICE*> m_vChoices;  // owned, in table order
};

// Alternatives that are the rows of a list item: the value is the row
// identifier of the chosen row, which stays with its row while other rows
// come and go. The list is not owned and must outlive the reference and
// its copies.
class TAVEX_API TavexDataReferenceInList
    : public TavexDataChoiceTemplate<TAVEXSUBTYPEREFERENCEINLIST> {
 public:
  TavexDataReferenceInList(const char* lpszName, const char* lpszCode, int iValue,
                           TavexDataList* lpTavexDataList);

  // The identifier of the row with that index; -1 past the last row.
  int GetChoiceValue(int iIndex) override;
  // The display text of the first column of the row with that identifier;
  // the translated "# Reference Invalide #" when no row has it.
  String GetChoiceName(int iValue) override;
  // The number of rows.
  int GetChoiceSize() override;

  // True when some row has the current value as identifier.
  bool Check() override;
  String ToUserString() override;
  // Same name, code and current value, referring to the same list.
  TavexData* Clone() override;

  TavexDataList* GetList() const { return m_lpTavexDataList; }

 protected:
  TavexDataList* m_lpTavexDataList;  // not owned
};
