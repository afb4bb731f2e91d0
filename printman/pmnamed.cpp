// Named N-up layouts in halvoprn.ini.
#include "printman/pmnamed.h"

#include <strings.h>

#include <string>

#include "printman/pmini.h"
#include "printman/pmlayout.h"
#include "suite/runtime/rtstring.h"

namespace {

// Stores N-up grid settings as ini sections, each titled with a prefix text followed by the
// layout's name. Applying, saving and deleting first look the name up without regard to case, then
// work on the section under its saved spelling. Applying only changes fields of the job;
// PmRebuildLayout has to run afterwards for its layout to follow.
constexpr UINT kPrefix = 12859;
constexpr int32_t kMaxLength = 457200000;

std::string Section(const char* name) { return std::string(RtLoadString(kPrefix)) + (name ? name : ""); }

struct Found {
  const char* name;
  std::string section;  // the saved spelling
};

// The saved section of that name in any case, empty when none.
std::string FindSection(const char* name) {
  Found found{name, {}};
  // The callback is a plain function pointer and can't capture, so the name and the result travel
  // through the context.
  PrnIniSectionsWithPrefix(PmGetIniPath(), RtLoadString(kPrefix), &found, [](void* context, LPCSTR rest) {
    Found* f = static_cast<Found*>(context);
    // The first match is kept; the scan goes on, but later matches are ignored.
    if (f->section.empty() && strcasecmp(rest, f->name) == 0) f->section = Section(rest);
  });
  return found.section;
}

// The field is written only after the range check, so a row count of 0 or 65 leaves the job's own.
void ReadField(const char* file, const std::string& section, UINT key, int32_t* field, int32_t low, int32_t high) {
  int value = 0;
  if (PmIniGetIntNeg(file, section.c_str(), key, &value) && value >= low && value <= high) *field = value;
}

}  // namespace

bool NamedLayoutExists(const char* name) { return name && *name && !FindSection(name).empty(); }

int NamedLayoutApply(PrintJob* job, const char* name) {
  if (!job || !name || !*name) return 0;
  std::string section = FindSection(name);
  if (section.empty()) return 0;
  const char* file = PmGetIniPath();
  ReadField(file, section, 12860, &job->rows, 1, kPlMaxGridSide);
  ReadField(file, section, 12861, &job->columns, 1, kPlMaxGridSide);
  ReadField(file, section, 12862, &job->gapX, 0, kMaxLength);
  ReadField(file, section, 12863, &job->gapY, 0, kMaxLength);
  // Margins read here are recomputed by PrintLayoutParamsFromJob when the job has automatic
  // margins on.
  ReadField(file, section, 12873, &job->nupMargins.left, 0, kMaxLength);
  ReadField(file, section, 12874, &job->nupMargins.right, 0, kMaxLength);
  ReadField(file, section, 12875, &job->nupMargins.top, 0, kMaxLength);
  ReadField(file, section, 12876, &job->nupMargins.bottom, 0, kMaxLength);
  ReadField(file, section, 12877, &job->nupRepeat, 0, 1);
  ReadField(file, section, 12878, &job->labelLayout, 0, 1);
  return 1;
}

int NamedLayoutSave(const PrintJob* job, const char* name) {
  if (!job || !PmIniSectionNameValid(name)) return 0;
  std::string found = FindSection(name);
  // Reusing the saved spelling overwrites a layout whose name differs only in case instead of
  // adding a second one.
  std::string section = found.empty() ? Section(name) : found;
  const char* file = PmGetIniPath();
  const char* s = section.c_str();
  // The key numbers must match those in NamedLayoutApply, which checks the ranges on reading.
  PmIniPutInt(file, s, 12860, job->rows);
  PmIniPutInt(file, s, 12861, job->columns);
  PmIniPutInt(file, s, 12862, job->gapX);
  PmIniPutInt(file, s, 12863, job->gapY);
  PmIniPutInt(file, s, 12873, job->nupMargins.left);
  PmIniPutInt(file, s, 12874, job->nupMargins.right);
  PmIniPutInt(file, s, 12875, job->nupMargins.top);
  PmIniPutInt(file, s, 12876, job->nupMargins.bottom);
  PmIniPutInt(file, s, 12877, job->nupRepeat);
  PmIniPutInt(file, s, 12878, job->labelLayout);
  return 1;
}

bool NamedLayoutDelete(const char* name) {
  if (!name || !*name) return false;
  std::string section = FindSection(name);
  if (section.empty()) return false;
  PmIniDeleteSection(PmGetIniPath(), section.c_str());
  return true;
}

void NamedLayoutForEach(void* context, void (*function)(void* context, const char* name)) {
  if (!function) return;
  PrnIniSectionsWithPrefix(PmGetIniPath(), RtLoadString(kPrefix), context, function);
}
