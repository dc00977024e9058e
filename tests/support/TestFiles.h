// Helpers shared by the test programs and the fuzzing harnesses (which do
// not link GoogleTest): temporary folders, whole-file reads and writes, and
// the values of a settings tree.
#pragma once

#include <string>
#include <vector>

class TavexDataStorage;

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's path, with the system's separator, without a trailing one.
  const std::string& path() const { return m_path; }
  // path() + separator + name.
  std::string file(const std::string& name) const;

 private:
  std::string m_path;
};

// Writes bytes to a file, replacing it; false on failure.
bool WriteBytes(const std::string& path, const std::string& bytes);
// Reads a whole file; false when it cannot be opened.
bool ReadBytes(const std::string& path, std::string& bytes);
bool FileExists(const std::string& path);
// Creates one folder; false when it cannot be made (or is there already).
bool MakeFolder(const std::string& path);

// Every item of the tree as "path=text", in the order of Iterate.
std::vector<std::string> TreeLines(TavexDataStorage* lpStorage);

}  // namespace testsupport
