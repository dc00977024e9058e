// What the plug-in may do with a path and what it does with pictures: the
// internal type of a path from the user's TypesList (TypeExtensionInfos)
// and the file system, the type shared by a selection, and the conversions
// of the image commands. The image library's format number for an
// extension, GetImageFormat, is the image layer's own (ImageFormat.h).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ImageFormat.h"
#include "LumivoTavex.h"
#include "Platform.h"
#include "UtilkitString.h"

// The internal types of a path.
enum : int {
  LUMIVOTYPE_NONE = 0,    // an unmatched file, a mixed selection, a path not there
  LUMIVOTYPE_FOLDER = 1,  // a folder
  LUMIVOTYPE_TEXT = 2,    // a TypesList row of type "Texte"
  LUMIVOTYPE_IMAGE = 5,   // a TypesList row of type "Images"
};

// 1 for a folder; for a file, the type of the first TypeExtensionInfos row
// whose patterns match the whole path; 0 when none does, and for a path
// whose attributes cannot be read (a vanished file) or a null path.
int GetFileType(const char* lpszPath);
// The type a file would have at that path, from the name alone (for a
// file about to get it): the first row whose pattern matches, or 0.
int GetFileTypeOfName(const char* lpszPath);

// The type every path of the selection has; 0 for an empty selection, when
// the types differ, or when any path has type 0.
int GetSelectionType(const std::vector<String>& vPaths);

// --- Conversions -------------------------------------------------------------

class ReduceRecord;

// One conversion request: the menu command sets bExtract and iAngle,
// RunMenuAction the rest from the settings.
struct MENUACTIONINFO {
  BOOL bExtract;       // BMP files instead of JPEG
  int iAngle;          // 0, 90 (clockwise) or -90 (anticlockwise)
  BOOL bWorkWithCopy;  // a new file beside the source, the source left alone
  String sPrefix;      // before the output name (copy mode only)
  String sSuffix;      // after the output name, before its extension (copy mode only)
  BOOL bDoBackup;      // overwrite mode: the source kept as its path + ".bak"
  int iQuality;        // JPEG quality, 0 to 100
  BOOL bResize;        // resampled to the profile size
  int iWidth;          // profile size in pixels; 0 follows the picture's proportions
  int iHeight;
  int iFit;             // with both sides given, how the picture takes them (PROFILEFIT_...)
  BOOL bStripMetadata;  // a JPEG written without the source's metadata but its colour profile
  // What the files of one conversion share (DispatchReduceJobs gives its
  // request copy one); null: every file on its own.
  ReduceRecord* lpRecord;
};

// What the files of one conversion share while worker threads convert
// them: the answers given for all files, the files the conversion made
// (outputs, and backups holding the originals), and the files whose jobs
// have ended. Paths are compared as the file system compares them.
class ReduceRecord {
 public:
  // Whether the file that exists at the path may be replaced: the answer
  // given for all files of the conversion, else the user's in the replace
  // box (one question of the conversion at a time).
  bool MayReplace(LUMIVOWINDOW hOwner, const String& sPath);
  void Made(const String& sPath);
  bool WasMade(const String& sPath) const;
  // A file's job has ended with that result (0: the user chose Abort).
  void Ended(const String& sPath, int iResult);
  bool HasEnded(const String& sPath) const;
  bool Aborted() const;
  // How many jobs have ended; WaitForEnd waits, up to the time given, for
  // one more than that.
  std::size_t EndedCount() const;
  void WaitForEnd(std::size_t nEndedSeen, unsigned int uMilliseconds) const;

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_jobEnded;
  std::mutex m_question;  // held while the replace box shows
  std::set<std::string> m_made, m_ended;
  std::size_t m_nEnded = 0;
  int m_iForAll = 0;
  bool m_bAborted = false;
};

const std::size_t kNoFile = static_cast<std::size_t>(-1);

// For each file of a selection, the index of the other file of the
// selection whose path its output takes (kNoFile when there is none): that
// file must have been read before this one's output is written.
std::vector<std::size_t> ReduceWaitsFor(const std::vector<String>& vFiles,
                                        const MENUACTIONINFO& info);

