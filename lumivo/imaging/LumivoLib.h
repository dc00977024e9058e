// What the plug-in may do with a path: its internal type from the user's
// TypesList (TypeExtensionInfos) and the file system, the type shared by a
// selection, and the image library's format number for an extension.
#pragma once

#include <vector>

#include "UtilkitString.h"

// The internal types of a path.
enum : int {
  LUMIVOTYPE_NONE = 0,    // an unmatched file, a mixed selection, a path not there
  LUMIVOTYPE_FOLDER = 1,  // a folder
  LUMIVOTYPE_TEXT = 2,    // a TypesList row of type "Texte"
  LUMIVOTYPE_IMAGE = 5,   // a TypesList row of type "Images"
};

// 1 for a folder; for a file, the type of the first TypeExtensionInfos row
// whose patterns match the whole path; 0 when none does, and for a path
// whose attributes cannot be read (a vanished file) or a null path.
int GetFileType(const char* lpszPath);

// The type every path of the selection has; 0 for an empty selection, when
// the types differ, or when any path has type 0.
int GetSelectionType(const std::vector<String>& vPaths);

// The image library's format number for an extension given without its
// dot, compared after lower-casing and exactly (1 bmp ... 15 ras); 0 when
// the library is to find the format from the contents.
int GetImageFormat(String sExtension);
