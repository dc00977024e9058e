// CParser: cuts a line of text into tokens, one at a time.
//
// Rules:
// - Tokens are separated by blanks: space, tab, carriage return, line feed.
// - A double quote switches quoting on or off and is itself dropped; blanks
//   inside quotes belong to the token. Quotes may start anywhere in a
//   token, so -Name="two words" gives the one token -Name=two words, and
//   a"b c"d gives ab cd.
// - A quote left open runs to the end of the text: the rest is the token.
// - "" gives an empty token (Next returns nonzero with an empty buffer).
// - There is no escape character: backslashes are ordinary characters,
//   so Windows paths ending in a backslash stay as they are.
//
// The parser keeps its own copy of the text, so the caller's buffer may
// change or go away after Load. Load restarts from the first token, so two
// passes over the same text give the same tokens.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

class CParser {
 public:
  explicit CParser(const char* text = nullptr) { Load(text); }

  // Restarts on a new text (null is the empty text).
  void Load(const char* text) {
    m_text.assign(text ? text : "");
    m_position = 0;
  }

  // Writes the next token into buffer, cut to size - 1 characters and a
  // terminating zero, and returns nonzero; returns 0 (buffer emptied) when
  // there is no more token. With a null buffer or a size <= 0 the token is
  // still consumed and counted, and nothing is written.
  int Next(char* buffer, int size) {
    const bool canWrite = buffer != nullptr && size > 0;
    const std::size_t room = canWrite ? static_cast<std::size_t>(size - 1) : 0;
    if (canWrite) buffer[0] = '\0';

    while (m_position < m_text.size() && IsBlank(m_text[m_position])) ++m_position;
    if (m_position >= m_text.size()) return 0;

    std::size_t written = 0;
    bool quoted = false;
    for (; m_position < m_text.size(); ++m_position) {
      const char c = m_text[m_position];
      if (c == '"') {
        quoted = !quoted;
        continue;
      }
      if (!quoted && IsBlank(c)) break;
      if (written < room) buffer[written] = c;
      ++written;
    }
    if (canWrite) buffer[written < room ? written : room] = '\0';
    return 1;
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  std::string m_text;
  std::size_t m_position = 0;
};
