// A settings tree kept as an INI file: one section "[@path]" per storage or
// list (its path being the codes from the root down, joined with "."), and
// in it one line "code=value" per direct child, the value being the item's
// text form (ToString when writing, FromString when reading). The root
// storage's own line is in the section "[@]". The rows of a list are
// storages coded 0, 1, 2...: their lines (row identifiers) are in the
// list's section, their items in "[@list path.index]". Lines end with
// "\r\n". Sections and keys are matched ignoring the case of the letters A
// to Z, and lines the tree does not have are ignored.
//
//   [@]
//   Root=-1
//   [@Root]
//   Count=3
//   Items=2 2 1 0
//   [@Root.Items]
//   0=0
//   1=1
//   [@Root.Items.0]
//   Name=first
//   ...
//
// A value must fit on one line. The value of a multi-line text item
// (TAVEXSUBTYPEMULTILINETEXT) is escaped in the file: a backslash is
// written "\\", a carriage return "\r" and a line feed "\n"; reading turns
// these three back and keeps any other backslash as it is. Every other item
// keeps its text form unchanged (paths keep their single backslashes), so a
// line break in another item's value, a code holding "=" or a line break,
// or a code that would read back as a section header cannot be written:
// both writers then return false and leave the file as it was. Neither is a
// list of more than TavexDataList::TAVEXLIST_MAXROWS rows, which could not
// be read back (both writers log that one).
//
// A value that starts or ends with a blank, or starts and ends with the
// same quote (' or "), is written inside one more pair of double quotes,
// which reading removes (as the system's GetPrivateProfileStringA does):
// every value reads back as it was written.
//
// The file is read whole once per call and written in one piece: a new file
// beside the target, then moved over it, so that a failed write leaves the
// previous file untouched. A read-only file or a folder at the path is
// never replaced.
#pragma once

#include "TavexDataStorage.h"
#include "TavexExport.h"

// Sets every item of the tree (walk order, a list before its rows) from
// the file: each item is first reset to its default, which stays when the
// file has no line for it. A list takes its row count from its line and
// builds its rows before they are read; once they are read, its next row
// identifier is the line's again (building the rows took identifiers the
// rows then replaced by their own), raised above every identifier a row
// holds when the file is damaged. A missing or unreadable file
// therefore resets the whole tree. Bit 0 of fFlags (strict reading): a
// value that does not parse is logged and stops the reading, the items
// after it keep the values they had; otherwise such an item keeps what its
// FromString left (its default for numbers) and reading goes on. A list
// line asking for more than TavexDataList::TAVEXLIST_MAXROWS rows is such
// a value: the list stays empty. True when every item was visited.
TAVEX_API bool TavexReadINIFile(TavexDataStorage* lpTavexDataStorage, const char* lpszFileName,
                                unsigned int fFlags);

// Updates the file with the tree's lines: existing keys get their new
// values in place, new keys go to the end of their section and new
// sections to the end of the file; whatever else the file holds stays
// (the sections of deleted rows, foreign keys). The result is the one the
// system's WritePrivateProfileStringA gives called once per item with the
// value as written here (in quotes when needed). False,
// with the file untouched, when a line cannot be written (see above; only
// a list too long is logged) or the file cannot be read or replaced.
// fFlags is not used.
TAVEX_API bool TavexWriteINIFile(TavexDataStorage* lpTavexDataStorage, const char* lpszFileName,
                                 unsigned int fFlags);

// Replaces the file with the tree's lines only. Lines of any length are
// written whole. Every failure is logged; the file is then untouched.
// Unlike the updating writer, it writes a section header for an empty
// storage or list too. fFlags is not used.
TAVEX_API bool TavexWriteINIFileFastAndDangerous(TavexDataStorage* lpTavexDataStorage,
                                                 const char* lpszFileName, unsigned int fFlags);
