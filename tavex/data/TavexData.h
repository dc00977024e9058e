// The base of every settings item: its identity (code and name), its kind
// (type and sub type), a word of flags and the link to the storage that
// holds it, with the virtual operations through which the tree services,
// the files and the dialogs handle any item without knowing its class.
#pragma once

#include "CCondition.h"
#include "TavexExport.h"
#include "UtilkitString.h"

// How an item's value is held.
enum TavexTypeId : int {
  TAVEXTYPEINT = 1,      // 32-bit signed integer
  TAVEXTYPEDOUBLE = 2,   // 64-bit floating-point number
  TAVEXTYPESTRING = 3,   // String
  TAVEXTYPESTORAGE = 4,  // containers: storages and lists
};

// Which class an item is; code elsewhere tests it instead of asking the
// class.
enum TavexSubTypeId : int {
  TAVEXSUBTYPEINT = 1,
  TAVEXSUBTYPEBOOL = 2,
  TAVEXSUBTYPEBORNEDINT = 3,
  TAVEXSUBTYPEPROGRESS = 4,
  TAVEXSUBTYPERANGEDINT = 5,
  TAVEXSUBTYPECHOICELIST = 6,
  TAVEXSUBTYPEREFERENCEINLIST = 7,
  TAVEXSUBTYPECOLOR = 8,
  TAVEXSUBTYPEHOTKEY = 9,
  TAVEXSUBTYPEDOUBLE = 10,
  TAVEXSUBTYPESTRING = 11,
  TAVEXSUBTYPEFONT = 12,
  TAVEXSUBTYPEFILENAME = 13,
  TAVEXSUBTYPEFOLDER = 14,
  TAVEXSUBTYPEDATE = 15,
  TAVEXSUBTYPEMULTILINETEXT = 16,
  TAVEXSUBTYPERESULT = 17,
  TAVEXSUBTYPESTORAGE = 18,
  TAVEXSUBTYPELIST = 19,
};

class TavexDataStorage;

// Change notification: an optional callback with its data, called by
// Notify. Copies share the callback.
class TAVEX_API CNotifier {
 public:
  typedef bool (*fnNotify)(CNotifier* lpNotifier, void* lpData);

  CNotifier();

  // Stores the callback and its data, replacing any previous one.
  void OnNotify(fnNotify fnCallback, void* lpData);
  // The callback's answer; true when there is none.
  bool Notify();

 protected:
  fnNotify m_fnNotify;
  void* m_lpNotifyData;
};

// The condition that governs an item (whether its control is enabled).
// The condition is not owned.
class TAVEX_API CConditionable {
 public:
  CConditionable();

  // Stores the condition and whether its answer is inverted; replacing a
  // condition writes a warning first.
  void SetCondition(CCondition* lpCondition, bool bInvert = false);
  // True without a condition; otherwise its answer, negated when inverted.
  bool Validate();
  // The condition (null for none) and whether its answer is inverted.
  CCondition* GetCondition() const { return m_lpCondition; }
  bool IsConditionInverted() const { return m_bInvert; }

 protected:
  CCondition* m_lpCondition;
  bool m_bInvert;
};

// Comparison stub.
class TAVEX_API CComparable {
 public:
  int CompareTo(CComparable* lpOther);    // 0
  bool CanCompare(CComparable* lpOther);  // false
};

class TAVEX_API TavexData : public CNotifier, public CConditionable, public CComparable {
 public:
  // A detached item. A null name gives "ERROR: <code>: lpszName is NULL",
  // which then shows as the item's label.
  TavexData(const char* lpszName, const char* lpszCode, TavexTypeId eType, TavexSubTypeId eSubType);
  // Does not detach the item from its parent.
  virtual ~TavexData();

  // The value as text for files and the command line ("Dummy" here).
  virtual String ToString();
  // The value as text for people (ToString unless overridden).
  virtual String ToUserString();
  // Sets the value from a text of the ToString form; true on success.
  virtual bool FromString(const String& sText);
  // Puts the default value back.
  virtual void Reset();
  // Recomputes a computed value; true when something was computed.
  virtual bool Calc();
  // True when the current value is acceptable.
  virtual bool Check();
  // Orders two items of the same type and sub type by value: -1 when the
  // other's value is smaller than this one's, 1 when greater, 0 when equal
  // or not comparable.
  virtual int Compare(TavexData* lpOther);
  // A new detached item of the same class, owned by the caller: same name
  // and code, the current value as value and default, the construction
  // parameters carried over; no parent, condition or callback, flags 0.
  // Within the copy of a storage, each item is governed as its source item
  // is (TavexDataStorage::Clone).
  virtual TavexData* Clone();

  TavexTypeId GetType() const { return m_eType; }
  TavexSubTypeId GetSubType() const { return m_eSubType; }
  String GetCode() const { return m_sCode; }
  bool SetCode(const String& sCode);
  String GetName() const { return m_sName; }
  bool SetName(const String& sName);
  unsigned int GetFlags() const { return m_fFlags; }
  bool SetFlags(unsigned int fFlags);
  // True when any bit of fFlags is set.
  bool IsFlagSet(unsigned int fFlags) const { return (m_fFlags & fFlags) != 0; }

  // The codes from the root down to this item, joined with ".".
  String GetPath() const;
  TavexDataStorage* GetParent() const { return m_lpParent; }
  // The topmost ancestor; the item itself when it has no parent. A detached
  // value item is its own root too: the pointer is then the item's own
  // address and must only be used as a TavexData*.
  TavexDataStorage* GetRoot();
  // True when the code is made of ASCII letters and digits only; logs the
  // first other character.
  bool CheckCodeSyntax() const;

 protected:
  // After a change of the value: this item's Notify, then its parent's.
  void NotifyChange();

  TavexTypeId m_eType;
  TavexSubTypeId m_eSubType;
  String m_sName;
  String m_sCode;
  unsigned int m_fFlags;
  TavexDataStorage* m_lpParent;  // not owned

  friend class TavexDataStorage;  // sets m_lpParent
};
