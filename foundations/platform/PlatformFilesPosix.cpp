// Whole-file reads and atomic replacement with the POSIX file API.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "PlatformFiles.h"
#include "PlatformFlush.h"
#include "PlatformText.h"

namespace platform {

namespace {

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  // Takes over the descriptor. The -1 of a failed open may be passed in too: it makes the object
  // not valid, and closing it does nothing.
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  bool IsValid() const { return m_fd >= 0; }
  int Get() const { return m_fd; }
  // Gives the descriptor up to the caller.
  int Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }
  // False when the system reports an error on closing, which for a written file can mean lost
  // bytes. The descriptor is forgotten either way, so the destructor cannot close a number that
  // has since been given to another file.
  bool Close() {
    if (m_fd < 0) return true;
    int iResult = ::close(m_fd);
    m_fd = -1;
    return iResult == 0;
  }

 private:
  int m_fd;
};

// The folder to open and sync after a rename: "a/b.txt" gives "a", "/b.txt" gives "/", and a bare
// "b.txt" gives ".".
std::string FolderOf(const std::string& sPath) {
  std::string::size_type nSep = sPath.find_last_of('/');
  if (nSep == std::string::npos) return ".";
  if (nSep == 0) return "/";
  return sPath.substr(0, nSep);
}

// write() may take fewer bytes than asked, so this goes on with the rest: of 10 bytes with 4
// taken, the next call starts 4 further on with 6 left. A size of 0 succeeds without touching
// lpData, which may then be null.
bool WriteAll(int fd, const char* lpData, std::size_t size) {
  while (size > 0) {
    ssize_t nWritten = ::write(fd, lpData, size);
    if (nWritten < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (nWritten == 0) {
      // A write that takes nothing reports no error of its own. Trying again could loop for ever,
      // so it becomes a failure with an errno the caller can read.
      errno = EIO;
      return false;
    }
    lpData += nWritten;
    size -= static_cast<std::size_t>(nWritten);
  }
  return true;
}

// Rewrites an existing file where it stands: room taken first (a full
// disk leaves the old bytes), then written, cut to size and flushed.
bool WriteInPlace(const std::string& sPath, const char* lpData, std::size_t size) {
  // Opened without O_TRUNC, as the old bytes have to survive until room for the new ones is sure.
  FileDescriptor file(::open(sPath.c_str(), O_WRONLY | O_CLOEXEC));
  if (!file.IsValid()) return false;
  struct stat st;
  if (::fstat(file.Get(), &st) != 0) return false;
  const off_t nNew = static_cast<off_t>(size);
  // Only growth needs room: going from 100 to 150 bytes reserves 0 to 150, and a failure cuts the
  // file back to 100.
  if (nNew > st.st_size) {
    int iError = ::posix_fallocate(file.Get(), 0, nNew);
    // A file system without allocation still has the write to tell.
    if (iError != 0 && iError != EOPNOTSUPP && iError != EINVAL) {
      (void)::ftruncate(file.Get(), st.st_size);
      // posix_fallocate returns its error instead of setting errno, so it is put there for the
      // caller.
      errno = iError;
      return false;
    }
  }
  // The cut comes after the write: when 40 bytes replace 100, it drops the old bytes 40 to 99
  // still behind the new ones.
  if (!WriteAll(file.Get(), lpData, size) || ::ftruncate(file.Get(), nNew) != 0 ||
      ::fsync(file.Get()) != 0)
    return false;
  return file.Close();
}

void DiscardTemporary(const std::string& sTemp) {
  // unlink() may set errno, and the caller should see the error that led here.
  int iError = errno;
  ::unlink(sTemp.c_str());
  errno = iError;
}

// Makes a new file under a short name of its own in the folder of sPath
// (whose own name may be as long as a name can be): its descriptor, with
// sTemp set, or -1 with errno set.
int CreateTemporaryBeside(const std::string& sPath, mode_t mode, std::string& sTemp) {
  // Shared by the whole process and atomic, so that threads get different names; the process id
  // keeps processes apart. Process 1234 starts with ".tvx1234-0.tmp".
  static std::atomic<unsigned> s_nCounter{0};
  // The same folder as the target, since rename() cannot cross file systems. For a bare name npos
  // + 1 wraps to 0, which leaves the folder empty and the file in the current directory.
  const std::string sFolder = sPath.substr(0, sPath.find_last_of('/') + 1);
  for (int iAttempt = 0; iAttempt < 100; ++iAttempt) {
    char szName[64];
    std::snprintf(szName, sizeof szName, ".tvx%ld-%u.tmp", static_cast<long>(::getpid()),
                  s_nCounter++);
    const std::string sCandidate = sFolder + szName;
    // O_EXCL refuses a name already taken, perhaps left by an earlier process with the same id,
    // and the next attempt uses the next number.
    const int fd = ::open(sCandidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      sTemp = sCandidate;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

namespace {

// The stamp of what is not a folder.
FileStamp StampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.bFile = true;
  stamp.nSize = static_cast<unsigned long long>(st.st_size);
  // Nanoseconds in one number, so that stamps compare simply: 2 s and 5 ns give 2000000005.
  stamp.nWriteTime = static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull +
                     static_cast<unsigned long long>(st.st_mtim.tv_nsec);
  return stamp;
}

}  // namespace

// Size and stamp are asked of the open descriptor, not of the path, so they belong to the file
// that will be read even if the name is replaced meanwhile. m_fd is set last: after a failure the
// reader stays closed.
FileReadStatus FileReader::Open(const char* lpszPath) {
  Close();
  if (!lpszPath || !*lpszPath) {
    errno = ENOENT;
    return FileReadStatus::Missing;
  }
  // Non-blocking, so that a pipe behind the name cannot hold the open.
  FileDescriptor file(::open(lpszPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.IsValid()) {
    // ENOTDIR means that a part of the path is a file, so nothing can exist below it.
    if (errno == ENOENT || errno == ENOTDIR) return FileReadStatus::Missing;
    if (errno == EISDIR) return FileReadStatus::IsDirectory;
    return FileReadStatus::Unreadable;
  }
  struct stat st;
  if (::fstat(file.Get(), &st) != 0) return FileReadStatus::Unreadable;
  // A folder can be opened for reading without an error, so it is recognised here.
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return FileReadStatus::IsDirectory;
  }
  if (!S_ISREG(st.st_mode) || st.st_size < 0) {
    errno = EINVAL;
    return FileReadStatus::Unreadable;
  }
  m_nSize = static_cast<unsigned long long>(st.st_size);
  m_stamp = StampOf(st);
  m_fd = file.Release();
  return FileReadStatus::Ok;
}

bool FileReader::Rewind() {
  if (m_fd < 0) {
    errno = EBADF;
    return false;
  }
  return ::lseek(m_fd, 0, SEEK_SET) == 0;
}

// Returns the bytes read, perhaps fewer than capacity, 0 at the end of the file, or -1 with errno
// set. A capacity of 0 also gives 0, so callers must offer room to tell the end.
long long FileReader::Read(char* lpBuffer, std::size_t capacity) {
  if (m_fd < 0) {
    errno = EBADF;
    return -1;
  }
  for (;;) {
    const ssize_t nRead = ::read(m_fd, lpBuffer, capacity);
    if (nRead >= 0) return nRead;
    if (errno != EINTR) return -1;
  }
}

void FileReader::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_nSize = 0;
}

FileReadStatus ReadWholeFile(const char* lpszPath, std::string& bytes, std::size_t maxSize) {
  bytes.clear();
  FileReader file;
  const FileReadStatus status = file.Open(lpszPath);
  if (status != FileReadStatus::Ok) return status;
  // One byte more than the size lets the end show without growing the buffer: a 100-byte file gets
  // 101, the first read brings 100 and the second finds the end. It also gives an empty file a
  // buffer that doubling can enlarge.
  if (file.Size() > maxSize || !ResizeBuffer(bytes, static_cast<std::size_t>(file.Size()) + 1)) {
    errno = EFBIG;
    return FileReadStatus::Unreadable;
  }
  // The size is a hint: read to the end, whatever it turns out to be.
  std::size_t nDone = 0;
  for (;;) {
    // A full buffer has to grow before the next read, as a read into no room returns 0 and would
    // pass for the end of the file.
    if (nDone == bytes.size()) {
      if (bytes.size() > maxSize || !ResizeBuffer(bytes, bytes.size() * 2)) {
        bytes.clear();
        errno = EFBIG;
        return FileReadStatus::Unreadable;
      }
    }
    const long long nRead = file.Read(&bytes[nDone], bytes.size() - nDone);
    if (nRead < 0) {
      bytes.clear();
      return FileReadStatus::Unreadable;
    }
    if (nRead == 0) break;
    nDone += static_cast<std::size_t>(nRead);
  }
  bytes.resize(nDone);
  return FileReadStatus::Ok;
}

FileReplacement::FileReplacement() = default;
// A replacement that was never committed is undone here. After a successful commit m_sTemp is
// empty, so nothing is removed.
FileReplacement::~FileReplacement() { Discard(); }

void FileReplacement::FlushSoon() {
  // The second descriptor and its flusher are made at the first request and kept for later ones.
  // Failing to open it is not reported, because FlushAndClose syncs the file in any case.
  if (!m_pFlush) {
    m_fdFlush = ::open(m_sTemp.c_str(), O_WRONLY | O_CLOEXEC);
    if (m_fdFlush < 0) return;
    const int fd = m_fdFlush;
    m_pFlush.reset(new (std::nothrow) BackgroundFlush([fd] { return ::fsync(fd) == 0; }));
    if (!m_pFlush) return;
  }
  m_pFlush->Request();
}

// Starts a replacement: Write then fills the temporary file, and one of the commits gives it the
// target's name. Until then the target is untouched. An unfinished earlier replacement is
// discarded first.
bool FileReplacement::Begin(const char* lpszPath) {
  Discard();
  // Discard leaves this flag alone, so without the reset a reused object would keep the answer of
  // an earlier Begin.
  m_bInPlace = false;
  if (!lpszPath || !*lpszPath) {
    errno = EINVAL;
    return false;
  }
  // rename() would replace a read-only file, and root may write one: refuse
  // it here, as the system refuses to write it for everybody else.
  struct stat st;
  m_bExists = ::stat(lpszPath, &st) == 0;
  if (m_bExists) {
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return false;
    }
    // No write bit for anyone: 0444 & 0222 is 0 and is refused, while 0644 leaves 0200 and goes
    // on.
    if ((st.st_mode & 0222) == 0) {
      errno = EACCES;
      return false;
    }
  } else if (errno != ENOENT) {
    return false;
  }
  // A new file asks for 0666 and lets the umask narrow it. An existing 0664 file under umask 022
  // would come out as 0644, which the fchmod below puts right.
  const mode_t mode = m_bExists ? (st.st_mode & 07777) : 0666;

  m_sPath = lpszPath;
  m_fd = CreateTemporaryBeside(m_sPath, mode, m_sTemp);
  if (m_fd < 0) {
    // A folder that lets us change the file but not add one.
    m_bInPlace = m_bExists && (errno == EACCES || errno == EPERM || errno == EROFS);
    return false;
  }
  // The new file takes the old one's permission bits exactly (not masked).
  if (m_bExists) (void)::fchmod(m_fd, mode);
  return true;
}

// A failure discards the whole replacement, so a later Write or commit fails with EBADF instead of
// putting a partial file in place.
bool FileReplacement::Write(const char* lpData, std::size_t size) {
  if (m_fd < 0) {
    errno = EBADF;
    return false;
  }
  if (!WriteAll(m_fd, lpData, size)) {
    Discard();
    return false;
  }
  Written(size);
  return true;
}

// On success the temporary file is complete, synced and closed, ready to be renamed. Syncing
// before the rename keeps a crash from leaving the target's name on bytes that never reached the
// disk.
bool FileReplacement::FlushAndClose() {
  if (m_fd < 0) {
    errno = EBADF;
    return false;
  }
  // A failed background flush ends the replacement even if the fsync below might succeed, as some
  // bytes may already be lost.
  if (m_pFlush && !m_pFlush->Finish()) {
    Discard();
    return false;
  }
  // The new file must be held by nobody when it takes the target's place.
  m_pFlush.reset();
  if (m_fdFlush >= 0) ::close(m_fdFlush);
  m_fdFlush = -1;
  const bool bFlushed = ::fsync(m_fd) == 0;
  // Kept because close() may overwrite errno; the flush error is the one reported when both fail.
  const int iFlushError = errno;
  const bool bClosed = ::close(m_fd) == 0;
  m_fd = -1;
  if (!bFlushed || !bClosed) {
    if (!bFlushed) errno = iFlushError;
    Discard();
    return false;
  }
  return true;
}

namespace {

// Gives the flushed new file the target's path (over what is there, or
// only where nothing is), and makes the new directory entry durable too; a
// failure of that last step changes nothing about the result.
bool MoveIntoPlace(std::string& sTemp, const std::string& sPath, bool bReplace) {
  if (bReplace ? ::rename(sTemp.c_str(), sPath.c_str()) != 0
               : !MoveEntry(sTemp.c_str(), sPath.c_str()))
    return false;
  // The name now belongs to the target; an empty sTemp tells Discard that there is nothing to
  // remove.
  sTemp.clear();
  FileDescriptor folder(::open(FolderOf(sPath).c_str(), O_RDONLY | O_CLOEXEC));
  if (folder.IsValid()) (void)::fsync(folder.Get());
  return true;
}

}  // namespace

// Fails when the target exists by now, and the temporary file is removed.
bool FileReplacement::CommitNew() {
  if (!FlushAndClose()) return false;
  if (MoveIntoPlace(m_sTemp, m_sPath, false)) return true;
  Discard();
  return false;
}

bool FileReplacement::Commit() {
  if (!FlushAndClose()) return false;
  if (MoveIntoPlace(m_sTemp, m_sPath, true)) return true;
  Discard();
  return false;
}

// The same as Commit here, since rename() works with or without an old file and Begin has already
// carried over the permission bits.
bool FileReplacement::CommitOver() { return Commit(); }

// Can be called at any stage and repeatedly, as each resource is marked empty once released. The
// flusher goes before the descriptor it uses, and errno is kept so that failing methods can call
// this before returning.
void FileReplacement::Discard() {
  const int iError = errno;
  m_pFlush.reset();
  if (m_fdFlush >= 0) ::close(m_fdFlush);
  m_fdFlush = -1;
  m_nWritten = m_nFlushAsked = 0;
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_sTemp.empty()) DiscardTemporary(m_sTemp);
  m_sTemp.clear();
  errno = iError;
}

