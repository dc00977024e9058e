// The plug-in's settings: the main tree RootStorage (code "Root", edited by
// the options dialog) and the per-run tree ProfileStorage (code "Profile",
// the profile chooser before a conversion), both kept in one INI file
// beside the module; the table of file-name patterns built from the
// TypesList; the trace log and the error box.
//
// The trees and the table are process-wide: built once by StorageInit when
// the module is loaded, read by every other part of the plug-in, destroyed
// by StorageExit. Every function here copes with trees that are missing
// (before StorageInit, after StorageExit, or when StorageInit failed).
//
// The file manager uses them from several threads at once (each of its
// windows has its own, the conversion's workers trace): a thread that
// reads the trees holds a SettingsReadLock meanwhile, the few changes
// (start, end, OK of a dialog) are made under a SettingsWriteLock, and the
// dialogs edit a detached StorageCopy for as long as they are open, so
// that no lock is held across a dialog or a message box.
#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "TavexDll.h"

#ifdef _WIN32
typedef HWND LUMIVOWINDOW;
#else
typedef void* LUMIVOWINDOW;
#endif

// One row of the TypesList: a file-name pattern in the syntax of the
// system's PathMatchSpecA ('*', '?', several patterns separated by ';')
// and the internal type it gives (2 text, 5 image).
struct TYPEEXTENSIONINFO {
  String sExtension;
  int iType;
};

// How a profile row with both a width and a height shapes the picture: its
// ProfileFit column. A row saved before the column existed reads as
// PROFILEFIT_STRETCH, the rule it was made with; a row made in the options
// dialog starts on PROFILEFIT_FIT.
enum : int {
  PROFILEFIT_STRETCH = 0,  // "Etirer": exactly that size, the proportions not kept
  PROFILEFIT_FIT = 1,      // "Ajuster": the proportions kept inside it, never enlarged
  PROFILEFIT_FILL = 2,     // "Remplir": the proportions kept, filling it, the centre kept
};

// Null before StorageInit and after StorageExit. Read while holding a
// SettingsReadLock (or the write lock), on any thread.
extern TavexDataStorage* RootStorage;
extern TavexDataStorage* ProfileStorage;

// The rows of the file classifier: a table that never changes once made
// and is replaced whole, so that a reader on any thread keeps the table it
// took, complete, for as long as it needs it, whatever is put in its place
// meanwhile. Needs no other lock.
class TypeExtensionTable {
 public:
  typedef std::vector<TYPEEXTENSIONINFO> Rows;

  TypeExtensionTable();
  // Shares the other's table of the moment.
  TypeExtensionTable(const TypeExtensionTable& other);
  TypeExtensionTable& operator=(const TypeExtensionTable& other);
  // Puts these rows in place of the table.
  TypeExtensionTable& operator=(Rows rows);

  // The table of the moment; never null.
  std::shared_ptr<const Rows> Get() const;
  // A new table: empty, or the present one with one more row.
  void clear();
  void push_back(const TYPEEXTENSIONINFO& info);

 private:
  mutable std::mutex m_mutex;
  std::shared_ptr<const Rows> m_lpRows;
};

// The TypesList rows, in row order (LoadTypeExtensionInfos).
extern TypeExtensionTable TypeExtensionInfos;

// The error boxes a thread asked for while it held the settings, shown by
// its outermost lock once let go.
typedef std::vector<std::pair<LUMIVOWINDOW, String>> DeferredErrors;

// What both locks of the trees share: only a thread's outermost lock locks
// (a lock taken again on a thread that holds one does nothing more), and
// the error boxes asked for meanwhile (ShowError) wait for it to be let go,
// so that no lock is held across a wait for the user.
class SettingsHold {
 public:
  SettingsHold(const SettingsHold&) = delete;
  SettingsHold& operator=(const SettingsHold&) = delete;

 protected:
  explicit SettingsHold(bool bWrite);
  ~SettingsHold();

 private:
  bool m_bOutermost;
  bool m_bWrite;
  DeferredErrors m_vDeferred;
};

// Holds the trees against every change while it lives (other readers go on
// reading).
class SettingsReadLock : public SettingsHold {
 public:
  SettingsReadLock() : SettingsHold(false) {}
};

// Changes the trees: no reader holds them while it lives. Held only for
// short changes, never across a file write or a dialog. Taken on a thread
// that holds the read lock it cannot be had: that is logged, and the
// change goes on under the read lock alone.
class SettingsWriteLock : public SettingsHold {
 public:
  SettingsWriteLock() : SettingsHold(true) {}
};

