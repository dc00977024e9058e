// The coloured console log shared by the settings library and the plug-in,
// and the precondition convention built on it.
//
// A text's last character picks its colour and is then dropped:
//   '!' red (12), '#' green (10), '$' yellow (14), '&' magenta (13),
//   '@' blue (9), '~' cyan (11); anything else is white (15) and kept.
#pragma once

#include "Platform.h"

// The settings library exports its printer; a module that compiles its own
// copy (the plug-in) defines CONSOLETRACE_LOCAL.
#if defined(CONSOLETRACE_LOCAL) || !defined(_WIN32)
#define CONSOLETRACE_API
#elif defined(TAVEX_BUILDING_DLL)
#define CONSOLETRACE_API __declspec(dllexport)
#else
#define CONSOLETRACE_API __declspec(dllimport)
#endif

#if defined(__GNUC__)
#define CONSOLETRACE_PRINTF(a, b) __attribute__((format(printf, a, b)))
#else
#define CONSOLETRACE_PRINTF(a, b)
#endif

// Formats (at most 1023 characters kept) and writes one text, no line end.
CONSOLETRACE_API void ConsoleWrite(const char* format, ...) CONSOLETRACE_PRINTF(1, 2);
// ConsoleWrite of the formatted text, then of "\r\n".
CONSOLETRACE_API void ConsoleTrace(const char* format, ...) CONSOLETRACE_PRINTF(1, 2);
// Writes a text as it is (not a format), then "\r\n". With a mark, the text
// (cut to 1022 characters) is written in the mark's colour; a mark that is
// not one of the colour marks (a blank) is written after the text, in
// white. With 0, the text (cut to 1023) is written in white whatever it
// ends with: a last character that would pass for a mark once converted to
// the OEM code page gets a blank after it.
CONSOLETRACE_API void ConsoleTraceText(const char* text, char mark);

// Where the printer's texts go. The default sink writes to the console when
// the process has one, otherwise to the debugger channel (Win32) or to
// standard error (POSIX). A sink receives each text after the OEM
// conversion and the removal of the colour mark, with its attribute.
typedef void (*ConsoleSinkFn)(const char* text, unsigned short attribute, void* context);
// Installs a sink (null restores the default); returns the previous one.
CONSOLETRACE_API ConsoleSinkFn ConsoleSetSink(ConsoleSinkFn sink, void* context,
                                              void** previousContext = nullptr);

namespace consoletrace {
// The name of a source unit from a __FILE__ path: the file name without its
// folders; the length excludes the extension.
constexpr const char* UnitName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}
constexpr int UnitLength(const char* base) {
  int dot = -1, n = 0;
  for (; base[n]; ++n)
    if (base[n] == '.') dot = n;
  return dot < 0 ? n : dot;
}
}  // namespace consoletrace

// Logs a failed check as "unit line lasterror : !(expr)" in red.
#define CONSOLETRACE_FAILED(exprText)                                                    \
  do {                                                                                   \
    unsigned long consoleTraceLastError_ = ::platform::LastError();                      \
    constexpr const char* consoleTraceUnit_ = ::consoletrace::UnitName(__FILE__);        \
    ConsoleTrace("%.*s %05d %05lu : %s!", ::consoletrace::UnitLength(consoleTraceUnit_), \
                 consoleTraceUnit_, int(__LINE__), consoleTraceLastError_, exprText);    \
  } while (0)

// Checks a precondition; on failure logs it and returns the failure value.
#define CHECK_RETURN(expr, failure)        \
  do {                                     \
    if (!(expr)) {                         \
      CONSOLETRACE_FAILED("!(" #expr ")"); \
      return failure;                      \
    }                                      \
  } while (0)

// The same for functions without a result.
#define CHECK_RETURN_VOID(expr)            \
  do {                                     \
    if (!(expr)) {                         \
      CONSOLETRACE_FAILED("!(" #expr ")"); \
      return;                              \
    }                                      \
  } while (0)
