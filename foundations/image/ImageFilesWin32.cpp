/*
 * Reads a disk file into one heap block, and writes one through a temporary file in the target's
 * folder that is then moved over the target. The temporary must be closed before it is moved or
 * deleted, because it is opened with no sharing. Once it exists, each failure path deletes it and
 * keeps the last error for the caller.
 */
#include <windows.h>

#include <new>
#include <string>

#include "ImageFiles.h"

namespace cximage {

namespace {

class FileHandle {
 public:
  explicit FileHandle(HANDLE hFile) : m_hFile(hFile) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool IsValid() const { return m_hFile != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_hFile; }
  bool Close() {
    if (m_hFile == INVALID_HANDLE_VALUE) return true;
    const BOOL bClosed = CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    return bClosed != FALSE;
  }

 private:
  HANDLE m_hFile;
};

// The result keeps its separator: "a\b.bmp" gives "a\". A drive-relative "C:b.bmp" gives "C:",
// because "." could lie on another drive, and the final move does not cross volumes.
std::string FolderOf(const std::string& sPath) {
  const std::string::size_type nSep = sPath.find_last_of("\\/");
  if (nSep != std::string::npos) return sPath.substr(0, nSep + 1);
  if (sPath.size() >= 2 && sPath[1] == ':') return sPath.substr(0, 2);
  return ".";
}

// DeleteFileA may overwrite the last error, so the one that explains the failure is put back.
void DiscardTemporary(const std::string& sTemp) {
  const DWORD dwError = GetLastError();
  DeleteFileA(sTemp.c_str());
  SetLastError(dwError);
}

}  // namespace

bool ReadImageFile(const char* lpszPath, FileBytes& bytes) {
  bytes = FileBytes();
  if (!lpszPath || !*lpszPath) return false;
  const DWORD dwAttributes = GetFileAttributesA(lpszPath);
  if (dwAttributes == INVALID_FILE_ATTRIBUTES || (dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  // Sharing read, write and delete lets other programs keep the file open, or even rename it,
  // during the read. In return its size may change, which the loop below allows for.
  FileHandle file(CreateFileA(lpszPath, GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.IsValid() || GetFileType(file.Get()) != FILE_TYPE_DISK) return false;
  LARGE_INTEGER liSize;
  if (!GetFileSizeEx(file.Get(), &liSize) || liSize.QuadPart <= 0 ||
      static_cast<unsigned long long>(liSize.QuadPart) > kMaxImageFileSize)
    return false;
  const std::size_t size = static_cast<std::size_t>(liSize.QuadPart);
  std::unique_ptr<unsigned char[]> data(new (std::nothrow) unsigned char[size]);
  if (!data) return false;
  std::size_t done = 0;
  while (done < size) {
    DWORD dwRead = 0;
    // The cast to DWORD loses nothing, as size is at most kMaxImageFileSize (512 MB).
    if (!ReadFile(file.Get(), data.get() + done, static_cast<DWORD>(size - done), &dwRead, nullptr))
      return false;
    if (dwRead == 0) break;  // the file shrank meanwhile
    done += dwRead;
  }
  if (done == 0) return false;
  bytes.data = std::move(data);
  bytes.size = done;
  return true;
}

bool ReplaceImageFile(const char* lpszPath, const unsigned char* lpData, std::size_t size) {
  // WriteFile takes a 32-bit length, so a larger size would be cut by the cast below.
  if (!lpszPath || !*lpszPath || !lpData || size == 0 || size > 0xFFFFFFFFu) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Moving over a read-only file may succeed: refuse it as an in-place
  // write would be refused.
  const DWORD dwAttributes = GetFileAttributesA(lpszPath);
  if (dwAttributes != INVALID_FILE_ATTRIBUTES &&
      (dwAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  const std::string sPath(lpszPath);
  char szTemp[MAX_PATH];
  // With 0 as its number argument GetTempFileNameA picks an unused name and creates the empty
  // file, so from here on a failure has a file to delete.
  if (!GetTempFileNameA(FolderOf(sPath).c_str(), "cxi", 0, szTemp)) return false;
  const std::string sTemp(szTemp);
  FileHandle file(CreateFileA(sTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) {
    DiscardTemporary(sTemp);
    return false;
  }
  DWORD dwWritten = 0;
  const bool bWritten =
      WriteFile(file.Get(), lpData, static_cast<DWORD>(size), &dwWritten, nullptr) &&
      dwWritten == size;
  if (!bWritten || !file.Close()) {
    // Does nothing if the close in the condition already ran; after a failed write it releases the
    // handle so that the file can be deleted.
    file.Close();
    DiscardTemporary(sTemp);
    return false;
  }
  if (!MoveFileExA(sTemp.c_str(), lpszPath, MOVEFILE_REPLACE_EXISTING)) {
    DiscardTemporary(sTemp);
    return false;
  }
  return true;
}

}  // namespace cximage
