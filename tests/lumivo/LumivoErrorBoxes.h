// The plug-in's message boxes while a test runs: on Windows every message
// box titled "Vantoro" is answered by a thread of ours as soon as it shows
// (OK, or the button the answer function gives for its text), its text
// kept; elsewhere the same texts are the red console lines the plug-in
// writes instead (and its Abort/Retry/Ignore questions answer Ignore).
// texts() gives them in order, in both builds.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

#ifndef _WIN32
#include "StandIns.h"
#endif

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#endif

namespace lumivotest {

// The button that answers a box, by its text.
typedef std::function<int(const std::string&)> BoxAnswer;

// Answers the replace question (a file that exists) with that answer, and
// every other box with Ignore.
inline BoxAnswer AnswerReplace(int iAnswer) {
  return [iAnswer](const std::string& sText) {
    return sText.find("Le remplacer?") != std::string::npos ? iAnswer : 5;  // IDIGNORE
  };
}

class ErrorBoxes {
 public:
#ifdef _WIN32
  explicit ErrorBoxes(BoxAnswer answer = nullptr)
      : m_answer(std::move(answer)), m_thread([this] { Run(); }) {}
  ~ErrorBoxes() { Stop(); }
  std::vector<std::string> texts() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_texts;
  }
#else
  explicit ErrorBoxes(BoxAnswer = nullptr) {}
  // The console has them in the OEM code page: back to the ANSI one.
  std::vector<std::string> texts() const {
    std::vector<std::string> result = m_console.shown();
    for (std::string& text : result)
      for (char& c : text) c = FromOem(c);
    return result;
  }
#endif
  ErrorBoxes(const ErrorBoxes&) = delete;
  ErrorBoxes& operator=(const ErrorBoxes&) = delete;

  // The console lines written meanwhile (traces and failed preconditions).
  testsupport::ConsoleCapture& console() { return m_console; }

 private:
  testsupport::ConsoleCapture m_console;
#ifndef _WIN32
  static char FromOem(char c) {
    if (standins::Cp1252ToCp437(c) == c) return c;
    for (int b = 0; b < 256; ++b)
      if (standins::Cp1252ToCp437(char(b)) == c) return char(b);
    return c;
  }
#else
  void Stop() {
    m_bStop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  void Run() {
    while (!m_bStop) {
      HWND hBox = OurBox();
      if (hBox) {
        char szText[1024] = "";
        GetDlgItemTextA(hBox, 0xFFFF, szText, sizeof szText);
        {
          std::lock_guard<std::mutex> lock(m_mutex);
          m_texts.push_back(szText);
        }
        PostMessageA(hBox, WM_COMMAND, m_answer ? m_answer(szText) : IDOK, 0);
        // One answer per box: wait for it to go.
        for (int i = 0; i < 500 && IsWindow(hBox) && !m_bStop; ++i) Sleep(5);
      }
      Sleep(5);
    }
  }
  // A shown box titled "Vantoro" of this process (other test programs may
  // show theirs at the same time).
  static HWND OurBox() {
    HWND hFound = nullptr;
    EnumWindows(
        [](HWND hWnd, LPARAM lParam) -> BOOL {
          DWORD dwProcess = 0;
          GetWindowThreadProcessId(hWnd, &dwProcess);
          char szClass[16] = "", szTitle[16] = "";
          GetClassNameA(hWnd, szClass, sizeof szClass);
          GetWindowTextA(hWnd, szTitle, sizeof szTitle);
          if (dwProcess != GetCurrentProcessId() || !IsWindowVisible(hWnd) ||
              std::strcmp(szClass, "#32770") != 0 || std::strcmp(szTitle, "Vantoro") != 0)
            return TRUE;
          *reinterpret_cast<HWND*>(lParam) = hWnd;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&hFound));
    return hFound;
  }
  BoxAnswer m_answer;
  std::atomic<bool> m_bStop{false};
  std::mutex m_mutex;
  std::vector<std::string> m_texts;
  std::thread m_thread;
#endif
};

}  // namespace lumivotest