// One file (or folder) for a worker thread, which frees it.
struct REDUCEJOB {
  LUMIVOWINDOW hwndOwner;  // always null: the message boxes have no owner
  String sPath;
  const MENUACTIONINFO* lpMenuActionInfo;  // shared by every job of a conversion
};

// Fills the request from the settings: JPEGQuality and the copy rules of
// ProfileStorage, then, unless it rotates, the quality and size of the
// profile row ProfileReference names (none: JPEGQuality, no resize, the
// metadata kept), its fit mode and its metadata option; a
// number outside its item's range (a settings file may hold one) reads as
// the nearest bound. False, with the error box, when copy mode has neither
// prefix nor suffix, or one that would lead the output out of its folder
// (IsCopyNamePart).
bool FillMenuActionInfo(MENUACTIONINFO* lpMenuActionInfo);

// The format a rotation writes a source of that format in: its own, but a
// metafile's as PNG (it cannot hold turned pixels faithfully), and a
// format the image layer reads only (HEIF, AVIF, any codec without an
// encoder that the system does not write either) as JPEG.
DWORD RotationOutputFormat(DWORD dwSourceFormat);

// Converts one file as the request says: loaded (a JPEG at the reduced
// size the resampling needs), rotated or resampled, saved under the name
// the copy rules give (a rotation in RotationOutputFormat), beside the
// source (copy mode) or in its place (overwrite mode, the source kept as
// ".bak" when asked). Nothing that is not the file's own source is
// destroyed: an existing output is kept as its own ".bak" in overwrite
// mode with backups (unless this conversion made it), and otherwise
// replaced only when the user says so in the
// replace box, as an existing ".bak" is; "No" leaves the source as it is.
// The new picture is written whole beside its place first, then the
// source goes to its backup, the picture takes its place, and old files
// go last. The source and output paths are held (PathLock) meanwhile. A
// file that cannot be read or written, or a size the image layer refuses,
// asks Abort, Retry or Ignore. 1 when the file was written or left, or the
// user chose Ignore; 0 when the user chose Abort. A JPEG is rotated
// without loss (cximage::TurnJpeg: upright and turned in one step, its
// metadata kept), or, when its edge blocks cannot move whole, decoded,
// turned and written again at the quality it was encoded at.
int ReduceFile(LUMIVOWINDOW hOwner, const String& sPath, const MENUACTIONINFO* lpMenuActionInfo);

// What a folder walk hands each file it finds to, and asks when a folder
// cannot be listed. Called on the walking thread.
class FolderWalkSink {
 public:
  // A file found. sWaitsFor names the file of the same folder whose path
  // this one's output takes (empty when none, or without a request); that
  // file must have been read before this one's output is written.
  // bAwaited: another file of the folder waits so for this one. False
  // stops the walk (it was cancelled).
  virtual bool Found(String sPath, String sWaitsFor, bool bAwaited) = 0;
  // The answer to the CantParseFolder question with that text
  // (LUMIVOANSWER_ABORT, _RETRY or _IGNORE).
  virtual int AskCantParseFolder(const String& sText) = 0;

 protected:
  ~FolderWalkSink() = default;
};

// Hands every file below the folder to the sink, depth first in listing
// order, each folder's whole listing read before anything below it is
// looked at. Symbolic links and junctions are left out, with a trace line:
// neither entered nor offered. A folder that cannot be listed asks Abort,
// Retry or Ignore (Ignore leaves it out). With a request, each file says
// which file of its folder it waits for (ReduceWaitsFor within the
// folder). 1 when the walk went through, 0 on Abort or when the sink
// stopped it.
int WalkFolderFiles(const String& sFolder, const MENUACTIONINFO* lpMenuActionInfo,
                    FolderWalkSink& sink);

// Appends every file below the folder to vFiles, as WalkFolderFiles finds
// them; the question asked in a box owned by hOwner. 1 when the walk went
// through, 0 on Abort.
int CollectFolderFiles(LUMIVOWINDOW hOwner, const String& sFolder, std::vector<String>& vFiles);

