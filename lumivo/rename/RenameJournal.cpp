/*
 * Records what one rename or clone changes, line by line, and later takes it back from the folder
 * alone. Begin clears the folder, the recording calls add lines held in memory, and Commit writes
 * them out; before that, only the kept copies are on disk. KeepBeforeRewrite and Rewritten share
 * one pending copy through the members, so they must be called in pairs, one file at a time. Undo
 * parses the lines again and uses the stamps in them to tell a file still as the change left it
 * from one touched since.
 */
#include "RenameJournal.h"

#include <set>
#include <string>
#include <vector>

#include "CaseFold.h"
#include "ConsoleTrace.h"
#include "LumivoLang.h"
#include "PlatformFiles.h"

namespace {

const char kJournalName[] = "journal.txt";
// ReadLines compares the first line with this text exactly; a file starting otherwise counts as no
// journal.
const char kJournalHead[] = "Vantoro undo 1";

// The attributes SetFileAttributes accepts (the others are the system's).
const unsigned long kSettableAttributes = 0x3127ul;

// Adds the separator itself, so sFolder comes without a final one, unlike the roots of the rename
// walk.
String InFolder(const String& sFolder, const String& sName) {
  return sFolder + platform::kPathSeparator + sName;
}

// A field holds no tab nor line end: these (and "%") are written as "%XX".
String Escaped(const String& sText) {
  // "%" must be escaped too, or a name that already looks like a code would change on reading:
  // "50%20" is written "50%2520" and comes back as "50%20".
  String sOut;
  for (const char c : sText) {
    if (c == '%' || c == '\t' || c == '\n' || c == '\r')
      sOut += String().format("%%%02X", static_cast<unsigned char>(c));
    else
      sOut += c;
  }
  return sOut;
}

// Reverses Escaped. A "%" with fewer than two characters after it is kept as it stands.
String Unescaped(const std::string& sText) {
  String sOut;
  for (std::size_t i = 0; i < sText.size(); ++i) {
    if (sText[i] == '%' && i + 2 < sText.size()) {
      sOut += static_cast<char>(std::stoi(sText.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      sOut += sText[i];
    }
  }
  return sOut;
}

// Cuts at the tabs first and unescapes each piece afterwards, so a tab inside a name ("%09" in the
// line) never splits a field. Empty fields are kept, and an empty line gives one empty field.
std::vector<String> Fields(const std::string& sLine) {
  std::vector<String> vFields;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = sLine.find('\t', from);
    vFields.push_back(Unescaped(sLine.substr(from, at == std::string::npos ? at : at - from)));
    if (at == std::string::npos) return vFields;
    from = at + 1;
  }
}

String StampFields(const platform::FileStamp& stamp) {
  return String().format("%llu\t%llu", stamp.nSize, stamp.nWriteTime);
}

// The line holds only size and time, so the caller says whether a file is expected.
platform::FileStamp StampOf(const String& sSize, const String& sTime, bool bFile) {
  platform::FileStamp stamp;
  stamp.bFile = bFile;
  stamp.nSize = std::stoull(sSize);
  stamp.nWriteTime = std::stoull(sTime);
  return stamp;
}

// Whether two paths name one entry: on Windows, letter case aside.
bool SameEntry(const String& sA, const String& sB) {
#ifdef _WIN32
  // Needed when only letter case changed: after "photo" became "Photo", the old path still finds
  // an entry, the renamed one itself, and must not count as occupied.
  String sLowA = sA, sLowB = sB;
  casefold::Utf8Lower(sLowA);
  casefold::Utf8Lower(sLowB);
  return sLowA == sLowB;
#else
  return sA == sB;
#endif
}

// A file a clone made: read-only when its source is.
bool RemoveMadeFile(const String& sPath) {
  // Windows refuses to delete a read-only file, so the attributes are reset first.
  platform::ChangeFileAttributes(sPath.c_str(), platform::kFileAttributeNormal);
  return platform::RemoveFile(sPath.c_str());
}

// The journal's lines; false when there is none or it is not one.
bool ReadLines(const String& sFolder, std::vector<std::string>& vLines) {
  std::string sBytes;
  if (platform::ReadWholeFile(InFolder(sFolder, kJournalName).c_str(), sBytes) !=
      platform::FileReadStatus::Ok)
    return false;
  vLines.clear();
  std::size_t from = 0;
  while (from < sBytes.size()) {
    std::size_t at = sBytes.find('\n', from);
    // A last line without its line end is still taken; after a final line end no empty line is
    // added.
    if (at == std::string::npos) at = sBytes.size();
    vLines.push_back(sBytes.substr(from, at - from));
    from = at + 1;
  }
  // Head, kind and date must be there; a journal with no change after them is valid.
  return vLines.size() >= 3 && vLines[0] == kJournalHead;
}

}  // namespace

bool RenameJournal::Begin(bool bClone) {
  RemoveRenameJournal(m_sFolder);
  m_bClone = bClone;
  m_vLines.clear();
  m_nCopies = 0;
  // The parent first: "Vantoro" may not be there yet.
  const String::size_type nSeparator = m_sFolder.rfind(platform::kPathSeparator);
  if (nSeparator != String::npos && nSeparator > 0)
    platform::CreateFolder(m_sFolder.substr(0, nSeparator).c_str());
  // Neither creation's result is checked, as the folder may already exist; the attributes read
  // next decide whether there is a folder to write in.
  platform::CreateFolder(m_sFolder.c_str());
  const unsigned long dwAttributes = platform::FileAttributes(m_sFolder.c_str());
  CHECK_RETURN(dwAttributes != platform::kInvalidFileAttributes &&
                   (dwAttributes & platform::kFileAttributeDirectory),
               false);
  return true;
}

void RenameJournal::Renamed(const String& sFrom, const String& sTo) {
  m_vLines.push_back("R\t" + Escaped(sFrom) + "\t" + Escaped(sTo));
}

bool RenameJournal::KeepBeforeRewrite(const String& sPath, const platform::FileStamp& stamp) {
  // Cleared first, so that after a failure here the following Rewritten finds nothing pending and
  // writes no line.
  m_sKeptCopy.clear();
  const String sCopy = InFolder(m_sFolder, String().format("%lld.kept", ++m_nCopies));
  // Read before the rewrite, which may take the read-only attribute away.
  m_dwKeptAttributes = platform::FileAttributes(sPath.c_str());
  m_keptStamp = stamp;
  if (!platform::LinkFile(sPath.c_str(), sCopy.c_str()) &&
      !platform::CopyFileNew(sPath.c_str(), sCopy.c_str())) {
    ConsoleTrace(kTraceJournalCantKeep, sPath.c_str());
    return false;
  }
  m_sKeptCopy = sCopy;
  m_sKeptPath = sPath;
  return true;
}

void RenameJournal::Rewritten(const String& sPath, const platform::FileStamp& after) {
  if (m_sKeptCopy.empty() || sPath != m_sKeptPath) return;
  const String sCopy = m_sKeptCopy;
  m_sKeptCopy.clear();
  // Rewritten where it stands, the link's bytes are the new ones: nothing
  // to put back. Unchanged, nothing to put back either.
  if (platform::StampOfFile(sCopy.c_str()) != m_keptStamp || after == m_keptStamp) {
    // Traced only when the file did change, since its old bytes are then lost to the undo.
    if (after != m_keptStamp) ConsoleTrace(kTraceJournalCantKeep, sPath.c_str());
    platform::RemoveFile(sCopy.c_str());
    return;
  }
  // Only the copy's name is noted; the undo joins it to the folder it is given. The line has six
  // fields (F, path, copy, attributes, size, time), the count the undo requires.
  const String::size_type nName = sCopy.rfind(platform::kPathSeparator);
  m_vLines.push_back("F\t" + Escaped(sPath) + "\t" + Escaped(sCopy.substr(nName + 1)) + "\t" +
                     String().format("%lu", m_dwKeptAttributes) + "\t" + StampFields(after));
}

// The stamp is read here, so a later write to the file by the clone would make the undo leave it
// alone. A folder's stamp only keeps the line at five fields; the undo does not compare it.
void RenameJournal::Created(const String& sPath, bool bFolder) {
  m_vLines.push_back("C\t" + Escaped(sPath) + "\t" + (bFolder ? "D" : "F") + "\t" +
                     StampFields(platform::StampOfFile(sPath.c_str())));
}

bool RenameJournal::Commit() {
  const SYSTEMTIME now = platform::LocalTime();
  // The three head lines are read back by position: head, kind, date.
  String sText = String(kJournalHead) + "\n" + (m_bClone ? "clone" : "rename") + "\n" +
                 String().format("%02d/%02d/%04d %02d:%02d", now.wDay, now.wMonth, now.wYear,
                                 now.wHour, now.wMinute) +
                 "\n";
  for (const String& sLine : m_vLines) sText += sLine + "\n";
  if (!platform::WriteFileAtomically(InFolder(m_sFolder, kJournalName).c_str(), sText.data(),
                                     sText.size())) {
    CONSOLETRACE_FAILED("!(WriteFileAtomically(journal))");
    return false;
  }
  return true;
}

bool ReadRenameJournal(const String& sFolder, RENAMEJOURNALINFO& info) {
  std::vector<std::string> vLines;
  if (!ReadLines(sFolder, vLines)) return false;
  // Any other word is read as a rename.
  info.bClone = vLines[1] == "clone";
  info.sDate = vLines[2];
  info.nChanges = 0;
  for (std::size_t i = 3; i < vLines.size(); ++i)
    if (!vLines[i].empty()) ++info.nChanges;
  return true;
}

bool UndoRenameJournal(const String& sFolder, std::vector<String>& vLeft) {
  std::vector<std::string> vLines;
  if (!ReadLines(sFolder, vLines)) return false;
  std::vector<std::vector<String>> vEntries;
  for (std::size_t i = 3; i < vLines.size(); ++i)
    if (!vLines[i].empty()) vEntries.push_back(Fields(vLines[i]));
  // A file left keeps the name it has now too.
  std::set<String> leftFiles;
  auto left = [&vLeft](const String& sPath) {
    ConsoleTrace(kTraceUndoLeft, sPath.c_str());
    vLeft.push_back(sPath);
  };
  try {
    // The contents first, at the paths they have now; then the names.
    for (const std::vector<String>& vEntry : vEntries) {
      // Lines of another kind or with another number of fields are passed over.
      if (vEntry.size() != 6 || vEntry[0] != "F") continue;
      const String& sPath = vEntry[1];
      const String sCopy = InFolder(sFolder, vEntry[2]);
      // The copy is moved only if the stamp matches: a file noted at 12 bytes after its rewrite
      // and now 15 keeps its newer contents.
      if (platform::StampOfFile(sPath.c_str()) != StampOf(vEntry[4], vEntry[5], true) ||
          !platform::MoveFileOver(sCopy.c_str(), sPath.c_str())) {
        left(sPath);
        leftFiles.insert(sPath);
        continue;
      }
      ConsoleTrace(kTraceUndoRestored, sPath.c_str());
      // Its attributes as they were (a read-only file lost that for its
      // rewrite).
      const unsigned long dwAttributes = std::stoul(vEntry[3]) & kSettableAttributes;
      platform::ChangeFileAttributes(sPath.c_str(),
                                     dwAttributes ? dwAttributes : platform::kFileAttributeNormal);
    }
    // Backwards, because a parent is renamed before what it holds: after "a" to "b", the child's
    // line reads "b\a" to "b\b". The child must go back while its parent is still "b".
    for (auto it = vEntries.rbegin(); it != vEntries.rend(); ++it) {
      const std::vector<String>& vEntry = *it;
      if (vEntry.size() == 3 && vEntry[0] == "R") {
        // Both lines of a file carry the same new path, so the lookup matches; the file is already
        // in vLeft and is not listed twice.
        if (leftFiles.count(vEntry[2])) continue;
        // Back only where the new name is still there and the old one free
        // (or the same entry, in another letter case).
        if (platform::PathIsMissing(vEntry[2].c_str()) ||
            (!platform::PathIsMissing(vEntry[1].c_str()) && !SameEntry(vEntry[1], vEntry[2])) ||
            !platform::MoveEntry(vEntry[2].c_str(), vEntry[1].c_str())) {
          left(vEntry[2]);
          continue;
        }
        ConsoleTrace(kTraceUndoRenamed, vEntry[2].c_str(), vEntry[1].c_str());
      } else if (vEntry.size() == 5 && vEntry[0] == "C") {
        const String& sPath = vEntry[1];
        // In reverse order a folder comes after everything made inside it, so it is empty by then
        // unless something was left or added. A file goes only if its stamp is still the one
        // noted.
        const bool bRemoved = vEntry[2] == "D" ? platform::RemoveFolder(sPath.c_str())
                                               : platform::StampOfFile(sPath.c_str()) ==
                                                         StampOf(vEntry[3], vEntry[4], true) &&
                                                     RemoveMadeFile(sPath);
        if (!bRemoved) {
          left(sPath);
          continue;
        }
        ConsoleTrace(kTraceUndoRemoved, sPath.c_str());
      }
    }
  } catch (const std::exception&) {
    // A journal spoilt by hand: what is left of it stays undone.
    CONSOLETRACE_FAILED("!(journal readable)");
  }
  // Done even when entries were left alone, and copies not moved back go with it: an undo runs
  // once.
  RemoveRenameJournal(sFolder);
  return true;
}

void RemoveRenameJournal(const String& sFolder) {
  std::vector<std::string> vNames;
  // Every file listed is deleted whatever its name, so the folder must serve the journal alone. A
  // folder that cannot be listed, such as a missing one, leaves nothing to do.
  if (!platform::ListFolder(sFolder.c_str(), vNames)) return;
  // The journal first: copies without it are never taken for one.
  platform::RemoveFile(InFolder(sFolder, kJournalName).c_str());
  for (const std::string& sName : vNames) {
    const String sPath = InFolder(sFolder, sName);
    // A kept copy may be read-only, as its file was.
    platform::ChangeFileAttributes(sPath.c_str(), platform::kFileAttributeNormal);
    platform::RemoveFile(sPath.c_str());
  }
  platform::RemoveFolder(sFolder.c_str());
}
