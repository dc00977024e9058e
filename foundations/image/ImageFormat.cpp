/*
 * Maps a file extension to its format number by a linear search of a fixed table, after
 * lower-casing the text. The file's content plays no part.
 */
#include "ImageFormat.h"

namespace {

struct ExtensionFormat {
  const char* lpszExtension;
  int iFormat;
};

// Extensions here must be lower case, or the lowered input can never equal them. Several may share
// a number: "jpg" and "jpeg" both give CXIMAGE_FORMAT_JPG.
const ExtensionFormat kExtensionFormats[] = {
    {"bmp", CXIMAGE_FORMAT_BMP},   {"gif", CXIMAGE_FORMAT_GIF},   {"jpg", CXIMAGE_FORMAT_JPG},
    {"jpeg", CXIMAGE_FORMAT_JPG},  {"png", CXIMAGE_FORMAT_PNG},   {"ico", CXIMAGE_FORMAT_ICO},
    {"tiff", CXIMAGE_FORMAT_TIF},  {"tif", CXIMAGE_FORMAT_TIF},   {"tga", CXIMAGE_FORMAT_TGA},
    {"pcx", CXIMAGE_FORMAT_PCX},   {"wbmp", CXIMAGE_FORMAT_WBMP}, {"wmf", CXIMAGE_FORMAT_WMF},
    {"emf", CXIMAGE_FORMAT_WMF},   {"jp2", CXIMAGE_FORMAT_JP2},   {"j2k", CXIMAGE_FORMAT_JP2},
    {"jpc", CXIMAGE_FORMAT_JPC},   {"j2c", CXIMAGE_FORMAT_JPC},   {"pgx", CXIMAGE_FORMAT_PGX},
    {"pnm", CXIMAGE_FORMAT_PNM},   {"pgm", CXIMAGE_FORMAT_PNM},   {"ppm", CXIMAGE_FORMAT_PNM},
    {"pbm", CXIMAGE_FORMAT_PNM},   {"ras", CXIMAGE_FORMAT_RAS},   {"webp", CXIMAGE_FORMAT_WEBP},
    {"heic", CXIMAGE_FORMAT_HEIF}, {"heif", CXIMAGE_FORMAT_HEIF}, {"avif", CXIMAGE_FORMAT_AVIF},
};

}  // namespace

int GetImageFormat(String sExtension) {
  // "TIF" becomes "tif" and matches, while ".tif" with its dot falls through to
  // CXIMAGE_FORMAT_UNKNOWN.
  sExtension.lower();
  for (const ExtensionFormat& entry : kExtensionFormats)
    if (sExtension == entry.lpszExtension) return entry.iFormat;
  return CXIMAGE_FORMAT_UNKNOWN;
}
