#include "TestFiles.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "TavexDataStorage.h"

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  fs::path base = fs::temp_directory_path();
  for (;;) {
    std::ostringstream name;
    name << "vantoro-test-" << rd() << "-" << counter++;
    fs::path candidate = base / name.str();
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      m_path = candidate.string();
      break;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only files would stop remove_all on Windows: make them writable.
  for (auto it = fs::recursive_directory_iterator(m_path, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
  fs::remove_all(m_path, ec);
}

std::string TempDir::file(const std::string& name) const {
  return (fs::path(m_path) / name).string();
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool MakeFolder(const std::string& path) {
  std::error_code ec;
  return fs::create_directory(path, ec);
}

bool ReadBytes(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  bytes = all.str();
  return true;
}

std::vector<std::string> TreeLines(TavexDataStorage* lpStorage) {
  std::vector<std::string> lines;
  lpStorage->Iterate(
      [](TavexData* lpTavexData, void* lpLines, void*) {
        static_cast<std::vector<std::string>*>(lpLines)->push_back(lpTavexData->GetPath() + "=" +
                                                                   lpTavexData->ToString());
        return true;
      },
      &lines, nullptr);
  return lines;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

}  // namespace testsupport
