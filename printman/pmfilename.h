// The print file chosen for a job: an existing file of the chosen name is
// replaced only when the job's output is opened, so a job that fails before
// that leaves the old file as it was.
#pragma once

#include "printman/printjob.h"

// The job's print file: its output folder and file name joined; empty
// when there is no name or the path would not fit in 260 bytes.
// The answer is a buffer of the caller's (at least 260 bytes).
const char* PmPrintFilePath(const PrintJob* job, char* buffer, int size);
// Called by the output's opener: removes the existing file the user chose
// to replace (when the job says so) and clears the job's note.  True when
// nothing was to be removed or the file is gone.
bool PmReplaceOutputFile(PrintJob* job);
