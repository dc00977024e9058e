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
#pragma once

#include <memory>
#include <vector>

#include "TavexDll.h"

// One row of the TypesList: a file-name pattern in the syntax of the
// system's PathMatchSpecA ('*', '?', several patterns separated by ';')
// and the internal type it gives (2 text, 5 image).
struct TYPEEXTENSIONINFO {
  String sExtension;
  int iType;
};

// Null before StorageInit and after StorageExit.
extern TavexDataStorage* RootStorage;
extern TavexDataStorage* ProfileStorage;
// The TypesList rows, in row order (LoadTypeExtensionInfos).
extern std::vector<TYPEEXTENSIONINFO> TypeExtensionInfos;

#ifdef _WIN32
typedef HWND LUMIVOWINDOW;
// Builds both trees for the module (its settings file is the module path
// with ".INI" in place of its extension); see StorageInitForModule.
bool StorageInit(HINSTANCE hInstance);

// The options dialog on RootStorage: a navigation tree over its pages and a
// sizing frame. OK writes RootStorage to the settings file and rebuilds
// TypeExtensionInfos; Cancel leaves the trees as they were and writes
// nothing. A settings file that refuses the write is told in the error box,
// the values staying in memory. Without trees nothing shows. Always true.
bool StorageConfigure(HWND hOwner);

// The profile chooser on ProfileStorage, shown before a conversion unless
// PressShiftForProfile is on and the Shift key is up. OK writes
// ProfileStorage to the settings file (a refused write as for the options).
// False when the user cancelled it, it could not be shown, or there are no
// trees; true otherwise, also when it was not shown.
bool ProfileTavex(HWND hOwner);

// The rename-and-replace dialog, then the rename engine on every selected
// path in order. Its four values are kept for the life of the process.
// Always true.
bool RenameAndReplaceTavex(HINSTANCE hInstance, HWND hOwner, const std::vector<String>& vPaths);

// The tree of the rename-and-replace dialog, holding the values of its last
// OK and translated by its codes; null when memory runs out.
std::unique_ptr<TavexDataStorage> RenameAndReplaceTree();
#else
typedef void* LUMIVOWINDOW;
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
// settings file, leaving the other tree's lines in place. True only when
// the file was written; false for a null or foreign tree, before
// StorageInit, and when the file cannot be written (read-only, no room,
// a folder that refuses it).
bool StorageSave(TavexDataStorage* lpTavexDataStorage);

// True when a prefix or suffix of the copy rules keeps the output a plain
// file name in its source's folder: no folder separator ("\\" or "/"), no
// "..", and only characters a file name may hold here (platform::
// IsEntryName: on Windows none of : * ? " < > | nor a control character).
// The empty text is one. The profile chooser's OK refuses another one
// while copy mode uses it, with the message kTextBadPrefixOrSuffix.
bool IsCopyNamePart(const String& sPart);

// Empties TypeExtensionInfos, then appends one row per TypesList row: its
// ExtensionName text and its ExtensionType text as a number (0 when it is
// not one). Without a tree the table stays empty.
void LoadTypeExtensionInfos();

// The translation of the text in a message box titled "Vantoro" with the
// error icon and an OK button (on POSIX, a red console line).
void ShowError(LUMIVOWINDOW hOwner, const String& sText);

// A message made from a format: the format's translation when it has the
// same conversions as the format itself (a damaged language file then
// cannot make a bad format), else the format; filled with the arguments.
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

// The text, as it is, in a message box titled "Vantoro" with the
// exclamation icon and the buttons Abort, Retry and Ignore; the button
// chosen (Abort when the box cannot be shown). On POSIX a red console line
// and Ignore.
int AskAbortRetryIgnore(LUMIVOWINDOW hOwner, const String& sText);

// Whether two printf formats take the same conversions in the same order
// (flags, widths and lengths included; "%%" is no conversion).
bool SameConversions(const char* lpszFormat, const char* lpszOther);

// Appends the text, unchanged and dated, as one line to the log file when
// OptionLog is on and OptionLogFileName is not empty; otherwise, and
// without a tree, does nothing. Safe from several threads at once.
void TraceLog(const char* lpszText);
