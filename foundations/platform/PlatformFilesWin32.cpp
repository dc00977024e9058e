// Whole-file reads and atomic replacement with the Win32 file API: UTF-8
// paths given to its wide functions.
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "Platform.h"
#include "PlatformFiles.h"
#include "PlatformFlush.h"

namespace platform {

namespace {

// UTF-8 as UTF-16, strictly (the system's converter refuses what is not
// UTF-8).
bool Utf8ToWide(const char* lpszText, std::size_t nLength, std::wstring& sWide) {
  sWide.clear();
  if (nLength == 0) return true;
  if (nLength > 0x7FFFFFFFu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  // Checked here too: not every system's converter refuses every form
  // that is no UTF-8.
  if (!IsStrictUtf8(lpszText, nLength)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return false;
  }
  const int iLength = static_cast<int>(nLength);
  const int iWide =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, lpszText, iLength, nullptr, 0);
  if (iWide <= 0) return false;
  sWide.resize(static_cast<std::size_t>(iWide));
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, lpszText, iLength, &sWide[0], iWide) !=
      iWide) {
    sWide.clear();
    return false;
  }
  return true;
}

}  // namespace

bool Utf8ToWide(const char* lpszText, std::wstring& sWide) {
  if (!lpszText) {
    sWide.clear();
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return Utf8ToWide(lpszText, std::strlen(lpszText), sWide);
}

namespace {

// UTF-16 as UTF-8; a lone surrogate is refused (checked here: not every
// system's converter refuses it).
bool WideToUtf8(const wchar_t* lpszText, std::size_t nLength, std::string& sText) {
  sText.clear();
  for (std::size_t i = 0; i < nLength; ++i) {
    const wchar_t c = lpszText[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < nLength && lpszText[i + 1] >= 0xDC00 &&
        lpszText[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return false;
    }
  }
  if (nLength == 0) return true;
  if (nLength > 0x7FFFFFFFu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  const int iLength = static_cast<int>(nLength);
  const int iBytes =
      WideCharToMultiByte(CP_UTF8, 0, lpszText, iLength, nullptr, 0, nullptr, nullptr);
  if (iBytes <= 0) return false;
  sText.resize(static_cast<std::size_t>(iBytes));
  if (WideCharToMultiByte(CP_UTF8, 0, lpszText, iLength, &sText[0], iBytes, nullptr, nullptr) !=
      iBytes) {
    sText.clear();
    return false;
  }
  return true;
}

}  // namespace

bool WideToUtf8(const wchar_t* lpszText, std::string& sText) {
  if (!lpszText) {
    sText.clear();
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return WideToUtf8(lpszText, std::wcslen(lpszText), sText);
}

bool WidenUtf8(const char* lpszText, std::size_t nLength, std::u16string& sWide) {
  std::wstring sText;
  const bool bDone = Utf8ToWide(lpszText, nLength, sText);
  sWide.assign(sText.begin(), sText.end());
  return bDone;
}

bool NarrowToUtf8(const char16_t* lpszText, std::size_t nLength, std::string& sText) {
  return WideToUtf8(reinterpret_cast<const wchar_t*>(lpszText), nLength, sText);
}

bool SystemPath(const char* lpszPath, std::wstring& sWide) {
  if (!Utf8ToWide(lpszPath, sWide)) return false;
  if (sWide.size() < kExtendedPathFrom) return true;
  // A long one made full first: the prefix turns off the system's own
  // completion of a path ("..", ".", "/").
  const DWORD dwNeeded = GetFullPathNameW(sWide.c_str(), 0, nullptr, nullptr);
  if (dwNeeded == 0) return true;
  std::wstring sFull(dwNeeded, L'\0');
  const DWORD dwLength = GetFullPathNameW(sWide.c_str(), dwNeeded, &sFull[0], nullptr);
  if (dwLength == 0 || dwLength >= dwNeeded) return true;
  sFull.resize(dwLength);
  sWide = ExtendedLengthPath(sFull);
  return true;
}

namespace {

// A path as the system's wide functions take it; not Valid(), the error
// code set, when it is no UTF-8.
class WidePath {
 public:
  explicit WidePath(const char* lpszPath) : m_bValid(SystemPath(lpszPath, m_sPath)) {}
  explicit WidePath(const std::string& sPath) : WidePath(sPath.c_str()) {}
  bool Valid() const { return m_bValid; }
  const wchar_t* c_str() const { return m_sPath.c_str(); }

 private:
  std::wstring m_sPath;
  bool m_bValid;
};

// The attributes of a path (GetFileAttributesW), INVALID_FILE_ATTRIBUTES
// when they cannot be read or the path is no UTF-8.
// A file time as one number, the system's units.
unsigned long long TimeValue(const FILETIME& time) {
  return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

DWORD AttributesOf(const char* lpszPath) {
  const WidePath path(lpszPath);
  return path.Valid() ? GetFileAttributesW(path.c_str()) : INVALID_FILE_ATTRIBUTES;
}

// Opens a path as CreateFileW does; INVALID_HANDLE_VALUE when the path is
// no UTF-8.
HANDLE OpenPath(const std::string& sPath, DWORD dwAccess, DWORD dwShare, DWORD dwDisposition,
                DWORD dwFlags) {
  const WidePath path(sPath);
  if (!path.Valid()) return INVALID_HANDLE_VALUE;
  return CreateFileW(path.c_str(), dwAccess, dwShare, nullptr, dwDisposition, dwFlags, nullptr);
}

// Closes a file handle when it goes out of scope.
class FileHandle {
 public:
  explicit FileHandle(HANDLE hFile) : m_hFile(hFile) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool IsValid() const { return m_hFile != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_hFile; }
  // Gives the handle up to the caller.
  HANDLE Release() {
    HANDLE hFile = m_hFile;
    m_hFile = INVALID_HANDLE_VALUE;
    return hFile;
  }
  // Closes now; false when closing failed (buffered data lost).
  bool Close() {
    if (m_hFile == INVALID_HANDLE_VALUE) return true;
    BOOL bClosed = CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    return bClosed != FALSE;
  }

 private:
  HANDLE m_hFile;
};

// The folder part of a path, where a temporary file goes.
std::string FolderOf(const std::string& sPath) {
  std::string::size_type nSep = sPath.find_last_of("\\/");
  if (nSep != std::string::npos) return sPath.substr(0, nSep + 1);
  if (sPath.size() >= 2 && sPath[1] == ':') return sPath.substr(0, 2);
  return ".";
}

bool WriteAll(HANDLE hFile, const char* lpData, std::size_t size) {
  while (size > 0) {
    DWORD dwChunk = size > 0x10000000u ? 0x10000000u : static_cast<DWORD>(size);
    DWORD dwWritten = 0;
    if (!WriteFile(hFile, lpData, dwChunk, &dwWritten, nullptr)) return false;
    if (dwWritten == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    lpData += dwWritten;
    size -= dwWritten;
  }
  return true;
}

// Whether the file may be deleted now; the system's error when not.
std::mutex& ReplacementLock() {
  static std::mutex mutex;
  return mutex;
}

bool CanDelete(const char* lpszPath) {
  FileHandle file(OpenPath(lpszPath, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
  return file.IsValid();
}

// Rewrites an existing file where it stands. The room for the new bytes is
// taken first, so that a full disk leaves the old bytes as they were; the
// file is then written, cut to its new size and flushed.
bool WriteInPlace(const std::string& sPath, const char* lpData, std::size_t size) {
  FileHandle file(OpenPath(sPath, GENERIC_WRITE | GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL));
  if (!file.IsValid()) return false;
  LARGE_INTEGER liOld;
  if (!GetFileSizeEx(file.Get(), &liOld)) return false;
  LARGE_INTEGER liNew;
  liNew.QuadPart = static_cast<LONGLONG>(size);
  if (liNew.QuadPart > liOld.QuadPart) {
    if (!SetFilePointerEx(file.Get(), liNew, nullptr, FILE_BEGIN) || !SetEndOfFile(file.Get())) {
      DWORD dwError = GetLastError();
      SetFilePointerEx(file.Get(), liOld, nullptr, FILE_BEGIN);
      SetEndOfFile(file.Get());
      SetLastError(dwError);
      return false;
    }
  }
  LARGE_INTEGER liStart;
  liStart.QuadPart = 0;
  if (!SetFilePointerEx(file.Get(), liStart, nullptr, FILE_BEGIN)) return false;
  if (!WriteAll(file.Get(), lpData, size) || !SetEndOfFile(file.Get()) ||
      !FlushFileBuffers(file.Get()))
    return false;
  return file.Close();
}

// Removes the temporary file without losing the error that made us give up.
void DiscardTemporary(const std::string& sTemp) {
  DWORD dwError = GetLastError();
  const WidePath path(sTemp);
  if (path.Valid()) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
  }
  SetLastError(dwError);
}

// Makes a new empty file of a name of ours in a folder, as
// GetTempFileName does (whose folder must be short): its path, or empty
// with the system error code set.
std::string NewTemporaryFile(const std::string& sFolder) {
  static LONG lCounter = static_cast<LONG>(GetTickCount() ^ (GetCurrentProcessId() << 16));
  std::string sBase = sFolder;
  if (!sBase.empty() && sBase.back() != '\\' && sBase.back() != '/' && sBase.back() != ':')
    sBase += '\\';
  for (int iTry = 0; iTry < 0x10000; ++iTry) {
    char szName[16];
    std::snprintf(szName, sizeof szName, "tvx%04lX.tmp",
                  static_cast<unsigned long>(InterlockedIncrement(&lCounter) & 0xFFFF));
    const std::string sTemp = sBase + szName;
    FileHandle file(OpenPath(sTemp, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
    if (file.IsValid()) return file.Close() ? sTemp : std::string();
    const DWORD dwError = GetLastError();
    if (dwError != ERROR_FILE_EXISTS && dwError != ERROR_ALREADY_EXISTS) return std::string();
  }
  SetLastError(ERROR_FILE_EXISTS);
  return std::string();
}

}  // namespace

std::string FullPathName(const char* lpszPath) {
  std::wstring sWide;
  if (!Utf8ToWide(lpszPath, sWide) || sWide.empty()) return lpszPath ? lpszPath : "";
  const DWORD dwNeeded = GetFullPathNameW(sWide.c_str(), 0, nullptr, nullptr);
  if (dwNeeded == 0) return lpszPath;
  std::wstring sFull(dwNeeded, L'\0');
  const DWORD dwLength = GetFullPathNameW(sWide.c_str(), dwNeeded, &sFull[0], nullptr);
  if (dwLength == 0 || dwLength >= dwNeeded) return lpszPath;
  std::string sText;
  return WideToUtf8(sFull.data(), dwLength, sText) ? sText : std::string(lpszPath);
}

FileReadStatus FileReader::Open(const char* lpszPath) {
  Close();
  if (!lpszPath || !*lpszPath) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FileReadStatus::Missing;
  }
  const WidePath path(lpszPath);
  if (!path.Valid()) return FileReadStatus::Missing;
  // Readers share everything, so that a writer can still move a new file
  // over this one while it is being read.
  FileHandle file(CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.IsValid()) {
    DWORD dwError = GetLastError();
    // A folder refuses to be opened so; asked only then, as a file is
    // opened far more often.
    if (dwError == ERROR_ACCESS_DENIED) {
      const DWORD dwAttributes = GetFileAttributesW(path.c_str());
      SetLastError(dwError);
      if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return FileReadStatus::IsDirectory;
    }
    if (dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND ||
        dwError == ERROR_INVALID_NAME || dwError == ERROR_BAD_NETPATH ||
        dwError == ERROR_FILENAME_EXCED_RANGE)
      return FileReadStatus::Missing;
    return FileReadStatus::Unreadable;
  }
  // A device or a pipe behind the name could block the reader for good.
  if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
    SetLastError(ERROR_BAD_FILE_TYPE);
    return FileReadStatus::Unreadable;
  }
  // The size and the date, each a cheap question of the open file (the
  // one that gives both at once also asks for its name, which costs).
  LARGE_INTEGER liSize;
  FILETIME ftWrite;
  if (!GetFileSizeEx(file.Get(), &liSize) || liSize.QuadPart < 0 ||
      !GetFileTime(file.Get(), nullptr, nullptr, &ftWrite))
    return FileReadStatus::Unreadable;
  m_nSize = static_cast<unsigned long long>(liSize.QuadPart);
  m_stamp.bFile = true;
  m_stamp.nSize = m_nSize;
  m_stamp.nWriteTime = TimeValue(ftWrite);
  m_hFile = file.Release();
  return FileReadStatus::Ok;
}

bool FileReader::Rewind() {
  LARGE_INTEGER liStart;
  liStart.QuadPart = 0;
  return m_hFile != INVALID_HANDLE_VALUE &&
         SetFilePointerEx(m_hFile, liStart, nullptr, FILE_BEGIN) != FALSE;
}

long long FileReader::Read(char* lpBuffer, std::size_t capacity) {
  if (m_hFile == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  const DWORD dwWanted = capacity > 0x10000000u ? 0x10000000u : static_cast<DWORD>(capacity);
  DWORD dwRead = 0;
  if (!ReadFile(m_hFile, lpBuffer, dwWanted, &dwRead, nullptr)) return -1;
  return dwRead;
}

void FileReader::Close() {
  if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
  m_nSize = 0;
}

FileReadStatus ReadWholeFile(const char* lpszPath, std::string& bytes, std::size_t maxSize) {
  bytes.clear();
  FileReader file;
  const FileReadStatus status = file.Open(lpszPath);
  if (status != FileReadStatus::Ok) return status;
  if (file.Size() > maxSize || !ResizeBuffer(bytes, static_cast<std::size_t>(file.Size()))) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return FileReadStatus::Unreadable;
  }
  std::size_t nDone = 0;
  while (nDone < bytes.size()) {
    const long long nRead = file.Read(&bytes[nDone], bytes.size() - nDone);
    if (nRead < 0) {
      bytes.clear();
      return FileReadStatus::Unreadable;
    }
    if (nRead == 0) break;  // the file shrank meanwhile
    nDone += static_cast<std::size_t>(nRead);
  }
  bytes.resize(nDone);
  return FileReadStatus::Ok;
}

FileReplacement::FileReplacement() = default;
FileReplacement::~FileReplacement() { Discard(); }

void FileReplacement::FlushSoon() {
  if (!m_pFlush) {
    // A handle of its own: flushing it never waits for our writes.
    m_hFlush = OpenPath(m_sTemp, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL);
    if (m_hFlush == INVALID_HANDLE_VALUE) return;
    HANDLE hFlush = m_hFlush;
    m_pFlush.reset(new (std::nothrow)
                       BackgroundFlush([hFlush] { return FlushFileBuffers(hFlush) != FALSE; }));
    if (!m_pFlush) return;
  }
  m_pFlush->Request();
}

bool FileReplacement::Begin(const char* lpszPath) {
  Discard();
  m_bInPlace = false;
  if (!lpszPath || !*lpszPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Replacing would succeed on a read-only file on some systems: refuse it
  // here, as writing it in place would be refused.
  const WidePath path(lpszPath);
  if (!path.Valid()) return false;
  const DWORD dwAttributes = GetFileAttributesW(path.c_str());
  if (dwAttributes != INVALID_FILE_ATTRIBUTES &&
      (dwAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  m_bExists = dwAttributes != INVALID_FILE_ATTRIBUTES;
  m_dwAttributes = m_bExists ? dwAttributes : 0;
  // Replacing needs the right to delete the file, and nobody holding it
  // open without sharing deletion; writing it needs neither. Asked first,
  // as a failed replacement may leave files of the system's behind.
  if (m_bExists && !CanDelete(lpszPath)) {
    const DWORD dwError = GetLastError();
    m_bInPlace = dwError == ERROR_ACCESS_DENIED || dwError == ERROR_SHARING_VIOLATION;
    return false;
  }
  // ReplaceFileW wants full paths (relative ones fail on some systems).
  m_sPath = FullPathName(lpszPath);
  m_sTemp = NewTemporaryFile(FolderOf(m_sPath));
  if (m_sTemp.empty()) {
    // A folder that lets us change the file but not add one (as the
    // system's own profile functions need no more).
    m_bInPlace = m_bExists;
    return false;
  }
  m_hFile = OpenPath(m_sTemp, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL);
  if (m_hFile == INVALID_HANDLE_VALUE) {
    m_bInPlace = m_bExists;
    Discard();
    return false;
  }
  return true;
}

bool FileReplacement::Write(const char* lpData, std::size_t size) {
  if (m_hFile == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (!WriteAll(m_hFile, lpData, size)) {
    Discard();
    return false;
  }
  Written(size);
  return true;
}

bool FileReplacement::FlushAndClose() {
  if (m_hFile == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (m_pFlush && !m_pFlush->Finish()) {
    Discard();
    return false;
  }
  // The new file must be held by nobody when it takes the target's place.
  m_pFlush.reset();
  if (m_hFlush != INVALID_HANDLE_VALUE) CloseHandle(m_hFlush);
  m_hFlush = INVALID_HANDLE_VALUE;
  const BOOL bFlushed = FlushFileBuffers(m_hFile);
  const DWORD dwFlushError = GetLastError();
  const BOOL bClosed = CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
  if (!bFlushed || !bClosed) {
    if (!bFlushed) SetLastError(dwFlushError);
    Discard();
    return false;
  }
  return true;
}

bool FileReplacement::MoveIntoPlace(bool bReplace) {
  const DWORD dwFlags = MOVEFILE_WRITE_THROUGH | (bReplace ? MOVEFILE_REPLACE_EXISTING : 0);
  const WidePath from(m_sTemp), to(m_sPath);
  if (from.Valid() && to.Valid() && MoveFileExW(from.c_str(), to.c_str(), dwFlags)) {
    m_sTemp.clear();
    return true;
  }
  Discard();
  return false;
}

bool FileReplacement::CommitNew() {
  if (!FlushAndClose()) return false;
  std::lock_guard<std::mutex> lock(ReplacementLock());
  return MoveIntoPlace(false);
}

bool FileReplacement::CommitOver() {
  if (!FlushAndClose()) return false;
  std::lock_guard<std::mutex> lock(ReplacementLock());
  return MoveIntoPlace(true);
}

bool FileReplacement::Commit() {
  if (!FlushAndClose()) return false;
  // One replacement at a time in the process: two writers of one target
  // (two pictures converted to one name) then each put a whole file there,
  // the last one staying, where the system's replacement steps of both
  // would otherwise interleave and strand the old file under a name of
  // its own.
  std::lock_guard<std::mutex> lock(ReplacementLock());
  if (!m_bExists) return MoveIntoPlace(true);
  // ReplaceFile carries the old file's attributes, creation time, security
  // and other streams over to the new one; not every system's carries the
  // attributes, so the new file has them already.
  const DWORD dwKept =
      m_dwAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                        FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  const WidePath temp(m_sTemp), target(m_sPath);
  if (!temp.Valid() || !target.Valid()) {
    Discard();
    return false;
  }
  if (dwKept) SetFileAttributesW(temp.c_str(), dwKept);
  if (ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                   nullptr)) {
    m_sTemp.clear();
    return true;
  }
  const DWORD dwError = GetLastError();
  if (dwError == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
    // The old file is gone and the new one still has its temporary name:
    // give it the target's name; failing that, keep it rather than lose
    // the bytes.
    if (MoveFileExW(temp.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      m_sTemp.clear();
      return true;
    }
    m_sTemp.clear();
    SetLastError(dwError);
    return false;
  }
  if (dwError == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
    // The old file was moved aside under a name of the system's: the new
    // one is all that is left at hand.
    m_sTemp.clear();
    SetLastError(dwError);
    return false;
  }
  // Someone came to hold the file meanwhile: it may still be written.
  m_bInPlace = dwError == ERROR_ACCESS_DENIED || dwError == ERROR_SHARING_VIOLATION;
  Discard();
  return false;
}

void FileReplacement::Discard() {
  const DWORD dwError = GetLastError();
  m_pFlush.reset();
  if (m_hFlush != INVALID_HANDLE_VALUE) CloseHandle(m_hFlush);
  m_hFlush = INVALID_HANDLE_VALUE;
  m_nWritten = m_nFlushAsked = 0;
  if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
  if (!m_sTemp.empty()) DiscardTemporary(m_sTemp);
  m_sTemp.clear();
  SetLastError(dwError);
}

bool WriteFileAtomically(const char* lpszPath, const char* lpData, std::size_t size) {
  if (!lpszPath || !*lpszPath || (!lpData && size > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  FileReplacement file;
  if (file.Begin(lpszPath) && file.Write(lpData, size) && file.Commit()) return true;
  if (file.MayRewriteInPlace()) return WriteInPlace(FullPathName(lpszPath), lpData, size);
  return false;
}

unsigned long FileAttributes(const char* lpszPath) {
  if (!lpszPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kInvalidFileAttributes;
  }
  return AttributesOf(lpszPath);
}

FileStamp StampOfFile(const char* lpszPath) {
  FileStamp stamp;
  WIN32_FILE_ATTRIBUTE_DATA data;
  const WidePath path(lpszPath);
  if (!path.Valid() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return stamp;
  stamp.bFile = true;
  stamp.nSize = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  stamp.nWriteTime = TimeValue(data.ftLastWriteTime);
  return stamp;
}

bool PathIsMissing(const char* lpszPath) {
  if (FileAttributes(lpszPath) != kInvalidFileAttributes) return false;
  const DWORD dwError = GetLastError();
  return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND ||
         dwError == ERROR_INVALID_NAME || dwError == ERROR_BAD_NETPATH ||
         dwError == ERROR_FILENAME_EXCED_RANGE;
}

bool ChangeFileAttributes(const char* lpszPath, unsigned long dwAttributes) {
  if (!lpszPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const WidePath path(lpszPath);
  return path.Valid() && SetFileAttributesW(path.c_str(), dwAttributes) != FALSE;
}

namespace {

// Calls found(data) for each entry of the folder but "." and "..", the
// whole listing read before it returns; false, with the system error code
// set, when the folder cannot be listed.
template <typename Found>
bool ListFound(const char* lpszFolder, Found found) {
  if (!lpszFolder || !*lpszFolder) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::string sPattern(lpszFolder);
  const char cLast = sPattern.back();
  if (cLast != '\\' && cLast != '/' && cLast != ':') sPattern += '\\';
  sPattern += '*';
  const WidePath pattern(sPattern);
  if (!pattern.Valid()) return false;
  WIN32_FIND_DATAW data;
  HANDLE hFind = FindFirstFileW(pattern.c_str(), &data);
  if (hFind == INVALID_HANDLE_VALUE) {
    // A drive's root holds no "." and "..": empty, it lists nothing.
    const DWORD dwError = GetLastError();
    if (dwError == ERROR_FILE_NOT_FOUND) {
      const DWORD dwAttributes = AttributesOf(lpszFolder);
      if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    }
    SetLastError(dwError);
    return false;
  }
  bool bComplete = true;
  try {
    do {
      const wchar_t* lpszName = data.cFileName;
      if (!*lpszName || !std::wcscmp(lpszName, L".") || !std::wcscmp(lpszName, L"..")) continue;
      found(data);
    } while (FindNextFileW(hFind, &data));
    bComplete = GetLastError() == ERROR_NO_MORE_FILES;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    bComplete = false;
  }
  const DWORD dwError = GetLastError();
  FindClose(hFind);
  if (!bComplete) SetLastError(dwError);
  return bComplete;
}

// Whether an entry of those attributes and reparse tag is a link or a
// junction (IsLinkOrJunction).
bool IsLinkKind(DWORD dwAttributes, DWORD dwTag) {
  // A link or a junction is a name surrogate; the system's kinds that are
  // not keep the entry's own data (cloud placeholders, deduplicated
  // files) and are walked like any other.
  return (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         (!IsReparseTagMicrosoft(dwTag) || IsReparseTagNameSurrogate(dwTag));
}

}  // namespace

bool ListFolder(const char* lpszFolder, std::vector<std::string>& vNames) {
  vNames.clear();
  std::string sName;
  // A name that is no UTF-16 (a lone surrogate) has no UTF-8 form: no
  // path of ours can reach it, so it is not listed.
  const bool bListed = ListFound(lpszFolder, [&](const WIN32_FIND_DATAW& data) {
    if (WideToUtf8(data.cFileName, sName)) vNames.push_back(sName);
  });
  if (!bListed) vNames.clear();
  return bListed;
}

bool ListFolderEntries(const char* lpszFolder, std::vector<FolderEntry>& vEntries) {
  vEntries.clear();
  FolderEntry entry;
  const bool bListed = ListFound(lpszFolder, [&](const WIN32_FIND_DATAW& data) {
    if (!WideToUtf8(data.cFileName, entry.sName)) return;
    entry.dwAttributes = data.dwFileAttributes;
    entry.bLink = IsLinkKind(data.dwFileAttributes, data.dwReserved0);
    entry.stamp = FileStamp();
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      entry.stamp.bFile = true;
      entry.stamp.nSize =
          (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      entry.stamp.nWriteTime = TimeValue(data.ftLastWriteTime);
    }
    vEntries.push_back(entry);
  });
  if (!bListed) vEntries.clear();
  return bListed;
}

bool MoveEntry(const char* lpszFrom, const char* lpszTo) {
  if (!lpszFrom || !lpszTo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const WidePath from(lpszFrom), to(lpszTo);
  return from.Valid() && to.Valid() && MoveFileW(from.c_str(), to.c_str()) != FALSE;
}

bool LinkFile(const char* lpszFrom, const char* lpszTo) {
  if (!lpszFrom || !lpszTo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const WidePath from(lpszFrom), to(lpszTo);
  return from.Valid() && to.Valid() && CreateHardLinkW(to.c_str(), from.c_str(), nullptr) != FALSE;
}

bool CopyFileNew(const char* lpszFrom, const char* lpszTo) {
  if (!lpszFrom || !lpszTo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const WidePath from(lpszFrom), to(lpszTo);
  if (!from.Valid() || !to.Valid()) return false;
  // Refused before anything is copied; the move below refuses too, should
  // the target come meanwhile.
  if (GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES) {
    SetLastError(ERROR_FILE_EXISTS);
    return false;
  }
  const std::string sTemp = NewTemporaryFile(FolderOf(FullPathName(lpszTo)));
  if (sTemp.empty()) return false;
  const WidePath temp(sTemp);
  // The system's copy, so that attributes and times come along as they do
  // with CopyFileW; MoveFileW never replaces an entry.
  if (temp.Valid() && CopyFileW(from.c_str(), temp.c_str(), FALSE) &&
      MoveFileW(temp.c_str(), to.c_str()))
    return true;
  DiscardTemporary(sTemp);
  return false;
}

bool IsLinkOrJunction(const char* lpszPath) {
  const WidePath path(lpszPath);
  if (!path.Valid()) return false;
  const DWORD dwAttributes = GetFileAttributesW(path.c_str());
  if (dwAttributes == INVALID_FILE_ATTRIBUTES || !(dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return false;
  // The kind of reparse point; a kind that cannot be read (Wine gives
  // none) counts as a link.
  WIN32_FIND_DATAW data;
  HANDLE hFind = FindFirstFileW(path.c_str(), &data);
  if (hFind == INVALID_HANDLE_VALUE) return true;
  FindClose(hFind);
  return IsLinkKind(dwAttributes, data.dwReserved0);
}

bool RemoveFile(const char* lpszPath) {
  if (!lpszPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const WidePath path(lpszPath);
  return path.Valid() && DeleteFileW(path.c_str()) != FALSE;
}

bool CreateFolder(const char* lpszPath) {
  if (!lpszPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const WidePath path(lpszPath);
  return path.Valid() && CreateDirectoryW(path.c_str(), nullptr) != FALSE;
}

bool RemoveFolder(const char* lpszPath) {
  if (!lpszPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const WidePath path(lpszPath);
  return path.Valid() && RemoveDirectoryW(path.c_str()) != FALSE;
}

bool MoveFileOver(const char* lpszFrom, const char* lpszTo) {
  if (!lpszFrom || !lpszTo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const WidePath from(lpszFrom), to(lpszTo);
  if (!from.Valid() || !to.Valid()) return false;
  const DWORD dwTo = GetFileAttributesW(to.c_str());
  if (dwTo != INVALID_FILE_ATTRIBUTES && (dwTo & FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH) !=
         FALSE;
}

FileErrorKind FileErrorKindOf(unsigned long dwError) {
  switch (dwError) {
    case ERROR_FILE_TOO_LARGE:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return FileErrorKind::Memory;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_CRC:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
      return FileErrorKind::Transfer;
    default:
      return FileErrorKind::Open;
  }
}

bool IsEntryName(const std::string& sName) {
  if (sName.empty() || sName == "." || sName == "..") return false;
  for (char c : sName)
    if (static_cast<unsigned char>(c) < 0x20 || std::strchr("<>:\"/\\|?*", c)) return false;
  return true;
}

}  // namespace platform
