// The image library's format numbers, and the mapping from a file
// extension to one of them.
#pragma once

#include "UtilkitString.h"

// Format numbers as the loader and the saver take them. 0 lets the loader
// find the format from the file's content.
enum CxImageFormat {
  CXIMAGE_FORMAT_UNKNOWN = 0,
  CXIMAGE_FORMAT_BMP = 1,
  CXIMAGE_FORMAT_GIF = 2,
  CXIMAGE_FORMAT_JPG = 3,
  CXIMAGE_FORMAT_PNG = 4,
  CXIMAGE_FORMAT_ICO = 5,
  CXIMAGE_FORMAT_TIF = 6,
  CXIMAGE_FORMAT_TGA = 7,
  CXIMAGE_FORMAT_PCX = 8,
  CXIMAGE_FORMAT_WBMP = 9,
  CXIMAGE_FORMAT_WMF = 10,
  CXIMAGE_FORMAT_JP2 = 11,
  CXIMAGE_FORMAT_JPC = 12,
  CXIMAGE_FORMAT_PGX = 13,
  CXIMAGE_FORMAT_PNM = 14,
  CXIMAGE_FORMAT_RAS = 15,
  CXIMAGE_FORMAT_WEBP = 16,
  CXIMAGE_FORMAT_HEIF = 17,
  CXIMAGE_FORMAT_AVIF = 18,
  CXIMAGE_FORMAT_LAST = CXIMAGE_FORMAT_AVIF,
};

// The format number for a file extension given without its dot, compared
// after lower-casing, exactly; 0 for any extension not in the table.
int GetImageFormat(String sExtension);
