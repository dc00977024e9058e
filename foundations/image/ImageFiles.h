// Whole-file reads and all-or-nothing writes for the image layer.
#pragma once

#include <cstddef>
#include <memory>

namespace cximage {

// Files above this size are not read: no picture within the pixel limit
// needs more.
const std::size_t kMaxImageFileSize = 512u * 1024u * 1024u;

// A file's bytes in one block.
struct FileBytes {
  std::unique_ptr<unsigned char[]> data;
  std::size_t size = 0;
};

// Reads a whole regular file, sharing it with other readers and writers.
// False for a missing path, a folder, a file another handle holds
// exclusively, an empty or too large file, or a read error.
bool ReadImageFile(const char* lpszPath, FileBytes& bytes);

// Writes the bytes to a new file beside the target and moves it over the
// target in one step. A read-only target, a folder at the path or a missing
// folder give false, and no file is left behind.
bool ReplaceImageFile(const char* lpszPath, const unsigned char* lpData, std::size_t size);

}  // namespace cximage
