#include "ConsoleTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

const unsigned short kDefaultAttribute = 15;

void DefaultSink(const char* text, unsigned short attribute, void*) {
  if (!platform::ConsoleWrite(text, static_cast<unsigned long>(std::strlen(text)), attribute))
    platform::DebugWrite(text);
}

ConsoleSinkFn g_sink = DefaultSink;
void* g_sinkContext = nullptr;

unsigned short AttributeFor(char mark) {
  switch (mark) {
    case '!':
      return 12;
    case '#':
      return 10;
    case '$':
      return 14;
    case '&':
      return 13;
    case '@':
      return 9;
    case '~':
      return 11;
    default:
      return 0;
  }
}

// Formats into a 1024-byte buffer, keeping at most 1023 characters.
void FormatInto(char (&buffer)[1024], const char* format, va_list args) {
  int n = std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
  if (n < 0) buffer[0] = '\0';
  buffer[sizeof buffer - 1] = '\0';
}

// Writes a text already in the OEM code page, its colour chosen by its
// last character.
void WriteOemText(char* text) {
  size_t length = std::strlen(text);
  unsigned short attribute = kDefaultAttribute;
  if (length > 0) {
    unsigned short marked = AttributeFor(text[length - 1]);
    if (marked) {
      attribute = marked;
      text[length - 1] = '\0';
    }
  }
  g_sink(text, attribute, g_sinkContext);
}

void WriteText(char* text) {
  platform::ConvertToOem(text);
  WriteOemText(text);
}

}  // namespace

void ConsoleWrite(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  FormatInto(buffer, format, args);
  va_end(args);
  WriteText(buffer);
}

void ConsoleTrace(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  FormatInto(buffer, format, args);
  va_end(args);
  ConsoleWrite("%s", buffer);
  ConsoleWrite("\r\n");
}

void ConsoleTraceText(const char* text, char mark) {
  const size_t kRoom = 1023;
  char buffer[kRoom + 1];
  size_t length = 0;
  for (; text && text[length] && length < kRoom; ++length) buffer[length] = text[length];
  buffer[length] = '\0';
  // The colour is picked after the conversion, which can turn a letter
  // into a mark (1252's 0x98 becomes "~"): the guard looks at what will be
  // written. The conversion may shorten a UTF-8 text; the marks are plain
  // ASCII.
  platform::ConvertToOem(buffer);
  length = std::strlen(buffer);
  if (!mark && length > 0 && AttributeFor(buffer[length - 1])) mark = ' ';
  if (mark) {
    if (length == kRoom) --length;
    buffer[length++] = mark;
  }
  buffer[length] = '\0';
  WriteOemText(buffer);
  ConsoleWrite("\r\n");
}

ConsoleSinkFn ConsoleSetSink(ConsoleSinkFn sink, void* context, void** previousContext) {
  ConsoleSinkFn previous = g_sink == DefaultSink ? nullptr : g_sink;
  if (previousContext) *previousContext = g_sinkContext;
  g_sink = sink ? sink : DefaultSink;
  g_sinkContext = sink ? context : nullptr;
  return previous;
}
