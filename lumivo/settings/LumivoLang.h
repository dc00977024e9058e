// The plug-in's shown texts in another language: its settings items renamed
// from the language file by their codes, and the template a translator
// fills, which lists every key the plug-in and the settings library look
// up.
#pragma once

#include <vector>

#include "TavexDll.h"

// The plug-in's messages and other shown texts, in French: each is looked
// up in the language file where it is shown, and listed in the template.
extern const char kTextCantStartPrompt[];     // the command prompt
extern const char kTextNeedPrefixOrSuffix[];  // a copy with no new name
extern const char kTextBadPrefixOrSuffix[];   // a copy's name out of its folder
extern const char kTextCantRead[];            // a picture, then its path
extern const char kTextCantWrite[];           // an output, then its path
extern const char kTextCantParseFolder[];     // a folder, then its pattern
extern const char kTextReplaceExisting[];     // a file that exists, then its path
// The buttons of that question.
extern const char kTextYes[];
extern const char kTextYesToAll[];
extern const char kTextNo[];
extern const char kTextNoToAll[];
extern const char kTextCantSetWallpaper[];
extern const char kTextCantSaveSettings[];     // the settings file's path
extern const char kTextCantSaveFile[];         // a rewritten text's path
extern const char kTextCantReadFile[];         // a text's path, read to be rewritten
extern const char kTextCantRename[];           // the old and the new path
extern const char kTextCantCreateFolder[];     // the folder's path
extern const char kTextCantCopy[];             // the source and the copy's path
extern const char kTextCantHandleName[];       // a selected name no path can hold
extern const char kTextLangFileWritten[];      // the template's path
extern const char kTextPathOutsideCodePage[];  // a stored path the code page cannot hold
extern const char kTextAbout[];                // the about box's line
extern const char kTextProgressTitle[];        // the progress window's title
extern const char kTextProgressBar[];          // its bar's label
// The help texts of the image rows for a selection holding a folder.
extern const char kTextReduceFolderHelp[];
extern const char kTextExtractFolderHelp[];
// The progress window of a walk: the listing's count of files so far, the
// time left in seconds, the button that stops it.
extern const char kTextListing[];
extern const char kTextTimeLeft[];
extern const char kTextProgressCancel[];
// The units of a file size: bytes, then each a 1024 times larger.
extern const char* const kTextSizeUnits[5];
// The preview of a rename and replace: its window's title, the headings
// of its list, the notes of skipped entries, the totals' label and line
// (names, files, occurrences, skipped), the undo's label and the note of a
// change too large to be undone (its megabytes), the button that applies
// it.
extern const char kTextPreviewTitle[];
extern const char kTextPreviewChanges[];
extern const char kTextPreviewBefore[];
extern const char kTextPreviewAfter[];
extern const char kTextPreviewCount[];
extern const char kTextPreviewNote[];
extern const char kTextPreviewCollision[];
extern const char kTextPreviewNoName[];
extern const char kTextPreviewUnreadable[];
extern const char kTextPreviewTotal[];
extern const char kTextPreviewTotals[];
extern const char kTextPreviewUndo[];
extern const char kTextPreviewNoUndo[];
extern const char kTextPreviewApply[];
// The entries left alone, one path a line: changed since the preview,
// changed since the change an undo takes back.
extern const char kTextChangedSincePreview[];
extern const char kTextUndoLeft[];
// The undo row's help text: the change's date, its number of changes.
extern const char kTextUndoHelp[];

// The trace lines of the preview, of applying it and of the undo (French,
// as every trace line): an entry skipped (its path, why), the preview's
// totals, an entry changed since the preview, a file whose bytes cannot be
// kept, a change too large to be undone (its bytes), and the undo's
// entries: left alone, restored, renamed back, removed; its totals.
extern const char kTracePlanSkipped[];
extern const char kTracePlanTotals[];
extern const char kTraceChangedSincePreview[];
extern const char kTraceJournalCantKeep[];
extern const char kTraceNotUndoable[];
extern const char kTraceUndoLeft[];
extern const char kTraceUndoRestored[];
extern const char kTraceUndoRenamed[];
extern const char kTraceUndoRemoved[];
extern const char kTraceUndoTotals[];

// A list of the plug-in whose column headings can be made again from the
// names of its model's items, once these have been renamed.
class LumivoDataList : public TavexDataList {
 public:
  using TavexDataList::TavexDataList;
  // The headings again, one per visible item of the model, in its order.
  void PrepareColumnsAgain();
};

// Renames every item of the tree whose code is a key of the language file
// to the translation of that code: storages, items, list models and the
// rows of the lists; the headings of the plug-in's lists follow. Items
// whose codes are not keys keep their names; without a language file
// nothing changes. False for a null tree or one holding a null item.
bool LumivoLangRename(TavexDataStorage* lpTree);

// The texts the plug-in and the settings library look up besides the codes
// and choices of the settings trees, in the template's order: the menu
// rows' texts and help texts, the about box, the messages, the size units,
// the library's own texts, the progress window. A line break in a text
// stands as "\n" in its key (GetLangString looks it up so).
std::vector<String> LumivoLangTexts();

// Adds to the language file at that path every key a translator fills:
// the template of each settings tree (RootStorage, ProfileStorage and, on
// Windows, the rename-and-replace dialog's tree: the library's texts, the
// codes, the choices), then LumivoLangTexts. A key is added only when the
// file gives it no translation; translations and the rest of the file are
// kept. False without trees, for an empty path, or when the file cannot be
// written.
bool LumivoWriteTemplateLangFile(const String& sPath);
