// Without windows, an error the user must see goes to the console.
#include "LumivoTavex.h"

void ShowError(LUMIVOWINDOW, const String& sText) {
  ConsoleTraceText(GetLangString(sText).c_str(), '!');
}

void ShowErrorText(LUMIVOWINDOW, const String& sText) { ConsoleTraceText(sText.c_str(), '!'); }

int AskAbortRetryIgnore(LUMIVOWINDOW, const String& sText) {
  ConsoleTraceText(sText.c_str(), '!');
  return LUMIVOANSWER_IGNORE;
}

int AskReplace(LUMIVOWINDOW, const String& sText) {
  ConsoleTraceText(sText.c_str(), '!');
  return LUMIVOANSWER_NO;
}
