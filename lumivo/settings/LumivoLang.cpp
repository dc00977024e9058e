// The plug-in's texts in another language: the renaming of its settings
// items by their codes, and its template language file.
#include "LumivoLang.h"

#include <memory>
#include <string>

#include "LumivoTavex.h"

#ifdef _WIN32
#include "LumivoMenu.h"
#endif

// These texts are also what translations are found by: the template's key is made from the text
// with GetLangKey. Changing a letter here can therefore leave an existing translation without its
// text. Accented letters are written as single code page bytes, such as \xE9, not as UTF-8.
const char kTextCantStartPrompt[] = "Impossible de d\xE9marrer le prompt!";
// The literal is cut after \xE9 because a hex escape takes every hex digit that follows: joined to
// "fixe", it would be read as \xE9f, too large for a char. The same cut is needed before any of a
// to f or a digit.
const char kTextNeedPrefixOrSuffix[] =
    "Il faut au moins un pr\xE9"
    "fixe ou un suffixe pour le fichier de sortie!";
const char kTextBadPrefixOrSuffix[] =
    "Le pr\xE9"
    "fixe et le suffixe ne peuvent contenir ni \\ ni / ni .. ni aucun caract\xE8re interdit dans "
    "un nom de fichier (: * ? < > | ou guillemets)!";
const char kTextCantRead[] = "CantRead%s";
const char kTextCantWrite[] = "CantWrite%s";
const char kTextCantParseFolder[] = "CantParseFolder%s";
const char kTextReplaceExisting[] = "Le fichier %s existe d\xE9j\xE0.\nLe remplacer?";
const char kTextYes[] = "Oui";
const char kTextYesToAll[] = "Oui pour tout";
const char kTextNo[] = "Non";
const char kTextNoToAll[] = "Non pour tout";
const char kTextCantSetWallpaper[] =
    "Impossible de d\xE9"
    "finir le papier peint du bureau";
const char kTextCantSaveSettings[] = "Impossible d'enregistrer les options dans le fichier %s";
const char kTextCantSaveFile[] =
    "Impossible d'enregistrer le fichier %s\nV\xE9rifiez les droits d'\xE9"
    "criture.";
const char kTextCantReadFile[] =
    "Impossible de lire le fichier %s\nV\xE9rifiez les droits de lecture.";
const char kTextCantRename[] =
    "Impossible de renommer le fichier %s en %s\nV\xE9rifiez les droits d'\xE9"
    "criture et qu'aucun fichier du m\xEAme nom n'existe...";
const char kTextCantCreateFolder[] =
    "Impossible de cr\xE9"
    "er le r\xE9pertoire %s\nV\xE9rifiez les droits d'\xE9"
    "criture et qu'aucun fichier du m\xEAme nom n'existe...";
const char kTextCantCopy[] =
    "Impossible de renommer le fichier %s en %s\nV\xE9rifiez les droits d'\xE9"
    "criture et qu'aucun fichier du m\xEAme nom n'existe d\xE9ja...";
const char kTextCantHandleName[] = "Impossible de traiter le nom de fichier %s";
const char kTextLangFileWritten[] = "Fichier de langue g\xE9n\xE9r\xE9:\n%s";
const char kTextPathOutsideCodePage[] =
    "Le chemin %s contient des caract\xE8res que le fichier de r\xE9glages ne peut pas "
    "enregistrer (hors de la page de code du syst\xE8me).\nChoisissez un autre chemin.";
const char kTextAbout[] = "Extension du menu contextuel de l'explorateur";
const char kTextProgressTitle[] = "Veuillez patienter...";
const char kTextProgressBar[] = "Progression";
const char kTextReduceFolderHelp[] =
    "R\xE9"
    "duit la taille des images du dossier";
const char kTextExtractFolderHelp[] =
    "D\xE9"
    "compresse les images du dossier";
const char kTextListing[] = "Recherche... %d fichiers";
const char kTextTimeLeft[] = "Temps restant: %d s";
const char kTextProgressCancel[] = "Annuler";
// kShownTexts names the five units one by one, so another unit needs its own line there as well as
// a larger array size.
const char* const kTextSizeUnits[5] = {"Octets", "Ko", "Mo", "Go", "To"};
const char kTextPreviewTitle[] = "Aper\xE7u du renommage";
const char kTextPreviewChanges[] = "Changements";
const char kTextPreviewBefore[] = "Avant";
const char kTextPreviewAfter[] = "Apr\xE8s";
const char kTextPreviewCount[] = "Occurrences";
const char kTextPreviewNote[] = "Remarque";
const char kTextPreviewCollision[] = "nom d\xE9j\xE0 pris, ignor\xE9";
const char kTextPreviewNoName[] = "nom invalide, ignor\xE9";
const char kTextPreviewUnreadable[] = "illisible, ignor\xE9";
const char kTextPreviewTotal[] = "Total";
const char kTextPreviewUndo[] = "Annulation";
// A translation is used as the format itself, so it must keep the four %lld in this order: names,
// files, occurrences, skipped. With 3, 2, 7 and 1 it announces 3 names, 2 files, 7 occurrences and
// 1 skipped.
const char kTextPreviewTotals[] =
    "%lld noms et %lld fichiers modifi\xE9s (%lld occurrences), %lld ignor\xE9s";
