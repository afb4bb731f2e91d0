// The print file's name.
#include "printman/ui/pmfiledlg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/winbase.h"
#include "platform/comdlg/commdlg.h"
#include "platform/kernel/savefile.h"
#include "platform/user/winuser.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/sysutil.h"
#include "suite/ui/opendlg.h"

namespace {

constexpr UINT kTxtPrintFileExt = 12448;
constexpr UINT kTxtDefaultExt = 12457;
constexpr UINT kTxtFilter = 12458;
constexpr UINT kTxtTitle = 12459;
constexpr UINT kTxtNameTooLong = 13311;

// Null means the real file dialog. PmCheckPrintFileName tests the pointer on each call, so a
// replacement counts from the next check on.
PmAskPrintFileNameProc g_ask = nullptr;

// Existence is tested by opening the file for reading, so a file that is there but cannot be
// opened counts as absent.
bool Exists(const char* path) {
  FILE* f = std::fopen(kernel::HostPath(path).c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

}  // namespace

void PmSetAskPrintFileNameProc(PmAskPrintFileNameProc proc) { g_ask = proc; }

int PmAskPrintFileName(HWND dialog, PrintJob* job, char* name, int mode) {
  if (!job || !name) return 0;
  char folder[MAX_PATH];
  // A copy, so removing the trailing backslash leaves the job's own folder as it is.
  std::snprintf(folder, sizeof folder, "%s", job->outputFolder);
  PathRemoveTrailingBackslash(folder);
  char filter[82];
  std::memset(filter, 0, sizeof filter);
  // At most 80 characters go into the 82 zeroed bytes, so at least two zeros end the buffer: the
  // file dialog reads the filter as a list closed by a double null.
  std::snprintf(filter, 81, "%s", RtLoadString(kTxtFilter));
  // The text parts its entries with bars: "A|*.a" becomes "A", null, "*.a", null, null. The loop
  // steps past each bar it has replaced before testing for the end, so its own zeros do not stop
  // it.
  for (char* p = filter; *p; ++p)
    if (*p == '|') *p = 0;
  OPENFILENAME ofn{};
  ofn.lStructSize = 76;
  ofn.hwndOwner = dialog;
  ofn.hInstance = RtResourceInstance();
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = folder;
  ofn.lpstrTitle = RtLoadString(kTxtTitle);
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
  std::string ext = RtLoadString(kTxtDefaultExt);
  ofn.lpstrDefExt = ext.c_str();
  if (OpenDlgRun(&ofn, mode) != 0) return 1;
  CommDlgExtendedError();
  return 0;
}

int PmCheckPrintFileName(HWND dialog, PrintJob* job, int mode) {
  if (!job || !(job->jobOptions & PJ_JOB_TOFILE)) return 1;
  char proposal[MAX_PATH];
  proposal[0] = 0;
  // Just the file name of a document's path is proposed; the starting folder comes from
  // job->outputFolder in PmAskPrintFileName.
  if (PathHasDriveAndName(job->documentName))
    PathSplitDirName(job->documentName, nullptr, proposal);
  else
    std::snprintf(proposal, sizeof proposal, "%s", job->documentName);
  if (proposal[0]) PathReplaceExt(proposal, RtLoadString(kTxtPrintFileExt), sizeof proposal);
  int chosen = g_ask ? g_ask(dialog, job, proposal, mode) : PmAskPrintFileName(dialog, job, proposal, mode);
  if (!chosen) return 0;
  // The name may come from a replaced asker, so the end of the buffer is closed before the string
  // functions read it.
  proposal[sizeof proposal - 1] = 0;
  char folder[MAX_PATH], file[MAX_PATH];
  folder[0] = file[0] = 0;
  PathSplitDirName(proposal, folder, file);
  // The name keeps its characters as typed: the platform's OEM set is the
  // same as its ANSI set.
  if (std::strlen(file) >= sizeof job->outputFileName || std::strlen(folder) >= sizeof job->outputFolder) {
    // Both lengths are tested before either field is written, so a refused name leaves the job's
    // folder and file name unchanged.
    MessageBoxA(dialog, RtLoadString(kTxtNameTooLong), job->title, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  job->replaceOutputFile = Exists(proposal) ? 1 : 0;
  std::snprintf(job->outputFolder, sizeof job->outputFolder, "%s", folder);
  std::snprintf(job->outputFileName, sizeof job->outputFileName, "%s", file);
  return 1;
}
