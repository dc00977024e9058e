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

TEST(OneHeap, LibraryAndProgramShareTheRuntimeHeap) {
  EXPECT_EQ(TavexHeapHandle(), _get_heap_handle());
  EXPECT_TRUE(HeapValidate(CrtHeap(), 0, nullptr));
}

}  // namespace
#endif
