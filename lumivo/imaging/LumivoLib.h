// What the plug-in may do with a path: its internal type from the user's
// TypesList (TypeExtensionInfos) and the file system, and the type shared
// by a selection. The image library's format number for an extension,
// GetImageFormat, is the image layer's own (ImageFormat.h).
#pragma once

#include <vector>

#include "ImageFormat.h"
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