bool WriteFileAtomically(const char* lpszPath, const char* lpData, std::size_t size) {
  if (!lpszPath || !*lpszPath || (!lpData && size > 0)) {
    errno = EINVAL;
    return false;
  }
  FileReplacement file;
  // Each step runs only if the one before it succeeded. The rewrite below is for a target that
  // exists in a folder where Begin could not add a file.
  if (file.Begin(lpszPath) && file.Write(lpData, size) && file.Commit()) return true;
  if (file.MayRewriteInPlace()) return WriteInPlace(lpszPath, lpData, size);
  return false;
}

unsigned long FileAttributes(const char* lpszPath) {
  if (!lpszPath) {
    errno = EINVAL;
    return kInvalidFileAttributes;
  }
  struct stat st;
  if (::stat(lpszPath, &st) != 0) return kInvalidFileAttributes;
  const int iSavedErrno = errno;
  // No write bit at all is read-only for everybody, root included, as
  // WriteFileAtomically treats it.
  const bool bReadOnly = (st.st_mode & 0222) == 0 || ::access(lpszPath, W_OK) != 0;
  // access() sets errno when it refuses, though this call still succeeds.
  errno = iSavedErrno;
  // As on Windows, the normal flag stands alone or not at all.
  if (S_ISDIR(st.st_mode))
    return kFileAttributeDirectory | (bReadOnly ? kFileAttributeReadOnly : 0);
  return bReadOnly ? kFileAttributeReadOnly : kFileAttributeNormal;
}

