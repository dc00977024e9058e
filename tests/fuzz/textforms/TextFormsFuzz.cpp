// Text forms of every item kind: a text that FromString accepts gives a
// ToString that FromString accepts again and that prints the same, and a
// copy prints the same too. A number that does not parse leaves the
// default.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "TavexData.h"
#include "TavexDataResult.h"
#include "TavexDataStorage.h"
#include "TavexDataTemplate.h"

using fuzzsupport::Show;

namespace {

void CheckItem(TavexData* lpItem, const String& sInput) {
  const String sCode = lpItem->GetCode();
  const String sDefault = lpItem->ToString();
  if (!lpItem->FromString(sInput)) {
    const bool bNumber = lpItem->GetType() == TAVEXTYPEINT || lpItem->GetType() == TAVEXTYPEDOUBLE;
    FUZZ_CHECK(!bNumber || lpItem->ToString() == sDefault, "%s: refused text left %s, not %s",
               sCode.c_str(), Show(lpItem->ToString()).c_str(), Show(sDefault).c_str());
    return;
  }
  const String sFirst = lpItem->ToString();
  FUZZ_CHECK(lpItem->FromString(sFirst), "%s: its own text %s refused", sCode.c_str(),
             Show(sFirst).c_str());
  const String sSecond = lpItem->ToString();
  FUZZ_CHECK(sSecond == sFirst, "%s: %s read back as %s", sCode.c_str(), Show(sFirst).c_str(),
             Show(sSecond).c_str());
  lpItem->ToUserString();
  lpItem->Check();
  // A computed item's copy computes its own value; a storage's copy is
  // checked through its items.
  if (lpItem->GetSubType() == TAVEXSUBTYPERESULT) return;
  std::unique_ptr<TavexData> lpCopy(lpItem->Clone());
  FUZZ_CHECK(lpCopy != nullptr, "%s: no copy", sCode.c_str());
  FUZZ_CHECK(lpCopy->ToString() == sFirst, "%s: the copy of %s prints %s", sCode.c_str(),
             Show(sFirst).c_str(), Show(lpCopy->ToString()).c_str());
  // An empty date reads the clock at each comparison.
  if (!(lpItem->GetSubType() == TAVEXSUBTYPEDATE && sFirst.empty()))
    FUZZ_CHECK(lpItem->Compare(lpCopy.get()) == 0, "%s: %s differs from its copy", sCode.c_str(),
               Show(sFirst).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* lpData, std::size_t nSize) {
  const String sInput(fuzzsupport::Input(lpData, nSize));
  // Every kind of the tree (the list's model items included), a computed
  // item without a callback, the text template on its own (one word) and
  // the plain base item.
  std::unique_ptr<TavexDataStorage> root = fuzzsupport::MakeTree();
  std::vector<TavexData*> vItems;
  root->IterateStructure(
      [](TavexData* lpTavexData, void* lpItems, void*) {
        static_cast<std::vector<TavexData*>*>(lpItems)->push_back(lpTavexData);
        return true;
      },
      &vItems, nullptr);
  TavexDataResult bare("Sans calcul", "Bare", nullptr, nullptr);
  TavexDataTemplate<String, TAVEXTYPESTRING, TAVEXSUBTYPESTRING> word("Mot", "Word", "mot");
  TavexData plain("Base", "Plain", TAVEXTYPEINT, TAVEXSUBTYPEINT);
  vItems.push_back(&bare);
  vItems.push_back(&word);
  vItems.push_back(&plain);
  for (TavexData* lpItem : vItems)
    if (!(lpItem->GetSubType() == TAVEXSUBTYPELIST && fuzzsupport::TooManyRows(sInput)))
      CheckItem(lpItem, sInput);
  return 0;
}
