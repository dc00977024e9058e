/*
 * Puts test bytes on disk and reads pixels back by saving the image as a bitmap and parsing that
 * file. Failures are recorded with EXPECT, so callers still get a value back.
 */
#include "CxImageTestSupport.h"

#include <gtest/gtest.h>

namespace imagetest {

std::string Write(const testsupport::TempDir& dir, const std::string& name,
                  const std::string& bytes) {
  const std::string path = dir.file(name);
  EXPECT_TRUE(testsupport::WriteBytes(path, bytes));
  return path;
}

Picture Pixels(CxImage& image, const testsupport::TempDir& dir) {
  Picture picture;
  const std::string path = dir.file("readback.bmp");
  std::string bytes;
  EXPECT_TRUE(image.Save(path.c_str(), CXIMAGE_FORMAT_BMP));
  EXPECT_TRUE(testsupport::ReadBytes(path, bytes));
  EXPECT_TRUE(ReadBmp(bytes, picture));
  return picture;
}

}  // namespace imagetest
