// The settings library and its users allocate through the one C runtime
// heap: an item made here is freed by the library and the reverse.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <malloc.h>
#include <windows.h>

#include "TavexDll.h"

namespace {

HANDLE CrtHeap() { return reinterpret_cast<HANDLE>(_get_heap_handle()); }

TEST(OneHeap, LibraryFreesWhatTheProgramMade) {
  TavexDataStorage* root = new TavexDataStorage("Racine", "Root");
  TavexData* item = new TavexDataInt("Largeur", "Width", 640);
  ASSERT_TRUE(HeapValidate(CrtHeap(), 0, item));
  ASSERT_EQ(root->Add(item, 0), item);
  TavexDataStorage* inner = new TavexDataStorage("Avanc\xE9", "Advanced");
  root->Add(inner, 0);
  inner->Add(new TavexDataDouble("Zoom", "Zoom", 1.5), 0);
  // The storage's destructor runs in the library and deletes both items.
  delete root;
  EXPECT_TRUE(HeapValidate(CrtHeap(), 0, nullptr));
}

TEST(OneHeap, ProgramFreesWhatTheLibraryMade) {
  TavexDataInt source("Largeur", "Width", 640);
  source.Set(800);
  // Clone allocates inside the library.
  TavexData* copy = source.Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(HeapValidate(CrtHeap(), 0, copy));
  EXPECT_EQ(copy->ToString(), "800");
  String text = copy->ToString();  // a String built in the library
  delete copy;
  text += " pixels";
  EXPECT_EQ(text, "800 pixels");
  EXPECT_TRUE(HeapValidate(CrtHeap(), 0, nullptr));
}

TEST(OneHeap, TreesAndTextsCrossTheBoundaryBothWays) {
  // Items made here, rows and copies made by the library, all freed here.
  TavexDataStorage* root = new TavexDataStorage("Racine", "Root");
  root->Add(new TavexDataString("Nom", "Name", String(300, 'n')), 0);
  TavexDataList* list = new TavexDataList("Profils", "Profiles", "Profil", 0);
  root->Add(list, 0);
  list->Add(new TavexDataString("Nom", "Name", "Web"), 0);
  list->Add(new TavexDataInt("Qualit\xE9", "Quality", 60), 0);
  list->PrepareColumns();
  ASSERT_TRUE(list->FromString("3 0 1 0"));
  TavexData* copy = root->Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(HeapValidate(CrtHeap(), 0, copy));
  EXPECT_TRUE(HeapValidate(CrtHeap(), 0, list->GetStorage(2)));
  // A text made by the library, grown and freed here.
  String name = root->GetString("Name");
  name += " (copie)";
  EXPECT_EQ(name.size(), 308u);
  EXPECT_TRUE(list->DeleteItem(0));
  delete root;
  TavexDataList* copiedList =
      static_cast<TavexDataList*>(TavexGet(static_cast<TavexDataStorage*>(copy), "Profiles"));
  ASSERT_NE(copiedList, nullptr);
  EXPECT_EQ(copiedList->GetNbItems(), 3);
  EXPECT_EQ(copiedList->GetItem(2, 0), "Web");
  delete copy;
  EXPECT_TRUE(HeapValidate(CrtHeap(), 0, nullptr));
}

TEST(OneHeap, LibraryAndProgramShareTheRuntimeHeap) {
  EXPECT_EQ(TavexHeapHandle(), _get_heap_handle());
  EXPECT_TRUE(HeapValidate(CrtHeap(), 0, nullptr));
}

}  // namespace
#endif
