// The chosen print file.
#include "printman/pmfilename.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/kernel/savefile.h"
#include "suite/runtime/sysutil.h"

// Joins a job's output folder and file name into the caller's buffer, and deletes the file at that
// path when the job asks for replacement.
const char* PmPrintFilePath(const PrintJob* job, char* buffer, int size) {
  if (!buffer || size < 1) return "";
  buffer[0] = 0;
  if (!job || !job->outputFileName[0]) return buffer;
  if (!job->outputFolder[0]) {
    std::snprintf(buffer, static_cast<size_t>(size), "%s", job->outputFileName);
    return buffer;
  }
  PathCombineDirFile(buffer, job->outputFolder, job->outputFileName, static_cast<size_t>(size));
  return buffer;
}

bool PmReplaceOutputFile(PrintJob* job) {
  if (!job || !job->replaceOutputFile) return true;
  // Cleared before the attempt, so a second call removes nothing, even after a failure.
  job->replaceOutputFile = 0;
  char path[260];
  if (!*PmPrintFilePath(job, path, sizeof path)) return true;
  // A file that was already absent counts as removed.
  return std::remove(kernel::HostPath(path).c_str()) == 0 || errno == ENOENT;
}
