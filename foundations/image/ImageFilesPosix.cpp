/*
 * Reads a whole regular file into one heap block, and writes one by filling a temporary file in
 * the target's folder, closing it and renaming it over the target. Until that rename the old
 * target stays as it was. An owning wrapper closes the descriptor on early returns.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

#include "ImageFiles.h"

namespace cximage {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  bool IsValid() const { return m_fd >= 0; }
  int Get() const { return m_fd; }
  // Marks the descriptor closed whatever close returns, so the destructor cannot close it again.
  // The result matters after writing, since some write errors show up only here.
  bool Close() {
    if (m_fd < 0) return true;
    const int result = ::close(m_fd);
    m_fd = -1;
    return result == 0;
  }

 private:
  int m_fd;
};

std::string FolderOf(const std::string& sPath) {
  const std::string::size_type nSep = sPath.find_last_of('/');
  return nSep == std::string::npos ? std::string(".") : sPath.substr(0, nSep + 1);
}

}  // namespace

bool ReadImageFile(const char* lpszPath, FileBytes& bytes) {
  bytes = FileBytes();
  if (!lpszPath || !*lpszPath) return false;
  Descriptor file(::open(lpszPath, O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (!file.IsValid() || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
      static_cast<unsigned long long>(st.st_size) > kMaxImageFileSize)
    return false;
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  std::unique_ptr<unsigned char[]> data(new (std::nothrow) unsigned char[size]);
  if (!data) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(file.Get(), data.get() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // The file shrank after fstat: what was read is kept and size becomes done, not the allocated
    // length.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done == 0) return false;
  bytes.data = std::move(data);
  bytes.size = done;
  return true;
}

bool ReplaceImageFile(const char* lpszPath, const unsigned char* lpData, std::size_t size) {
  if (!lpszPath || !*lpszPath || !lpData || size == 0) {
    errno = EINVAL;
    return false;
  }
  // rename needs write permission on the folder, not on the target, so a read-only target would be
  // replaced unless refused here. When stat fails, as for a new file, the write goes on.
  struct stat st;
  // A file without any write permission is read-only, even for root.
  if (::stat(lpszPath, &st) == 0 &&
      (S_ISDIR(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
    errno = EACCES;
    return false;
  }
  std::string sTemp = FolderOf(lpszPath) + ".cxiXXXXXX";
  Descriptor file(::mkstemp(&sTemp[0]));
  if (!file.IsValid()) return false;
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < size) {
    const ssize_t n = ::write(file.Get(), lpData + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure, or the loop could spin forever.
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // mkstemp creates the file with mode 0600, which the rename would carry over to the target.
  ok = ok && ::fchmod(file.Get(), 0644) == 0;
  // Close comes first in the expression so that it runs even after a failed write.
  ok = file.Close() && ok;
  if (!ok || ::rename(sTemp.c_str(), lpszPath) != 0) {
    // unlink may change errno, so the first error is saved around it.
    const int error = errno;
    ::unlink(sTemp.c_str());
    errno = error;
    return false;
  }
  return true;
}

}  // namespace cximage
