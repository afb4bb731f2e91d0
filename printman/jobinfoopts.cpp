// The job-information options record: creation, copies and release.
#include "printman/jobinfoopts.h"

#include <cstdlib>
#include <cstring>

namespace {

// Creates, copies and frees the options record that hangs on a print job, and passes the report
// call on to a runner set from outside. The texts are separate heap blocks owned by the record,
// and one table of members drives both copying and freeing. The runner is a single pointer for the
// whole program, and without one the call answers 0.
JobInfoRunner gRunner = nullptr;

char* CopyBlock(const char* text) {
  if (!text) return nullptr;
  // A folder block keeps its whole size so that it can be written into.
  size_t n = std::strlen(text) + 1;
  // Short texts still get 260 bytes: 10 characters need 11 but get 260, while 300 characters get
  // 301.
  if (n < kJobInfoPath) n = kJobInfoPath;
  char* copy = static_cast<char*>(std::calloc(1, n));
  if (copy) std::strcpy(copy, text);
  return copy;
}

// Each owned text must be listed here, or it would be neither copied nor freed.
char* JobInfoOptions::* const kTexts[] = {&JobInfoOptions::folder, &JobInfoOptions::textFileName,
                                          &JobInfoOptions::printerName, &JobInfoOptions::driverName,
                                          &JobInfoOptions::printFile};

}  // namespace

JobInfoOptions* JobInfoOptionsCreate() {
  auto* options = static_cast<JobInfoOptions*>(std::calloc(1, sizeof(JobInfoOptions)));
  if (options) options->flags = JI_DEFAULTS;
  return options;
}

JobInfoOptions* JobInfoOptionsOf(PrintJob* job) {
  if (!job) return nullptr;
  // A failed allocation leaves the field null, so the next call tries again.
  if (!job->jobInfo) job->jobInfo = JobInfoOptionsCreate();
  return static_cast<JobInfoOptions*>(job->jobInfo);
}

bool JobInfoOptionsCopy(JobInfoOptions* destination, const JobInfoOptions* source) {
  // Copying a record onto itself must stop here; a null source leaves the destination unchanged
  // and counts as success.
  if (!destination || !source || destination == source) return destination != nullptr;
  bool ok = true;
  destination->flags = source->flags;
  for (auto member : kTexts) {
    char* copy = CopyBlock(source->*member);
    if (source->*member && !copy) ok = false;
    std::free(destination->*member);
    destination->*member = copy;
  }
  return ok;
}

JobInfoOptions* JobInfoOptionsDuplicate(const JobInfoOptions* source) {
  if (!source) return nullptr;
  // The zeroed record matters, because the copy frees the destination's old texts, which must be
  // null here. A partly made copy is dropped whole.
  JobInfoOptions* copy = static_cast<JobInfoOptions*>(std::calloc(1, sizeof(JobInfoOptions)));
  if (copy && !JobInfoOptionsCopy(copy, source)) {
    JobInfoOptionsFree(copy);
    copy = nullptr;
  }
  return copy;
}

void JobInfoOptionsFree(JobInfoOptions* options) {
  if (!options) return;
  for (auto member : kTexts) std::free(options->*member);
  std::free(options);
}

bool JobInfoOptionsSetText(char** slot, const char* text) {
  if (!slot) return false;
  char* copy = nullptr;
  if (text && *text) {
    // The copy is made before the old block is freed, so text may point into the slot's own block.
    copy = CopyBlock(text);
    if (!copy) return false;
  }
  std::free(*slot);
  *slot = copy;
  return true;
}

void JobInfoSetRunner(JobInfoRunner runner) { gRunner = runner; }

int JobInfoRunAfterPrint(PrintJob* job) { return gRunner && job ? gRunner(job) : 0; }
