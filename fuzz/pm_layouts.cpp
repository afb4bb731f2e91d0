// The saved custom impositions and named N-up layouts of halvoprn.ini, read
// the way the layout editors read them, from any bytes.  The input's first
// line is a name (which may hold anything), the rest is the file.  Every
// saved imposition listed must exist and load into the dialog's ranges with
// cells past the grid ignored; every named layout must apply; what loaded
// must save and load back unchanged; and a name that is empty or holds "["
// or "]" must be refused without writing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/pmfuzzini.h"
#include "printman/pmimpose.h"
#include "printman/pmini.h"
#include "printman/pmnamed.h"
#include "printman/printjob.h"
#include "printman/ui/layoutedit.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckRecord(const CustomLayout* c) {
  Require(c->columns >= 1 && c->columns <= kCustomMaxSide && c->rows >= 1 && c->rows <= kCustomMaxSide);
  Require(c->gapX >= 0 && c->gapX <= kCustomMaxGap && c->gapY >= 0 && c->gapY <= kCustomMaxGap);
  Require((c->twoSided != 0) == (c->back != nullptr));
  int cells = c->columns * c->rows, group = cells * (c->twoSided ? 2 : 1);
  for (const PlCustomCell* side : {c->front, c->back}) {
    if (!side) continue;
    for (int i = 0; i < cells; ++i) {
      Require(side[i].position == PL_EMPTY || (side[i].position >= 1 && side[i].position <= group));
      Require(side[i].rotation == 0 || side[i].rotation == 180);
    }
  }
}

bool SameCells(const CustomLayout* a, const CustomLayout* b) {
  if (a->columns != b->columns || a->rows != b->rows || a->twoSided != b->twoSided || a->gapX != b->gapX ||
      a->gapY != b->gapY)
    return false;
  size_t bytes = static_cast<size_t>(a->columns * a->rows) * sizeof(PlCustomCell);
  if (std::memcmp(a->front, b->front, bytes) != 0) return false;
  return !a->twoSided || std::memcmp(a->back, b->back, bytes) == 0;
}

struct TenFields {
  int32_t v[10];
};
TenFields FieldsOf(const PrintJob* j) {
  return {{j->rows, j->columns, j->gapX, j->gapY, j->nupMargins.left, j->nupMargins.right, j->nupMargins.top,
           j->nupMargins.bottom, j->nupRepeat, j->labelLayout}};
}

void Collect(void* context, const char* name) { static_cast<std::vector<std::string>*>(context)->push_back(name); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PmFuzzIniSetup setup("pmlayouts", PmFuzzLayoutText);
  if (size > 64 * 1024) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  const char* newline = static_cast<const char*>(std::memchr(bytes, '\n', size));
  size_t nameLength = newline ? static_cast<size_t>(newline - bytes) : size;
  std::string name(bytes, std::min<size_t>(nameLength, 40));
  name = name.c_str();  // up to the first zero byte
  std::string path = PmGetIniPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (newline) std::fwrite(newline + 1, 1, size - nameLength - 1, f);
  std::fclose(f);

  PrintJob* job = PrintJobCreate();
  PrintJob* other = PrintJobCreate();
  if (!job || !other) std::abort();

  // A name the sections cannot hold is refused, and nothing is written.
  if (!PmIniSectionNameValid(name.c_str())) {
    std::string before = FuzzReadFile(path);
    job->customLayout = CustomLayoutCreate();
    job->customLayout->front = static_cast<PlCustomCell*>(std::calloc(1, sizeof(PlCustomCell)));
    Require(!CustomLayoutSaveJob(job, name.c_str()));
    Require(NamedLayoutSave(job, name.c_str()) == 0);
    Require(FuzzReadFile(path) == before);
    CustomLayoutFree(job->customLayout);
    job->customLayout = nullptr;
  }

  std::vector<std::string> impositions;
  CustomLayoutEnumerate(&impositions, Collect);
  if (impositions.size() > 8) impositions.resize(8);
  for (const std::string& n : impositions) {
    Require(CustomLayoutExists(n.c_str()));
    if (!CustomLayoutLoadJob(job, n.c_str())) continue;
    CheckRecord(job->customLayout);
    // What loaded saves and loads back unchanged, also for the largest grid.
    if (CustomLayoutSaveJob(job, "Again")) {
      Require(CustomLayoutLoadJob(other, "Again"));
      Require(SameCells(job->customLayout, other->customLayout));
      CustomLayoutRemove("Again");
    }
  }
  if (!name.empty()) CustomLayoutLoadJob(job, name.c_str());
  if (job->customLayout) CheckRecord(job->customLayout);

  std::vector<std::string> grids;
  NamedLayoutForEach(&grids, Collect);
  if (grids.size() > 8) grids.resize(8);
  for (const std::string& n : grids) {
    Require(NamedLayoutExists(n.c_str()));
    Require(NamedLayoutApply(job, n.c_str()) == 1);
    Require(job->rows >= 1 && job->rows <= kPlMaxGridSide && job->columns >= 1 && job->columns <= kPlMaxGridSide);
    if (NamedLayoutSave(job, "Again") == 1) {
      Require(NamedLayoutApply(other, "Again") == 1);
      TenFields a = FieldsOf(job), b = FieldsOf(other);
      Require(std::memcmp(&a, &b, sizeof a) == 0);
      NamedLayoutDelete("Again");
    }
  }
  PrintJobDestroy(other);
  PrintJobDestroy(job);
  return 0;
}
