// Paths compared as the file system compares them, and the locks a
// conversion holds on the paths it works on.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "PlatformFiles.h"
#include "PlatformPathLock.h"
#include "TestSupport.h"

namespace {

TEST(PathKey, NamesOneEntryAsTheFileSystemDoes) {
  testsupport::TempDir dir;
  const std::string sPath = dir.file("Photo.jpg");
  EXPECT_TRUE(platform::SamePath(sPath.c_str(), sPath.c_str()));
  EXPECT_FALSE(platform::SamePath(sPath.c_str(), dir.file("Photo.jpg.bak").c_str()));
#ifdef _WIN32
  // Letters in any case, accented ones included (the names in UTF-8), and
  // either separator.
  const std::string sAccents = dir.path() + "\\\xC3\x89t\xC3\xA9.JPG";
  EXPECT_TRUE(
      platform::SamePath(sAccents.c_str(), (dir.path() + "\\\xC3\xA9T\xC3\x89.jpg").c_str()));
  EXPECT_FALSE(platform::SamePath(sAccents.c_str(), (dir.path() + "\\Ete.jpg").c_str()));
  std::string sSlashes = sPath;
  for (char& c : sSlashes)
    if (c == '\\') c = '/';
  EXPECT_TRUE(platform::SamePath(sPath.c_str(), sSlashes.c_str()));
#else
  EXPECT_FALSE(platform::SamePath(sPath.c_str(), dir.file("photo.JPG").c_str()));
#endif
  // A relative path is the full path it names from the current folder.
  const std::string sHere = std::string(".") + platform::kPathSeparator + "x.png";
  EXPECT_EQ(platform::PathKey("x.png"), platform::PathKey(sHere.c_str()));
  EXPECT_NE(platform::PathKey("x.png"), "x.png");
  EXPECT_EQ(platform::PathKey(""), "");
}

// A path held by one holder waits for it, whatever the order or the form
// of the paths; the rest of the paths are free meanwhile.
TEST(PathLock, OneHolderAtATime) {
  testsupport::TempDir dir;
  const std::string a = dir.file("a.png"), b = dir.file("b.jpg");
  platform::PathLock first;
  ASSERT_TRUE(first.Acquire({a, b}));
  std::atomic<bool> bHeld{false};
  std::thread second([&] {
    platform::PathLock lock;
#ifdef _WIN32
    std::string sOther = b;
    for (char& c : sOther) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
#else
    const std::string sOther = b;
#endif
    EXPECT_TRUE(lock.Acquire({sOther, dir.file("c.jpg")}));
    bHeld = true;
  });
  {
    platform::PathLock other;
    EXPECT_TRUE(other.Acquire({dir.file("c.jpg")}));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(bHeld);
  first.Release();
  second.join();
  EXPECT_TRUE(bHeld);
}

#ifdef _WIN32
// A holder that ended without releasing (a killed process, here a thread)
// leaves the paths free.
TEST(PathLock, AHolderThatEndedLeavesThePathsFree) {
  testsupport::TempDir dir;
  std::unique_ptr<platform::PathLock> left(new platform::PathLock);
  std::thread([&] { EXPECT_TRUE(left->Acquire({dir.file("a.png")})); }).join();
  std::atomic<bool> bHeld{false};
  std::thread next([&] {
    platform::PathLock lock;
    EXPECT_TRUE(lock.Acquire({dir.file("a.png")}));
    bHeld = true;
  });
  next.join();
  EXPECT_TRUE(bHeld);
}
#endif

}  // namespace