// The number is in megabytes, already shifted down from bytes by PreviewTree.
const char kTextPreviewNoUndo[] =
    "Ce changement ne pourra pas \xEAtre annul\xE9 : plus de %llu Mo de fichiers \xE0 conserver";
const char kTextPreviewApply[] = "Appliquer";
// The single %s receives all the paths, joined by ShowLeft with a line break between them.
const char kTextChangedSincePreview[] =
    "Ces \xE9l\xE9ments ont chang\xE9 depuis l'aper\xE7u et ont \xE9t\xE9 laiss\xE9s tels "
    "quels :\n%s";
const char kTextUndoLeft[] =
    "Ces \xE9l\xE9ments ont chang\xE9 depuis le renommage et ont \xE9t\xE9 laiss\xE9s tels "
    "quels :\n%s";
const char kTextUndoHelp[] = "Annule le renommage du %s (%lld changements)";
// The trace texts from here on are not in kShownTexts, so the template gets no keys for them.
const char kTracePlanSkipped[] = "APERCU [%s] : %s&";
const char kTracePlanTotals[] =
    "APERCU : %lld noms et %lld fichiers \xE0 modifier (%lld occurrences), %lld ignor\xE9s";
const char kTraceChangedSincePreview[] = "MODIFIE DEPUIS L'APERCU [%s], laiss\xE9 tel quel&";
const char kTraceJournalCantKeep[] = "ANNULATION : [%s] ne pourra pas \xEAtre restaur\xE9&";
// Takes the raw byte count from KeptBytes, unlike the preview's own message, which gives the limit
// in megabytes.
const char kTraceNotUndoable[] =
    "APERCU : %llu octets \xE0 conserver, au-del\xE0 de la limite : changement sans annulation";
const char kTraceUndoLeft[] = "ANNULATION : [%s] modifi\xE9 depuis, laiss\xE9 tel quel&";
const char kTraceUndoRestored[] = "ANNULATION : contenu de [%s] restaur\xE9&";
const char kTraceUndoRenamed[] = "ANNULATION : [%s] renomm\xE9 en [%s]&";
const char kTraceUndoRemoved[] = "ANNULATION : [%s] supprim\xE9&";
// The first number is what remains once the paths left alone are taken off: 10 recorded changes
// with 2 left give 8 and 2.
const char kTraceUndoTotals[] = "%lld changements annul\xE9s, %lld laiss\xE9s";

namespace {

const char kLanguageSection[] = "LanguageFile";

// The texts looked up as they are, besides the menu rows (taken from the
// menu table) and the settings trees (whose items are renamed by their
// codes).
const char* const kShownTexts[] = {
    kTextAbout,
    kTextCantStartPrompt,
    kTextNeedPrefixOrSuffix,
    kTextBadPrefixOrSuffix,
    kTextCantRead,
    kTextCantWrite,
    kTextCantParseFolder,
    kTextReplaceExisting,
    kTextYes,
    kTextYesToAll,
    kTextNo,
    kTextNoToAll,
    kTextCantSetWallpaper,
    kTextCantSaveSettings,
    kTextCantSaveFile,
    kTextCantReadFile,
    kTextCantRename,
    kTextCantCreateFolder,
    kTextCantCopy,
    kTextCantHandleName,
    kTextLangFileWritten,
    kTextPathOutsideCodePage,
    kTextSizeUnits[0],
    kTextSizeUnits[1],
    kTextSizeUnits[2],
    kTextSizeUnits[3],
    kTextSizeUnits[4],
    // The settings library's texts beyond those of its own template: hot
    // keys, the browse buttons, a reference to a row that is gone, the list
    // editor's question, a choice value that is no choice.
    "CTRL+",
    "MAJ+",
    "ALT+",
    "EXT+",
    "...",
    "# Reference Invalide #",
    "Etes-vous s\xFBr de vouloir supprimer cet \xE9lement?",
    "TavexDataChoiceList::GetChoiceName() buggy value",
    kTextProgressTitle,
    kTextProgressBar,
    kTextReduceFolderHelp,
    kTextExtractFolderHelp,
    kTextListing,
    kTextTimeLeft,
    kTextProgressCancel,
    kTextPreviewTitle,
    kTextPreviewChanges,
    kTextPreviewBefore,
    kTextPreviewAfter,
    kTextPreviewCount,
    kTextPreviewNote,
    kTextPreviewCollision,
    kTextPreviewNoName,
    kTextPreviewUnreadable,
    kTextPreviewTotal,
    kTextPreviewTotals,
    kTextPreviewUndo,
    kTextPreviewNoUndo,
    kTextPreviewApply,
    kTextChangedSincePreview,
    kTextUndoLeft,
};

// Only gathers the lists while the structure is walked; LumivoLangRename works on them afterwards.
// The subtype test is what makes the static_cast valid.
bool CollectList(TavexData* lpTavexData, void* lpLists, void*) {
  CHECK_RETURN(lpTavexData, false);
  if (lpTavexData->GetSubType() == TAVEXSUBTYPELIST)
    static_cast<std::vector<TavexDataList*>*>(lpLists)->push_back(
        static_cast<TavexDataList*>(lpTavexData));
  return true;
}

}  // namespace

