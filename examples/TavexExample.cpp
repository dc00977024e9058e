// A small program using the settings library as a programmer would: it
// builds a tree of numeric settings, prints each value with its display
// text through the coloured log, and shows the labels translated through
// the language file given as its argument (examples/english.lng).
//
//   tavex_example [language-file]
#include <cstdio>

#include "TavexDll.h"

namespace {

void PrintItem(TavexData* lpItem) {
  String sLabel = GetLangString(lpItem->GetName());
  String sValue = lpItem->ToString();
  String sShown = lpItem->ToUserString();
  if (sShown == sValue)
    ConsoleTrace("  %-24s %-16s = %s", sLabel.c_str(), lpItem->GetPath().c_str(), sValue.c_str());
  else
    ConsoleTrace("  %-24s %-16s = %s (%s)@", sLabel.c_str(), lpItem->GetPath().c_str(),
                 sValue.c_str(), sShown.c_str());
  if (!lpItem->Check())
    ConsoleTrace("  %s!", GetLangString("Valeur hors limites").c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) SetUserLanguageFile(argv[1]);
  ConsoleTrace("%s~", GetLangString("Exemple de r\xE9glages").c_str());

  TavexDataStorage root("R\xE9glages", "Root");
  TavexDataRangedInt* lpQuality = new TavexDataRangedInt("Qualit\xE9 JPEG", "Quality", 60, 0, 100);
  TavexDataBornedInt* lpWidth = new TavexDataBornedInt("Largeur", "Width", 640, 0, 64000);
  TavexDataBool* lpConsole = new TavexDataBool("Afficher la console", "ShowConsole", 0);
  TavexDataColor* lpColour = new TavexDataColor("Couleur de fond", "BackColor", 16763080);
  TavexDataHotKey* lpKey = new TavexDataHotKey("Raccourci", "HotKey", 0x0241);
  TavexDataHotKey* lpNoKey = new TavexDataHotKey("Autre raccourci", "OtherKey", 0);
  TavexDataDouble* lpZoom = new TavexDataDouble("Zoom", "Zoom", 2.5);
  TavexData* items[] = {lpQuality, lpWidth, lpConsole, lpColour, lpKey, lpNoKey, lpZoom};
  for (TavexData* lpItem : items) root.Add(lpItem, 0);

  ConsoleTrace("%s#", GetLangString("Valeurs par d\xE9" "faut").c_str());
  for (TavexData* lpItem : items) PrintItem(lpItem);

  // Values come back from text as a settings file or a command line gives them.
  lpWidth->FromString(" 1024");
  lpConsole->FromString("1");
  lpZoom->SetPrecision(true, 2);
  lpZoom->FromString("3.14159");
  lpQuality->Set(150);
  lpKey->Set(0x0746);  // control, shift and alt with F

  ConsoleTrace("%s#", GetLangString("Valeurs modifi\xE9" "es").c_str());
  for (TavexData* lpItem : items) PrintItem(lpItem);

  if (!lpQuality->FromString("beaucoup"))
    ConsoleTrace("%s: %s$", GetLangString("Texte refus\xE9").c_str(), lpQuality->ToString().c_str());
  return 0;
}
