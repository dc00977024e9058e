// Helpers of the tests that go through CxImage: files in a temporary
// folder, and an image's pixels read back through a bitmap it saves.
#pragma once

#include <string>

#include "CxImage.h"
#include "ImageTestFiles.h"
#include "TestSupport.h"

namespace imagetest {

// Writes the bytes as dir/name and returns the path.
std::string Write(const testsupport::TempDir& dir, const std::string& name,
                  const std::string& bytes);

// The image's pixels, through a bitmap saved by the layer.
Picture Pixels(CxImage& image, const testsupport::TempDir& dir);

}  // namespace imagetest