// The old headings are dropped first, so that the columns are built anew from the names the
// model's items have now.
void LumivoDataList::PrepareColumnsAgain() {
  m_vColumns.clear();
  PrepareColumns();
}

// Works in three steps: the tree with its models, then the rows of each list, then the headings. A
// false result may come after part of the tree has been renamed, and nothing is put back.
bool LumivoLangRename(TavexDataStorage* lpTree) {
  CHECK_RETURN(lpTree, false);
  // The storages, the items and the lists' models; the rows, copies of a
  // model made before, one by one.
  if (!TavexLangSetLang(lpTree)) return false;
  std::vector<TavexDataList*> vLists;
  if (!lpTree->IterateStructure(CollectList, &vLists, nullptr)) return false;
  // The models already have their new names here, which the headings need. The dynamic_cast gives
  // null for a list of the library's own type, whose columns are left as they are. A list without
  // rows goes straight to its headings.
  for (TavexDataList* lpList : vLists) {
    for (int iRow = 0; iRow < lpList->GetNbItems(); ++iRow)
      if (!TavexLangSetLang(lpList->GetStorage(iRow))) return false;
    // The headings are the names the model's items had when the list was
    // made.
    if (LumivoDataList* lpOwnList = dynamic_cast<LumivoDataList*>(lpList))
      lpOwnList->PrepareColumnsAgain();
  }
  return true;
}

// The menu's texts come first, then the fixed ones. Duplicates are not removed: the template
// writer copes with them, since the same text gives the same key.
std::vector<String> LumivoLangTexts() {
  std::vector<String> vTexts;
#ifdef _WIN32
  for (int iRow = 0; iRow < kLumivoMenuEntryCount; ++iRow) {
    const MENUENTRY& entry = LumivoMenuEntries[iRow];
    // A menu row may lack its text, its help or both; a null pointer must not be made into a
    // String.
    if (entry.szText) vTexts.push_back(entry.szText);
    if (entry.szHelp) vTexts.push_back(entry.szHelp);
  }
#endif
  for (const char* lpszText : kShownTexts) vTexts.push_back(lpszText);
  return vTexts;
}

// The library writes the keys of the settings trees into the file first; the file is then loaded,
// given the keys of the other texts that it lacks, and saved. False when any step fails, which may
// leave the library's part already on disk.
bool LumivoWriteTemplateLangFile(const String& sPath) {
  CHECK_RETURN(StorageIsReady(), false);
  CHECK_RETURN(!sPath.empty(), false);
  // The library's writer takes a writable path.
  std::string sFile(sPath.c_str(), sPath.size() + 1);
  bool bWritten = false;
  {
    // Held only while the two shared storages are read, and released at the end of the block,
    // before the rename tree is built and the file reloaded.
    SettingsReadLock lock;
    // Readiness is asked again because the first answer was taken without the lock. The && chain
    // stops at the first failure, so no storage is touched when they are not ready.
    bWritten = StorageIsReady() && TavexWriteTemplateLangFile(RootStorage, &sFile[0]) &&
               TavexWriteTemplateLangFile(ProfileStorage, &sFile[0]);
  }
#ifdef _WIN32
  // This tree is made for the occasion and belongs to this function alone, so it needs no settings
  // lock; it is freed on return.
  const std::unique_ptr<TavexDataStorage> lpReplaceTree = RenameAndReplaceTree();
  bWritten =
      bWritten && lpReplaceTree && TavexWriteTemplateLangFile(lpReplaceTree.get(), &sFile[0]);
#endif
  CHECK_RETURN(bWritten, false);
  // Loaded only once the library has finished writing: an earlier copy would lack its keys, and
  // saving that copy would lose them.
  TavexProfileFile file;
  CHECK_RETURN(file.Load(sPath.c_str()), false);
  // As the library's writer: lines under a "[]" header stay out of the
  // section before it.
  file.KeepUnnamedSections();
  for (const String& sText : LumivoLangTexts()) {
    const String sKey = GetLangKey(sText);
    // A missing key and an untranslated one both read as empty and are set to empty, which makes a
    // repeated text harmless. A key that already has a translation keeps it.
    if (file.GetString(kLanguageSection, sKey.c_str(), "").empty())
      file.SetString(kLanguageSection, sKey.c_str(), "");
  }
  // The added keys are only in memory until this call, so its failure is the function's failure.
  CHECK_RETURN(file.Save(), false);
  return true;
}