// Converts every file below the folder (CollectFolderFiles, then ReduceFile
// on each in turn); the files this conversion writes are never offered.
// 1 to go on, 0 when the user chose Abort.
int ReduceFolder(LUMIVOWINDOW hOwner, const String& sFolder,
                 const MENUACTIONINFO* lpMenuActionInfo);

// The size a picture of size `source` is resampled to for a profile of
// iWidth x iHeight: that size when both are given (stretched), the other
// side in proportion when one is 0, (0, 0) when both are. Worked out in 64
// bits; a side beyond the 32-bit range saturates (no picture has it).
SIZE CompleteSize(SIZE source, int iWidth, int iHeight);

// The size fitted into a box (proportions kept, never enlarged).
SIZE FitInSize(SIZE size, WORD wMaxWidth, WORD wMaxHeight);

// The size a picture of size `source` (upright, as loaded) is resampled to
// for a profile of iWidth x iHeight in the fit mode iFit: with both sides
// given, the largest size of the picture's proportions inside the box, or
// the picture's own when it is inside already (PROFILEFIT_FIT), the
// smallest of its proportions that covers the box, whose centre the box
// then keeps (PROFILEFIT_FILL), otherwise the box itself (PROFILEFIT_STRETCH
// and any other value); with a side 0 (or below), CompleteSize whatever the
// mode. Rounded to the nearest pixel, at least 1; saturated as there.
SIZE ProfileSize(SIZE source, int iWidth, int iHeight, int iFit);

#ifdef _WIN32
// Runs one conversion over the selected paths: the profile chooser, the
// request filled from the profile row and the copy rules, then the
// dispatch (DispatchReduceJobs) with one worker per processor (at most
// 64). 1 when the conversion ran, 0 when the chooser was cancelled or the
// copy rules were refused.
int RunMenuAction(HWND hOwner, const std::vector<String>& vPaths, MENUACTIONINFO* lpMenuActionInfo);

// The dispatch itself, behind the progress window, which opens first: the
// selected files, and the folders' files as a thread of its own lists
// them (WalkFolderFiles; its CantParseFolder question is asked on this
// thread), handed to at most dwWorkers threads at once as soon as they
// are known, a bounded queue between the listing and the dispatch. Closing
// the window, its cancel button, Abort in a file's box or on a folder
// stop the listing and the dispatch: no new file starts, those started
// finish.
void DispatchReduceJobs(HWND hOwner, const std::vector<String>& vPaths, const MENUACTIONINFO& info,
                        DWORD dwWorkers);

// The progress window of a walk (a conversion, a rename), a modeless
// generated dialog on a tree built for it: the bar, a line of counts, a
// line of state and the cancel button. Made and used on one thread.
// Without a window (it could not be made) the walk still runs.
class WalkProgressWindow {
 public:
  explicit WalkProgressWindow(HWND hOwner);
  ~WalkProgressWindow();
  WalkProgressWindow(const WalkProgressWindow&) = delete;
  WalkProgressWindow& operator=(const WalkProgressWindow&) = delete;

  // Lets the window handle what waits for it; false once the user closed
  // it or pressed its cancel button.
  bool Pump();
  // The lines and the bar (iDone of iTotal; an empty bar for a total of 0)
  // shown at once.
  void Show(const String& sCount, const String& sState, long long iDone, long long iTotal);
  HWND Handle() const;

 private:
  struct State;
  State* m_lpState;
};

// A worker thread's body: the job's path converted (a folder with
// ReduceFolder, a file with ReduceFile once its share of the process's
// memory budget fits, MemoryBudget.h), the job freed; the result is the
// thread's exit code. 0 for a null job.
DWORD WINAPI ReduceThread(LPVOID lpJob);

// Makes the picture the desktop wallpaper: stretched to the screen, saved
// as "LumivoWallpaper.bmp" in the Vantoro folder of the user's local
// application data, and installed. False, with the error box, when the
// picture cannot be read or the file written.
bool SetWallpaper(HWND hOwner, const String& sPath);
#endif
