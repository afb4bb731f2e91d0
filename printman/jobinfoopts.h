// The job-information options a print job owns (job->jobInfo): which parts
// the report holds, whether it is written to a text file and printed on a
// page of its own, and where.  The texts are owned blocks, each allocated
// on demand.  The report itself is made by the print dialogs' library; the
// print loop reaches it through the runner set here.
#pragma once

#include <cstdint>

#include "printman/printjob.h"

enum : uint32_t {
  JI_DOCUMENT = 0x01,
  JI_PRINTER = 0x02,
  JI_OPTIONS = 0x04,
  JI_SEPARATIONS = 0x08,
  JI_FONTS = 0x10,
  JI_RESOURCES = 0x20,
  JI_TEXTFILE = 0x40,
  JI_PAGE = 0x80,
  JI_SECTIONS = 0x3F,
  // A new record: every section, printed on a page, no text file.
  JI_DEFAULTS = JI_SECTIONS | JI_PAGE,
};

constexpr int kJobInfoPath = 260;

struct JobInfoOptions {
  uint32_t flags;
  char* folder;        // of the text file and of the page's print file (260 bytes)
  char* textFileName;
  char* printerName;   // device of the information page (from the printer choice)
  char* driverName;
  char* printFile;     // the page's output file when it is printed to a file
};

// A record with the defaults (JI_DEFAULTS), no texts.
// Null when memory is short.
JobInfoOptions* JobInfoOptionsCreate();
// The job's record, made with the defaults when it has none (null when
// memory is short or there is no job).
JobInfoOptions* JobInfoOptionsOf(PrintJob* job);
// Copies source into destination, the destination getting its own copy of
// every text the source has (each block the size of the source's) and
// losing its own.  False when memory ran short (the destination then holds
// the flags and the texts that could be copied).
bool JobInfoOptionsCopy(JobInfoOptions* destination, const JobInfoOptions* source);
// A new record copied from source; null for a null source or short memory.
JobInfoOptions* JobInfoOptionsDuplicate(const JobInfoOptions* source);
// Frees the texts that are present and the record.
void JobInfoOptionsFree(JobInfoOptions* options);
// Sets one of the record's texts to a copy of text (null or "" clears it);
// false when memory is short (the text is then left as it was).
bool JobInfoOptionsSetText(char** slot, const char* text);

// The report run after a job printed with layoutOptions 0x4000.  Unset, the
// print loop makes no report (answer 0).
typedef int (*JobInfoRunner)(PrintJob* job);
void JobInfoSetRunner(JobInfoRunner runner);
int JobInfoRunAfterPrint(PrintJob* job);
