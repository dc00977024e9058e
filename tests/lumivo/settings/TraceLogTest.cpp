// The plug-in's log file: one dated line per traced text, written as it is
// (file names hold '%'), whole and in one piece from many threads at once,
// and silent when the file cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LumivoSettingsFixture.h"
#include "LumivoTavex.h"
#include "TestSupport.h"

using lumivotest::PluginSettings;
using testsupport::FileExists;
using testsupport::ReadBytes;

namespace {

// The lines of a log file without their date and time, after the byte
// order mark of a new file.
std::vector<std::string> LogTexts(const std::string& sFile) {
  std::string bytes;
  std::vector<std::string> texts;
  if (!ReadBytes(sFile, bytes)) return texts;
  EXPECT_EQ(bytes.compare(0, 3, "\xEF\xBB\xBF"), 0) << "no byte order mark";
  std::string::size_type at = 3, end;
  while ((end = bytes.find("\r\n", at)) != std::string::npos) {
    const std::string line = bytes.substr(at, end - at);
    // "dd/mm/yyyy hh:mm:ss text"
    EXPECT_GE(line.size(), 20u) << line;
    EXPECT_EQ(line.substr(2, 1) + line.substr(5, 1) + line.substr(13, 1), "//:") << line;
    texts.push_back(line.size() >= 20 ? line.substr(20) : line);
    at = end + 2;
  }
  EXPECT_EQ(at, bytes.size()) << "a line without its end";
  return texts;
}

class TraceLogFile : public PluginSettings {
 protected:
  // Starts with the log on and written to that file.
  void StartLogging(const std::string& sFile, const char* lpszOn = "1") {
    ASSERT_TRUE(InitWith(std::string("[@Root.Advanced]\r\nOptionLog=") + lpszOn +
                         "\r\nOptionLogFileName=" + sFile + "\r\n"));
  }
};

TEST_F(TraceLogFile, TextsAreWrittenAsTheyAre) {
  const std::string sLog = m_dir.file("trace%s%n.log");
  StartLogging(sLog);
  // A start traces its name on entry, so only a second one can log it.
  StartLogging(sLog);
  TraceLog("ReduceFile(C:\\Photos\\100%s%n%d.jpg)==1");
  TraceLog("");
  StorageExit();
  EXPECT_EQ(LogTexts(sLog), (std::vector<std::string>{
                                "LoadTypeExtensionInfos", "StorageInit", "LoadTypeExtensionInfos",
                                "ReduceFile(C:\\Photos\\100%s%n%d.jpg)==1", "", "StorageExit"}));
}

// The log's name is stored in the code page; its lines name files in any
// script: the file has that name, and holds them in UTF-8 after its mark.
TEST_F(TraceLogFile, NamesInAnyScriptAreWrittenInUtf8) {
  StartLogging("journal caf\xE9.log");
  const std::string sPhoto =
      "ReduceFile(C:\\Photos\\\u6771\u4EAC\u30BF\u30EF\u30FC "
      "\u0391\u03B8\u03AE\u03BD\u03B1.jpg)==1";
  TraceLog(sPhoto.c_str());
  const std::filesystem::path log =
      std::filesystem::u8path(m_dir.path()) / std::filesystem::u8path("journal caf\u00E9.log");
  std::ifstream in(log, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 3u) << "no log at " << log.u8string();
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(bytes.find(" " + sPhoto + "\r\n"), std::string::npos) << bytes;
}

TEST_F(TraceLogFile, NothingIsWrittenWithTheLogOffOrUnnamed) {
  const std::string sLog = m_dir.file("trace.log");
  StartLogging(sLog, "0");
  TraceLog("Rien");
  EXPECT_FALSE(FileExists(sLog));
  ASSERT_TRUE(InitWith("[@Root.Advanced]\r\nOptionLog=1\r\nOptionLogFileName=\r\n"));
  TraceLog("Rien");
  EXPECT_FALSE(FileExists(sLog));
  // By default the log is off, and would go beside the module.
  ASSERT_TRUE(InitWith(""));
  TraceLog("Rien");
  EXPECT_FALSE(FileExists(m_dir.file("Lumivo.log")));
}

// Sixteen threads at once: every line arrives once, whole.
TEST_F(TraceLogFile, LinesFromManyThreadsAreNeitherLostNorMixed) {
  const std::string sLog = m_dir.file("threads.log");
  StartLogging(sLog);
  const int kThreads = 16, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        const std::string text = "ReduceFile(thread " + std::to_string(t) + " file " +
                                 std::to_string(i) + std::string(40 + (i * 37) % 300, 'x') + ")";
        TraceLog(text.c_str());
      }
    });
  for (std::thread& thread : threads) thread.join();
  const std::vector<std::string> texts = LogTexts(sLog);
  ASSERT_EQ(texts.size(), static_cast<std::size_t>(kThreads * kLines + 1));
  std::set<std::string> expected, seen;
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kLines; ++i)
      expected.insert("ReduceFile(thread " + std::to_string(t) + " file " + std::to_string(i) +
                      std::string(40 + (i * 37) % 300, 'x') + ")");
  expected.insert("LoadTypeExtensionInfos");
  seen.insert(texts.begin(), texts.end());
  EXPECT_EQ(seen, expected);
}

// A log that cannot be written changes nothing else.
TEST_F(TraceLogFile, UnwritableLogIsSilent) {
  const std::string sMissingFolder = m_dir.file("absent") + "/trace.log";
  StartLogging(sMissingFolder);
  TraceLog("Rien");
  EXPECT_FALSE(FileExists(sMissingFolder));
  EXPECT_TRUE(StorageIsReady());

  // A folder that takes no new file.
  testsupport::TempDir logs;
  const std::string sLocked = logs.file("trace.log");
  {
    testsupport::FolderRefusingNewFiles locked(logs.path());
    if (locked.active()) {
      StartLogging(sLocked);
      TraceLog("Rien");
      EXPECT_FALSE(FileExists(sLocked));
      EXPECT_TRUE(StorageSave(RootStorage));
    }
  }
  // A folder in the file's place (read-only files are written by the
  // superuser that runs these tests, even through Wine).
  StartLogging(m_dir.path());
  TraceLog("Rien");
  EXPECT_TRUE(StorageIsReady());
  EXPECT_TRUE(m_console.failures().empty());
}

}  // namespace