// The enabling conditions of a pair of trees (with the trees' builder).
struct LUMIVOCONDITIONS;

// A detached copy of both trees for a dialog to edit on its own thread for
// as long as it stays open: built as StorageInit builds the trees (items,
// conditions of its own, names from the language file), with the values
// the live trees have when it is made. The live trees are read only while
// it is made; nothing else reads or writes the copy.
class StorageCopy {
 public:
  // Root() and Profile() stay null without live trees or memory.
  StorageCopy();
  ~StorageCopy();
  StorageCopy(const StorageCopy&) = delete;
  StorageCopy& operator=(const StorageCopy&) = delete;

  TavexDataStorage* Root() const { return m_lpRoot; }
  TavexDataStorage* Profile() const { return m_lpProfile; }

 private:
  std::unique_ptr<LUMIVOCONDITIONS> m_lpConditions;
  TavexDataStorage* m_lpRoot = nullptr;
  TavexDataStorage* m_lpProfile = nullptr;
};

// What OK of a dialog does with the tree it edited (the Root or the Profile
// of the copy): its values go into the live tree in one change, which
// every reader sees whole, before or after; for the root the types table
// is rebuilt; then the live tree is written to the settings file, one
// write at a time. The result of that write (StorageSave); false, with
// nothing changed, for a tree of no copy or without live trees.
bool StorageApply(const StorageCopy& copy, TavexDataStorage* lpEdited);

// The options the menu reads for the thumbnail of a right-click, read
// together: ImageInMenu, MaxThumbWidth, MaxThumbHeight and Sunken (all 0
// without trees).
struct MENUOPTIONS {
  bool bImageInMenu;
  int iMaxThumbWidth;
  int iMaxThumbHeight;
  int iSunken;
};
MENUOPTIONS ReadMenuOptions();

// A file named by the settings (the log file, the language file) as it is
// used: a relative name is taken from the folder of the settings file (the
// module's), whatever the host's working folder; a name from the root of a
// drive, from the root of the module's drive; a name relative to a drive
// (C:x.log), from the module's folder on its drive, from the root of
// another. An absolute name, an empty one, and any name before StorageInit,
// stay as they are. The settings keep the name as it was given.
String SettingsFilePath(const String& sName);

// The language file as SetUserLanguageFile is given it: the LanguageFile
// option in UTF-8 through SettingsFilePath; empty without trees.
String LanguageFileName();

#ifdef _WIN32
// Builds both trees for the module (its settings file is the module path
// with ".INI" in place of its extension); see StorageInitForModule.
bool StorageInit(HINSTANCE hInstance);

// The options dialog on RootStorage (edited on a StorageCopy): a navigation
// tree over its pages and a sizing frame. OK puts the values into
// RootStorage, rebuilds TypeExtensionInfos and writes the settings file
// (StorageApply); Cancel leaves the trees as they were and writes nothing.
// A settings file that refuses the write is told in the error box, the
// values staying in memory. One at a time in the process: while one shows,
// a call from any thread brings it to the front and returns. Without trees
// nothing shows. Always true.
bool StorageConfigure(HWND hOwner);

// The profile chooser on ProfileStorage (edited on a StorageCopy), shown
// before a conversion unless PressShiftForProfile is on and the Shift key
// is up. OK puts its values into ProfileStorage and writes the settings
// file (a refused write as for the options). False when the user cancelled
// it, it could not be shown, or there are no trees; true otherwise, also
// when it was not shown.
bool ProfileTavex(HWND hOwner);

// The rename-and-replace dialog, then the rename engine on every selected
// path in order. Its four values are kept for the life of the process.
// Always true.
bool RenameAndReplaceTavex(HINSTANCE hInstance, HWND hOwner, const std::vector<String>& vPaths);

// The tree of the rename-and-replace dialog, holding the values of its last
// OK and translated by its codes; null when memory runs out.
std::unique_ptr<TavexDataStorage> RenameAndReplaceTree();
#endif

// Builds both trees with their items and conditions, reads them from the
// settings file of the module at that path, applies the language file,
// fills TypeExtensionInfos and opens the console when ShowConsole is on.
// When the file gives no TypesList line (there is no file yet, or it holds
// other options only), the TypesList gets the two rows of a first run
// (images and texts); a line of no rows keeps it empty. True when both trees are built. Trees left
// by an earlier call are destroyed first.
bool StorageInitForModule(const String& sModulePath);

