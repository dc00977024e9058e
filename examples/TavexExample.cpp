// A small settings tool built on the settings library, as a programmer
// would write one. Its settings are a tree (plain items and a list of
// conversion profiles) kept in an INI file beside the program, and any of
// them can be changed from the command line by its code:
//
//   tavex_example [-Code=value | -Code] ... [-help] [-dialog]
//
// It reads the settings file (the defaults and two profiles when there is
// none yet), applies the options in order, prints the tree and writes the
// file back. Rows of the list are reached by their codes too: -Quality=80
// changes the first item of that code in the tree. -help lists the options
// instead. -LanguageFile=path translates the names and messages
// (examples/english.lng). -dialog (Windows) opens the tree, after the
// options, in a generated dialog: OK saves the file, Cancel leaves it as
// it was.
#include <cstdio>
#include <cstring>

#include "TavexDll.h"

namespace {

CHOICELIST kFormats[] = {{0, "JPEG"}, {1, "BMP"}, {2, "PNG"}};

struct PROFILE {
  const char* lpszName;
  int iWidth;
  int iQuality;
};
const PROFILE kDefaultProfiles[] = {{"Web", 1024, 60}, {"Courriel", 640, 40}};

TavexDataList* BuildTree(TavexDataStorage& root) {
  root.Add(new TavexDataFileName("Fichier de langue", "LanguageFile", "",
                                 "Langues (*.lng)|*.lng|Tous (*.*)|*.*"),
           0);
  root.Add(new TavexDataBool("Afficher la console", "ShowConsole", 0), 0);
  root.Add(new TavexDataColor("Couleur de fond", "BackColor", 0xFFFFFF), 0);
  root.Add(new TavexDataDouble("Zoom", "Zoom", 1.0), 0);
  TavexDataList* lpProfiles = static_cast<TavexDataList*>(
      root.Add(new TavexDataList("Profils", "Profiles", "Profil", 0), 0));
  lpProfiles->Add(new TavexDataString("Nom", "Name", "Nouveau"), 0);
  lpProfiles->Add(new TavexDataBornedInt("Largeur", "Width", 800, 16, 65535), 0);
  lpProfiles->Add(new TavexDataRangedInt("Qualit\xE9", "Quality", 75, 1, 100), 0);
  lpProfiles->Add(new TavexDataChoiceList("Format", "Format", 0, kFormats, 3), 0);
  lpProfiles->PrepareColumns();
  return lpProfiles;
}

void AddDefaultProfiles(TavexDataList* lpProfiles) {
  for (const PROFILE& profile : kDefaultProfiles) {
    if (!lpProfiles->AddModel()) return;
    TavexDataStorage* lpRow = lpProfiles->GetStorage(lpProfiles->GetNbItems() - 1);
    TavexGet(lpRow, "Name")->FromString(profile.lpszName);
    TavexSetIntValue(TavexGet(lpRow, "Width"), profile.iWidth);
    TavexSetIntValue(TavexGet(lpRow, "Quality"), profile.iQuality);
  }
}

// The program's own path with ".ini" in place of ".exe".
String SettingsPath(const char* lpszProgram) {
  String sPath = lpszProgram ? lpszProgram : "tavex_example";
  if (sPath.size() > 4 && String(sPath.substr(sPath.size() - 4)).strcmpi(".exe"))
    sPath.resize(sPath.size() - 4);
  return sPath + ".ini";
}

bool FileExists(const String& sPath) {
  std::FILE* lpFile = std::fopen(sPath.c_str(), "rb");
  if (lpFile) std::fclose(lpFile);
  return lpFile != nullptr;
}

// Takes -dialog out of the arguments (the tree has no such code); true
// when it was there.
bool TakeDialogOption(int& argc, char** argv) {
  bool bFound = false;
  int iKept = 1;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] && String(argv[i]).strcmpi("-dialog")) {
      bFound = true;
      continue;
    }
    argv[iKept++] = argv[i];
  }
  if (argc > 0) {
    argc = iKept;
    argv[argc] = nullptr;
  }
  return bFound;
}

bool WantsHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] && (String(argv[i]).strcmpi("-help") || std::strcmp(argv[i], "-?") == 0 ||
                    std::strcmp(argv[i], "/?") == 0))
      return true;
  return false;
}

// Translation follows the LanguageFile setting, names included.
void UseLanguage(TavexDataStorage& root) {
  SetUserLanguageFile(StString(&root, "LanguageFile"));
  TavexLangSetLang(&root);
}

String Text(const char* lpszFrench) { return GetLangString(lpszFrench); }

}  // namespace

int main(int argc, char** argv) {
  TavexDataStorage root("R\xE9glages", "Root");
  TavexDataList* lpProfiles = BuildTree(root);
  const String sSettings = SettingsPath(argc > 0 ? argv[0] : nullptr);

  const bool bDialog = TakeDialogOption(argc, argv);
  const bool bNew = !FileExists(sSettings);
  TavexReadINIFile(&root, sSettings.c_str(), 0);
  if (bNew) AddDefaultProfiles(lpProfiles);
  UseLanguage(root);

  if (WantsHelp(argc, argv)) {
    ConsoleTrace(
        "%s~",
        Text("Options de la ligne de commande (une case \xE0 cocher s'active par -Code seul)")
            .c_str());
    TavexUsage(&root);
    return 0;
  }

  const bool bOptions = TavexParseCommandLine(&root, argc, argv);
  UseLanguage(root);
  ConsoleTrace("%s %s~",
               Text(bNew ? "Nouveau fichier de r\xE9glages" : "Fichier de r\xE9glages").c_str(),
               sSettings.c_str());
  TavexPrint(&root);
  if (!bOptions) {
    // A refused value stops the options half-way: nothing is saved.
    ConsoleTrace("%s!", Text("Option inconnue ou valeur refus\xE9"
                             "e : voir -help")
                            .c_str());
    return 2;
  }
  if (bDialog) {
#ifdef _WIN32
    // A navigation tree when the tree has pages, a window the user can
    // resize (the list then takes the extra height).
    TAVEXDIALOGINFOS infos = {GetModuleHandleA(nullptr),       0xDCDCDC, 0,       nullptr,
                              TAVEXDLG_TREE | TAVEXDLG_RESIZE, nullptr,  nullptr, nullptr};
    if (!TavexDialog2(&infos, nullptr, &root)) {
      ConsoleTrace("%s$", Text("Annul\xE9 : rien n'est enregistr\xE9").c_str());
      return 0;
    }
#else
    ConsoleTrace("%s!", Text("Les bo\xEEtes de dialogue n'existent que sous Windows").c_str());
    return 2;
#endif
  }
  if (!TavexWriteINIFile(&root, sSettings.c_str(), 0)) {
    ConsoleTrace("%s %s!", Text("Impossible d'enregistrer").c_str(), sSettings.c_str());
    return 1;
  }
  ConsoleTrace("%s %s#", Text("R\xE9glages enregistr\xE9s dans").c_str(), sSettings.c_str());
  return 0;
}
