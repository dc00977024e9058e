// Without windows, an error the user must see goes to the console, in the
// code page as every console line (the texts given are UTF-8, as the paths
// in them).
#include "LumivoTavex.h"
#include "PlatformText.h"

void ShowError(LUMIVOWINDOW, const String& sText) {
  ConsoleTraceText(GetLangString(sText).c_str(), '!');
}

void ShowErrorText(LUMIVOWINDOW, const String& sText) {
  ConsoleTraceText(platform::Utf8ToCodePage(sText).c_str(), '!');
}

int AskAbortRetryIgnore(LUMIVOWINDOW, const String& sText) {
  ConsoleTraceText(platform::Utf8ToCodePage(sText).c_str(), '!');
  return LUMIVOANSWER_IGNORE;
}

int AskReplace(LUMIVOWINDOW, const String& sText) {
  ConsoleTraceText(platform::Utf8ToCodePage(sText).c_str(), '!');
  return LUMIVOANSWER_NO;
}
