// Folder trees in a temporary folder for the rename-and-replace tests: a
// fixture with the file types of a first run (texts and images), trees
// made from and read into a table of (relative path, contents).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "LumivoErrorBoxes.h"
#include "LumivoLib.h"
#include "LumivoTavex.h"
#include "PlatformFiles.h"
#include "RenameJournal.h"
#include "TestSupport.h"

namespace renametest {

// Relative path ("Photos/photo.txt", "/" between names) to contents; a
// folder is its path with a final "/" and no contents.
typedef std::map<std::string, std::string> Tree;

class RenameTest : public ::testing::Test {
 protected:
  RenameTest() : m_saved(TypeExtensionInfos) {
    TypeExtensionInfos = {{"*.txt;*.ini", LUMIVOTYPE_TEXT}, {"*.jpg", LUMIVOTYPE_IMAGE}};
  }
  ~RenameTest() override { TypeExtensionInfos = m_saved; }

  // The temporary folder as a root: with its final separator.
  String Root() const { return m_dir.path() + platform::kPathSeparator; }
  // The system path of a relative path.
  std::string PathOf(const std::string& relative) const {
    return (std::filesystem::path(m_dir.path()) / std::filesystem::path(relative))
        .make_preferred()
        .string();
  }
  void Make(const Tree& tree) const {
    for (const auto& entry : tree) {
      if (!entry.first.empty() && entry.first.back() == '/')
        std::filesystem::create_directories(PathOf(entry.first));
      else
        ASSERT_TRUE(testsupport::WriteBytes(PathOf(entry.first), entry.second)) << entry.first;
    }
  }
  // Everything below the temporary folder, or below one of its folders. A
  // link (platform::IsLinkOrJunction) is its path with a final "@", not
  // followed.
  Tree Read(const std::string& under = "") const {
    Tree tree;
    const std::filesystem::path base(m_dir.path());
    for (auto it = std::filesystem::recursive_directory_iterator(
             under.empty() ? base : base / std::filesystem::path(under));
         it != std::filesystem::recursive_directory_iterator(); ++it) {
      // Lexically: a link is not resolved.
      std::string relative = it->path().lexically_relative(base).generic_string();
      if (platform::IsLinkOrJunction(it->path().string().c_str())) {
        tree[relative + "@"] = "";
        it.disable_recursion_pending();
      } else if (it->is_directory()) {
        tree[relative + "/"] = "";
      } else {
        tree[relative] = testsupport::FileBytes(it->path().string());
      }
    }
    return tree;
  }

  // Each file below the temporary folder (or one of its folders) with its
  // size, date and attributes, as the system tells them.
  struct FileState {
    platform::FileStamp stamp;
    unsigned long dwAttributes;
    bool operator==(const FileState& o) const {
      return stamp == o.stamp && dwAttributes == o.dwAttributes;
    }
  };
  typedef std::map<std::string, FileState> States;
  States StatesOf(const std::string& under = "") const {
    States states;
    for (const auto& entry : Read(under)) {
      if (entry.first.back() == '/' || entry.first.back() == '@') continue;
      const std::string sPath = PathOf(entry.first);
      states[entry.first] = {platform::StampOfFile(sPath.c_str()),
                             platform::FileAttributes(sPath.c_str())};
    }
    return states;
  }

  testsupport::TempDir m_dir;

 private:
  TypeExtensionTable m_saved;
};

#ifdef _WIN32
// The preview window's title.
const char kPreviewTitle[] = "Aper\xE7u du renommage";

// The journal of the changes made through the plug-in's commands kept in
// a temporary folder for the scope's life (the user's stays as it is).
class JournalHere {
 public:
  JournalHere() { SetRenameJournalFolder(Folder()); }
  ~JournalHere() { SetRenameJournalFolder(String()); }
  JournalHere(const JournalHere&) = delete;
  JournalHere& operator=(const JournalHere&) = delete;
  String Folder() const { return m_dir.path() + "\\undo"; }

 private:
  testsupport::TempDir m_dir;
};
#endif

// The tree with every path given a prefix ("a/" + path), or, with
// sStrip, the paths holding that prefix without it.
inline Tree Under(const std::string& sPrefix, const Tree& tree, const std::string& sStrip = "") {
  Tree result;
  for (const auto& entry : tree) {
    if (entry.first.compare(0, sStrip.size(), sStrip) != 0) continue;
    result[sPrefix + entry.first.substr(sStrip.size())] = entry.second;
  }
  return result;
}

}  // namespace renametest
