/*
 * Points the table at the linked-in libheif; the static's initialiser runs heif_init once, even
 * when threads race.
 */
#include "ImageHeifLibrary.h"

namespace cximage {

const HeifLibrary* OpenHeifLibrary() {
  static const HeifLibrary* const library = [] {
    static HeifLibrary table;
#define CXIMAGE_HEIF_LINKED(name) table.name = &::name;
    CXIMAGE_HEIF_FUNCTIONS(CXIMAGE_HEIF_LINKED)
#undef CXIMAGE_HEIF_LINKED
    table.heif_init(nullptr);
    return &table;
  }();
  return library;
}

}  // namespace cximage
