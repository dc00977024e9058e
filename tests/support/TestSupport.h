// Helpers shared by the test programs: those of TestFiles.h, and a capture
// of what the log printer writes.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "ConsoleTrace.h"
#include "TestFiles.h"

namespace testsupport {

// The whole file, or "" with a test failure when it cannot be read.
std::string FileBytes(const std::string& path);
// Sets the read-only attribute (Windows) or removes the write bits.
void MakeReadOnly(const std::string& path);

// Makes a folder refuse new entries (files in it can still be changed)
// while the object lives: the file system's immutable flag, set through
// chattr (from Wine, the Unix program is started directly); without it, a
// user who is not root natively gets a folder without write permission.
// active() is false when neither can be had here.
class FolderRefusingNewFiles {
 public:
  explicit FolderRefusingNewFiles(const std::string& folder);
  ~FolderRefusingNewFiles();
  FolderRefusingNewFiles(const FolderRefusingNewFiles&) = delete;
  FolderRefusingNewFiles& operator=(const FolderRefusingNewFiles&) = delete;
  bool active() const { return m_active; }

 private:
  std::string m_folder;
  bool m_active = false;
  bool m_immutable = false;
};

// A symbolic link at `link` to `target` (system paths; a relative target
// is taken from the link's folder) while the object lives. From Wine the Unix programs ln and rm
// make and remove it: Wine's CreateSymbolicLink succeeds and makes
// nothing, and its delete of a link acts on what it points to. made() is
// false when no link could be made (from Wine, also one whose target is
// missing, which Wine does not show).
class SymbolicLink {
 public:
  SymbolicLink(const std::string& target, const std::string& link);
  ~SymbolicLink();
  SymbolicLink(const SymbolicLink&) = delete;
  SymbolicLink& operator=(const SymbolicLink&) = delete;
  bool made() const { return m_made; }
  // The link has been given this path (it is removed there).
  void MovedTo(const std::string& link) { m_link = link; }

 private:
  std::string m_link;
  bool m_made = false;
};

// A folder (empty, existing) that is a file system of its own, `bytes`
// large, while the object lives: a tmpfs mounted on it, so that writes
// into it meet a full disk. Natively as root; from Wine through the Unix
// program mount. active() is false where none can be mounted.
class SmallDisk {
 public:
  SmallDisk(const std::string& folder, unsigned long long bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool active() const { return m_active; }

 private:
  std::string m_folder;
  bool m_active = false;
};

// Records every text the log printer writes while it lives (this module's
// printer: the settings library's, which the test programs link), from any
// thread; read it once the threads that write have ended.
class ConsoleCapture {
 public:
  struct Entry {
    std::string text;
    unsigned short attribute;
  };
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  const std::vector<Entry>& entries() const { return m_entries; }
  // The texts written, joined, cut at every "\r\n" (written alone or in a
  // text); one per line.
  std::vector<std::string> lines() const;
  // Every text written, joined as they came.
  std::string all() const;
  // The lines that have the form of a failed precondition, "Unit 00042
  // 00005 : !(expr)", as "Unit : !(expr)" (line and error numbers left out).
  std::vector<std::string> failures() const;
  // The red lines that are not failed preconditions: what the user is
  // shown where there are no windows (the plug-in's error box).
  std::vector<std::string> shown() const;
  void clear() { m_entries.clear(); }

 private:
  static void Sink(const char* text, unsigned short attribute, void* self);
  std::mutex m_mutex;
  std::vector<Entry> m_entries;
  ConsoleSinkFn m_previous;
  void* m_previousContext;
};

// Whether a line is the failed precondition "unit 00042 00000 : expression"
// (any line and error numbers).
::testing::AssertionResult Logged(const std::string& sLine, const std::string& sUnit,
                                  const std::string& sExpression);

}  // namespace testsupport
