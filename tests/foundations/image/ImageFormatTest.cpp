/*
 * Checks GetImageFormat against a table of extensions and plain numbers, so renumbering a format
 * fails here. Zero stands for an extension that isn't recognised, which includes the empty string
 * and known names with a leading dot, a trailing space, a wildcard or an extra letter.
 */
#include <gtest/gtest.h>

#include "ImageFormat.h"

TEST(ImageFormat, ExtensionTable) {
  const struct {
    const char* extension;
    int format;
  } cases[] = {
      {"bmp", 1},
      {"gif", 2},
      {"jpg", 3},
      {"jpeg", 3},
      {"png", 4},
      {"ico", 5},
      {"tiff", 6},
      {"tif", 6},
      {"tga", 7},
      {"pcx", 8},
      {"wbmp", 9},
      {"wmf", 10},
      {"emf", 10},
      {"jp2", 11},
      {"j2k", 11},
      {"jpc", 12},
      {"j2c", 12},
      {"pgx", 13},
      {"pnm", 14},
      {"pgm", 14},
      {"ppm", 14},
      {"ras", 15},
      {"pbm", 14},
      {"webp", 16},
      {"heic", 17},
      {"heif", 17},
      {"avif", 18},
      // Compared after lower-casing, exactly.
      {"JPEG", 3},
      {"Png", 4},
      {"jfif", 0},
      {"", 0},
      {".jpg", 0},
      {"jpg ", 0},
      {"jp*", 0},
      {"j?g", 0},
      {"bmpx", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.format, GetImageFormat(c.extension)) << c.extension;
}
