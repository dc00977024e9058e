// A profile (INI) file held in memory: read once, looked up and changed
// many times, written back in one piece.
//
// It gives the results of the system's GetPrivateProfileStringA and
// WritePrivateProfileStringA, which read and rewrite the whole file at
// every call, without their cost:
//
// - Lookups find the first section and, in it, the first key whose names
//   equal the ones asked for, ignoring blanks around them and the case of
//   the letters A to Z. The value is the text after the first "=", without
//   blanks around it and without one pair of enclosing quotes (' or ").
//   Text before the first section header belongs to the section "".
// - A change replaces the value of the key in place, or adds the key at the
//   end of its section, or adds the section (and the key) at the end of
//   the file. A null key removes a section, a null value a key.
// - The file is written as the system writes it: one "[name]" line per
//   section and one "key=value" line per key, "\r\n" after each line; blank
//   lines and spacing around "=" are not kept. Files that start with a
//   UTF-8 or UTF-16 byte-order mark are read as Unicode and written back in
//   their own form; the texts passed in and out are always ANSI (code page
//   1252), a character without an ANSI form reads as "?". A file in the
//   code page never starts with the bytes of such a mark (a damaged first
//   line may hold them): it then starts with a blank line.
//
// A TavexProfileFile is not shared between threads while it changes; const
// operations take no state of their own and may run on several threads.
#pragma once

#include <cstddef>
#include <memory>

#include "Platform.h"
#include "TavexExport.h"
#include "UtilkitString.h"

class TAVEX_API TavexProfileFile {
 public:
  // How the last Load found its file.
  enum LoadStatus {
    LOAD_NONE,        // nothing loaded yet (LoadText counts as read)
    LOAD_READ,        // read whole
    LOAD_MISSING,     // no such file: empty, and created by the first Save
    LOAD_DIRECTORY,   // the path is a folder: empty, Save refuses
    LOAD_UNREADABLE,  // could not be read: empty, Save refuses
  };

  // The form of the file's bytes, kept when it is written back.
  enum Encoding {
    ENCODING_ANSI,     // 8-bit ANSI text, no mark (every new file)
    ENCODING_UTF8,     // UTF-8 after the mark EF BB BF
    ENCODING_UTF16LE,  // UTF-16 after the mark FF FE
    ENCODING_UTF16BE,  // UTF-16 after the mark FE FF
  };

  TavexProfileFile();
  ~TavexProfileFile();
  TavexProfileFile(const TavexProfileFile&) = delete;
  TavexProfileFile& operator=(const TavexProfileFile&) = delete;

  // Reads the file and remembers its path for Save. True when the file was
  // read or does not exist (then the profile is empty); false when the path
  // is a folder or the file cannot be read (the profile is empty too, and
  // Save refuses to replace what it could not read).
  bool Load(const char* lpszPath);
  // Takes the profile from the bytes of a file, without any path.
  void LoadText(const char* lpData, std::size_t nSize);
  LoadStatus GetLoadStatus() const;
  Encoding GetEncoding() const;

  // GetPrivateProfileStringA: copies the value, or the default when the
  // section, the key or its "=" is missing, into the buffer, cut to
  // nSize - 1 characters and zero-terminated; returns the number of
  // characters copied. A size of 0 copies nothing and returns 0. The
  // default loses its trailing spaces (not its first character) and one
  // pair of enclosing quotes; a null default is "".
  DWORD GetString(const char* lpszSection, const char* lpszKey, const char* lpszDefault,
                  char* lpBuffer, DWORD nSize) const;
  // The same without a size limit.
  String GetString(const char* lpszSection, const char* lpszKey, const char* lpszDefault) const;
  // True when the section has a line for the key with an "=" (a line
  // without one reads as the default).
  bool HasValue(const char* lpszSection, const char* lpszKey) const;

  // WritePrivateProfileStringA: sets the value (its leading blanks
  // removed), adding the key or the section when missing. A null value
  // removes the key from the first section of that name holding it, a null
  // key removes the first section of that name; both match names exactly
  // apart from letter case. Removing what is not there changes nothing and
  // succeeds.
  // Refused (false, nothing changed): a null section; when setting, a line
  // break in any of the three texts, and a key that would not read back as
  // itself: one holding "=", or one starting with "[" whose line would hold
  // a "]".
  bool SetString(const char* lpszSection, const char* lpszKey, const char* lpszValue);
  // Whether SetString would set these texts (none null): the same rules,
  // asked without a change and without a logged refusal.
  static bool CanSetString(const char* lpszSection, const char* lpszKey, const char* lpszValue);
  // The text to set (here or with the system's WritePrivateProfileStringA)
  // for a value that must read back as itself: the value inside one more
  // pair of double quotes when a lookup would lose part of it otherwise,
  // that is when it starts or ends with a blank, or starts and ends with
  // the same quote; any other value unchanged. As a lookup's default it
  // gives the value too.
  static String ProtectValue(const char* lpszValue);

  // Unnamed sections after the first ("[]" headers) keep their headers
  // from now on, so that their lines stay out of the section before them.
  // By default, as with the system's functions, a change joins them to it
  // and the file is written without those headers.
  void KeepUnnamedSections();

  // True when a change was made since the last Load or Save.
  bool IsModified() const;
  // The bytes Save writes.
  String GetText() const;
  // Writes the profile over the loaded file when it was changed (true
  // without writing otherwise), atomically: either the whole new file is
  // there, or the old one is left untouched and false is returned.
  bool Save();
  // Writes the profile to a path, atomically, changed or not.
  bool SaveAs(const char* lpszPath);

  // One GetPrivateProfileStringA call: reads the file and looks the key up
  // without keeping anything. Safe on several threads at once.
  static DWORD ReadString(const char* lpszPath, const char* lpszSection, const char* lpszKey,
                          const char* lpszDefault, char* lpBuffer, DWORD nSize);
  // One WritePrivateProfileStringA call: Load, SetString, Save.
  static bool WriteString(const char* lpszPath, const char* lpszSection, const char* lpszKey,
                          const char* lpszValue);
  // Replaces a file with prepared bytes, atomically as Save does.
  static bool SaveTextAtomically(const char* lpszPath, const char* lpData, std::size_t nSize);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_pImpl;
};