FileStamp StampOfFile(const char* lpszPath) {
  FileStamp stamp;
  struct stat st;
  if (!lpszPath || ::stat(lpszPath, &st) != 0 || S_ISDIR(st.st_mode)) return stamp;
  return StampOf(st);
}

// Relies on the errno that FileAttributes leaves. A path that cannot be examined, such as one in a
// closed folder (EACCES), is not called missing; a link whose target is gone is, because stat()
// follows links.
bool PathIsMissing(const char* lpszPath) {
  if (FileAttributes(lpszPath) != kInvalidFileAttributes) return false;
  return errno == ENOENT || errno == ENOTDIR;
}

bool ChangeFileAttributes(const char* lpszPath, unsigned long dwAttributes) {
  if (!lpszPath) {
    errno = EINVAL;
    return false;
  }
  struct stat st;
  if (::stat(lpszPath, &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  // Read-only takes every write bit away (0664 becomes 0444), but lifting it gives back only the
  // owner's (0444 becomes 0644). The other attribute flags are ignored.
  mode = (dwAttributes & kFileAttributeReadOnly) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
  return ::chmod(lpszPath, mode) == 0;
}

bool ListFolder(const char* lpszFolder, std::vector<std::string>& vNames) {
  vNames.clear();
  if (!lpszFolder || !*lpszFolder) {
    errno = ENOENT;
    return false;
  }
  DIR* lpDir = ::opendir(lpszFolder);
  if (!lpDir) return false;
  bool bComplete = true;
  try {
    for (;;) {
      // readdir() returns null both at the end and on an error; only errno tells them apart, so it
      // must be 0 before the call.
      errno = 0;
      const struct dirent* lpEntry = ::readdir(lpDir);
      if (!lpEntry) {
        bComplete = errno == 0;
        break;
      }
      const char* lpszName = lpEntry->d_name;
      if (!*lpszName || !std::strcmp(lpszName, ".") || !std::strcmp(lpszName, "..")) continue;
      vNames.push_back(lpszName);
    }
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    bComplete = false;
  }
  // closedir() may change errno, so the listing's own error is kept for the caller.
  const int iError = errno;
  ::closedir(lpDir);
  if (bComplete) return true;
  vNames.clear();
  errno = iError;
  return false;
}

bool ListFolderEntries(const char* lpszFolder, std::vector<FolderEntry>& vEntries) {
  vEntries.clear();
  std::vector<std::string> vNames;
  if (!ListFolder(lpszFolder, vNames)) return false;
  std::string sFolder(lpszFolder);
  // ListFolder has already refused a null or empty folder, so there is a last character to look
  // at.
  if (sFolder.back() != '/') sFolder += '/';
  try {
    for (const std::string& sName : vNames) {
      FolderEntry entry;
      entry.sName = sName;
      const std::string sPath = sFolder + sName;
      // Asked separately because FileAttributes follows links: a link whose target is gone has no
      // attributes but is still listed.
      entry.bLink = IsLinkOrJunction(sPath.c_str());
      entry.dwAttributes = FileAttributes(sPath.c_str());
      // Gone since it was listed: not listed.
      if (entry.dwAttributes == kInvalidFileAttributes && !entry.bLink) continue;
      entry.stamp = StampOfFile(sPath.c_str());
      vEntries.push_back(entry);
    }
  } catch (const std::bad_alloc&) {
    vEntries.clear();
    errno = ENOMEM;
    return false;
  }
  return true;
}

bool MoveEntry(const char* lpszFrom, const char* lpszTo) {
  if (!lpszFrom || !lpszTo) {
    errno = EINVAL;
    return false;
  }
  struct stat st;
  // Onto its own path: nothing to do, when the entry is there.
  if (!std::strcmp(lpszFrom, lpszTo)) return ::lstat(lpszFrom, &st) == 0;
  // The system checks the target and renames in one step, so an entry that appears at the last
  // moment is not replaced.
  if (::renameat2(AT_FDCWD, lpszFrom, AT_FDCWD, lpszTo, RENAME_NOREPLACE) == 0) return true;
  // EINVAL can mean that the file system does not know the flag, ENOSYS that the kernel lacks the
  // call. Other errors are final, among them EEXIST for a taken name.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system that cannot refuse for us.
  if (::lstat(lpszTo, &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(lpszFrom, lpszTo) == 0;
}

bool LinkFile(const char* lpszFrom, const char* lpszTo) {
  if (!lpszFrom || !lpszTo) {
    errno = EINVAL;
    return false;
  }
  return ::link(lpszFrom, lpszTo) == 0;
}

// The bytes go to a temporary file beside the target, which gets its name only when complete, so a
// partial copy never appears under lpszTo.
bool CopyFileNew(const char* lpszFrom, const char* lpszTo) {
  if (!lpszFrom || !lpszTo) {
    errno = EINVAL;
    return false;
  }
  FileDescriptor source(::open(lpszFrom, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!source.IsValid()) return false;
  struct stat st;
  if (::fstat(source.Get(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  // Refused before anything is copied; the move below refuses too, should
  // the target come meanwhile.
  struct stat stTarget;
  if (::lstat(lpszTo, &stTarget) == 0) {
    errno = EEXIST;
    return false;
  }
  std::string sTemp;
  // Only the ordinary permission bits are passed on, narrowed by the umask; set-user-id and the
  // like are dropped.
  FileDescriptor target(CreateTemporaryBeside(lpszTo, st.st_mode & 0777, sTemp));
  if (!target.IsValid()) return false;
  char buffer[1 << 16];
  for (;;) {
    ssize_t nRead = ::read(source.Get(), buffer, sizeof buffer);
    if (nRead < 0 && errno == EINTR) continue;
    if (nRead == 0) break;
    if (nRead < 0 || !WriteAll(target.Get(), buffer, static_cast<std::size_t>(nRead))) {
      target.Close();
      DiscardTemporary(sTemp);
      return false;
    }
  }
  // Closing can still report a write error, so the move is tried only after it succeeds.
  if (!target.Close() || !MoveEntry(sTemp.c_str(), lpszTo)) {
    DiscardTemporary(sTemp);
    return false;
  }
  return true;
}

bool IsLinkOrJunction(const char* lpszPath) {
  struct stat st;
  return lpszPath && ::lstat(lpszPath, &st) == 0 && S_ISLNK(st.st_mode);
}

bool RemoveFile(const char* lpszPath) {
  if (!lpszPath) {
    errno = EINVAL;
    return false;
  }
  struct stat st;
  // lstat() looks at the link itself, so a link to a folder is removed as a link. Folders are
  // refused here because unlink() reports them with different errors on different systems.
  if (::lstat(lpszPath, &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  return ::unlink(lpszPath) == 0;
}

bool CreateFolder(const char* lpszPath) {
  if (!lpszPath) {
    errno = EINVAL;
    return false;
  }
  return ::mkdir(lpszPath, 0777) == 0;
}

bool RemoveFolder(const char* lpszPath) {
  if (!lpszPath) {
    errno = EINVAL;
    return false;
  }
  return ::rmdir(lpszPath) == 0;
}

bool MoveFileOver(const char* lpszFrom, const char* lpszTo) {
  if (!lpszFrom || !lpszTo) {
    errno = EINVAL;
    return false;
  }
  struct stat st;
  // rename() could put a folder in place of an empty one, so a folder as target is refused first.
  // A link to a folder is not a folder here and is replaced.
  if (::lstat(lpszTo, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  return ::rename(lpszFrom, lpszTo) == 0;
}

FileErrorKind FileErrorKindOf(unsigned long dwError) {
  switch (static_cast<int>(dwError)) {
    // EFBIG is what ReadWholeFile sets when a file exceeds the limit or its buffer cannot be had,
    // so it counts as a memory matter.
    case EFBIG:
    case ENOMEM:
      return FileErrorKind::Memory;
    case ENOSPC:
    case EDQUOT:
    case EIO:
      return FileErrorKind::Transfer;
    default:
      return FileErrorKind::Open;
  }
}

bool IsEntryName(const std::string& sName) {
  // The length 2 keeps the zero byte in the set; a name holding one would be cut short when passed
  // as a C string.
  return !sName.empty() && sName != "." && sName != ".." &&
         sName.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

bool WidenUtf8(const char* lpszText, std::size_t nLength, std::u16string& sWide) {
  sWide.clear();
  // Checked as a whole first, so the loop below needs no error path.
  if (!IsStrictUtf8(lpszText, nLength)) {
    errno = EILSEQ;
    return false;
  }
  const unsigned char* p = reinterpret_cast<const unsigned char*>(lpszText);
  const unsigned char* const pEnd = p + nLength;
  while (p < pEnd) {
    unsigned cp = 0;
    p += DecodeUtf8(p, static_cast<std::size_t>(pEnd - p), cp);
    if (cp >= 0x10000) {
      // Beyond 0xFFFF a character takes two units: 0x1F600 less 0x10000 is 0xF600, whose upper
      // bits 0x3D give 0xD83D and whose lower ten, 0x200, give 0xDE00.
      cp -= 0x10000;
      sWide += static_cast<char16_t>(0xD800 + (cp >> 10));
      sWide += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      sWide += static_cast<char16_t>(cp);
    }
  }
  return true;
}

bool NarrowToUtf8(const char16_t* lpszText, std::size_t nLength, std::string& sText) {
  sText.clear();
  for (std::size_t i = 0; i < nLength; ++i) {
    char32_t cp = lpszText[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // The length is tested first, so a high surrogate at the very end does not read past the
      // text.
      if (i + 1 >= nLength || lpszText[i + 1] < 0xDC00 || lpszText[i + 1] > 0xDFFF) {
        errno = EILSEQ;
        return false;
      }
      // Joins the pair and steps over its second unit: 0xD83D and 0xDE00 give 0x10000 + 0xF400 +
      // 0x200, which is 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (lpszText[++i] - 0xDC00);
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      errno = EILSEQ;
      return false;
    }
    AppendUtf8(sText, static_cast<unsigned>(cp));
  }
  return true;
}

}  // namespace platform
