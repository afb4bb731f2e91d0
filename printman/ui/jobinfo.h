// Job information: a report about a print job (document, printer, print
// options, separation plates with their screens, fonts and linked files),
// shown in the dialog that chooses its parts (template 12304), written as
// plain text into a file and printed on a page of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/windef.h"
#include "platform/user/winuser.h"
#include "printman/jobinfoopts.h"
#include "printman/printjob.h"

struct DrawSurface;

constexpr int kJobInfoSections = 8;
constexpr int kJobInfoLine = 256;  // bytes of a title or line, terminator included

struct JobInfoSection {
  bool built = false;
  std::string title;
  std::vector<std::string> lines;
};

// The report: its title and eight sections (0 document, 1 printer, 2
// options, 3 separations, 4 printer fonts, 5 downloaded fonts, 6 fonts,
// 7 linked files).
struct JobInfoText {
  std::string title;
  JobInfoSection sections[kJobInfoSections];
};

// Where a section goes.
enum class JobInfoOutput { List, File };

// Builds the report of the job (the sections the job has).
void JobInfoBuild(JobInfoText* text, PrintJob* job);
void JobInfoFree(JobInfoText* text, PrintJob* job);
// Whether the section is part of that output for the options' flags.
bool JobInfoIncludes(const PrintJob* job, uint32_t flags, int section, JobInfoOutput output);
// The header line the separations section has in every output.
std::string JobInfoPlateHeader();
// The lines of the text file and of the page, in order, without the empty
// lines between the sections.
std::vector<std::string> JobInfoReportLines(const PrintJob* job, const JobInfoText* text, uint32_t flags);

// Fills list box 6024 of the dialog.
void JobInfoFillList(HWND dialog, PrintJob* job, const JobInfoText* text);
// Writes the text file (name relative to the folder, or a whole path);
// 1 when written, 0 when it cannot be.  An existing file of the name is
// replaced only once the whole report is written.
int JobInfoWriteTextFile(PrintJob* job, const JobInfoText* text, const char* name, const char* folder);
// Prints the information page on the options' printer (or the job's);
// 1 when the document was printed.
int JobInfoPrintPage(PrintJob* job, const JobInfoText* text);
// Draws the report on the surface's pages (pageSize in device pixels);
// between pages the document's page is ended and a new one started.
void JobInfoDrawPage(DrawSurface* surface, SIZE pageSize, PrintJob* job, const JobInfoText* text);

// The default name (document name with the report's extension) and folder
// (the job's output folder); true when either is non-empty.
bool JobInfoDefaultFileNames(const PrintJob* job, bool textFile, char* name, int nameSize, char* folder,
                             int folderSize);
// Asks for a file name (whole path into name, 260 bytes) and gives its
// folder; false on Cancel.  No file is touched.
bool JobInfoAskFileName(HWND dialog, PrintJob* job, bool textFile, char* folder, char* name);
bool JobInfoFileDialog(HWND dialog, PrintJob* job, char* name, bool textFile);
// Check boxes 1008-1014 and 6025 into flag bits 0-7.
void JobInfoReadChecks(HWND dialog, PrintJob* job);

// Makes the report after printing; the result of the last output.
int JobInfoRun(PrintJob* job);
INT_PTR CALLBACK JobInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR JobInfoDialog(HWND owner, PrintJob* job);
// The options' output bits (0x40 file, 0x80 page).
uint32_t JobInfoOutputFlags(const PrintJob* job);
// Connects the dialog, the output bits, the report after printing and the
// print styles' flags word.
void JobInfoConnect();