// Destroys both trees (profile tree first) and the conditions, empties
// TypeExtensionInfos. Does not write the settings file.
void StorageExit();

// True while both trees exist: what StorageInit built, StorageExit not yet
// destroyed. The plug-in offers nothing while it is false.
bool StorageIsReady();

// The settings file: the module path cut at its extension, then ".INI".
// Empty before StorageInit.
String StorageFileName();

// Writes one of the plug-in's trees (RootStorage or ProfileStorage) to the
// settings file, leaving the other tree's lines in place; one write at a
// time in the process, the tree read meanwhile. True only when the file
// was written; false for a null or foreign tree, before StorageInit, and
// when the file cannot be written (read-only, no room, a folder that
// refuses it).
bool StorageSave(TavexDataStorage* lpTavexDataStorage);

// True when a prefix or suffix of the copy rules keeps the output a plain
// file name in its source's folder: no folder separator ("\\" or "/"), no
// "..", and only characters a file name may hold here (platform::
// IsEntryName: on Windows none of : * ? " < > | nor a control character).
// The empty text is one. The profile chooser's OK refuses another one
// while copy mode uses it, with the message kTextBadPrefixOrSuffix.
bool IsCopyNamePart(const String& sPart);

// Puts in place of TypeExtensionInfos a new table of one row per TypesList
// row: its ExtensionName text and its ExtensionType text as a number (0
// when it is not one). Without a tree the new table is empty.
void LoadTypeExtensionInfos();

// The translation of the text in a message box titled "Vantoro" with the
// error icon and an OK button (on POSIX, a red console line). On Windows,
// on a thread that holds the trees (SettingsReadLock), the box shows once
// they are let go.
void ShowError(LUMIVOWINDOW hOwner, const String& sText);
// The same box for a text already translated and in UTF-8 (a message that
// holds paths), shown as it is.
void ShowErrorText(LUMIVOWINDOW hOwner, const String& sText);

// Keeps the error box for the thread's outermost settings lock to show
// once it is let go; false when the thread holds none (the caller shows
// it now).
bool DeferErrorWhileSettingsHeld(LUMIVOWINDOW hOwner, const String& sText);

// A message made from a format: the format's translation when it has the
// same conversions as the format itself (a damaged language file then
// cannot make a bad format), else the format; in UTF-8 (as the paths it
// is filled with), filled with the arguments.
String LangFormat(const char* lpszFormat, ...) UTILKIT_PRINTF(1, 2);

// The error box of a message made from a format as LangFormat makes it,
// shown with ShowError.
void ShowErrorFormat(LUMIVOWINDOW hOwner, const char* lpszFormat, ...) UTILKIT_PRINTF(2, 3);

// The answers of AskAbortRetryIgnore, numbered as the system's message box
// numbers them.
enum : int {
  LUMIVOANSWER_ABORT = 3,
  LUMIVOANSWER_RETRY = 4,
  LUMIVOANSWER_IGNORE = 5,
};

// The text (UTF-8), as it is, in a message box titled "Vantoro" with the
// exclamation icon and the buttons Abort, Retry and Ignore; the button
// chosen (Abort when the box cannot be shown). On POSIX a red console line
// and Ignore.
int AskAbortRetryIgnore(LUMIVOWINDOW hOwner, const String& sText);

// The answers of AskReplace: for this file, or for every file still to
// come of the same conversion.
enum : int {
  LUMIVOANSWER_YES = 6,
  LUMIVOANSWER_NO = 7,
  LUMIVOANSWER_YESTOALL = 16,
  LUMIVOANSWER_NOTOALL = 17,
};

// The text, as it is, in a box titled "Vantoro" with the exclamation icon
// and the buttons "Oui", "Oui pour tout", "Non" (the default) and "Non
// pour tout", translated; the button chosen. Escape and the close box
// answer No, and so does a box that cannot be shown. On POSIX a red
// console line and No.
int AskReplace(LUMIVOWINDOW hOwner, const String& sText);

// Whether two printf formats take the same conversions in the same order
// (flags, widths and lengths included; "%%" is no conversion).
bool SameConversions(const char* lpszFormat, const char* lpszOther);

// Appends the text, unchanged and dated, as one line to the log file when
// OptionLog is on and OptionLogFileName is not empty (a relative name from
// the module's folder, SettingsFilePath); otherwise, and without a tree,
// does nothing. Safe from several threads at once.
void TraceLog(const char* lpszText);
