/*
 * Counts the instructions and styles reported to it and turns the totals into a text report, with
 * an indented instruction trace on the side. An open report file is the switch for everything:
 * without it both counting calls return at once and no trace is started. Each counted instruction
 * goes through one name table, whose row number is also the index of its counter. The table set is
 * read when the report is written, so it has to outlive the call to Close, or the destructor if
 * Close was not called before.
 */
#include "bmx/bmxstats.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "bmx/bmxformat.h"
#include "bmx/bmxtables.h"
#include "gdiutils/gdufill.h"
#include "platform/kernel/tempfile.h"
#include "udxutils/udxdevice.h"
#include "udxutils/udxlens.h"

namespace {

struct Name {
  int32_t code;
  const char* name;
};
// A row's position is also its index in counters_, and the report lists instructions in this
// order: code 2, "Comment", stands at row 7 and is counted in counters_[7]. A new row means
// changing the 47 here, in both loops and in the size of counters_ together.
constexpr Name kNames[47] = {
    {0, "Null"}, {88, "AddClippingRegion"}, {13, "BeginGroup"}, {11, "BeginLayer"}, {9, "BeginPage"},
    {70, "BeginTextObject"}, {72, "BeginTextGroup"}, {2, "Comment"}, {90, "ClearClipping"}, {69, "DrawImage"},
    {65, "DrawChars"}, {66, "Ellipse"}, {14, "EndGroup"}, {12, "EndLayer"}, {10, "EndPage"}, {18, "EndSection"},
    {71, "EndTextObject"}, {73, "EndTextGroup"}, {74, "SetTextStyle"}, {67, "PolyCurve"}, {68, "Rectangle"},
    {89, "RemoveLastClippingRegion"}, {85, "SetCharStyle"}, {3, "SetThumbnail"}, {93, "SetGlobalTransfo"},
    {94, "AddGlobalTransfo"}, {95, "RestoreLastGlobalTransfo"}, {1, "Meta"}, {20, "BeginTextStream"},
    {21, "EndTextStream"}, {98, "TextFrame"}, {99, "BeginParagraph"}, {100, "EndParagraph"}, {101, "CharInfo"},
    {102, "Characters"}, {17, "BeginProcedure"}, {103, "PushTint"}, {104, "PopTint"}, {86, "SimpleWideText"},
    {91, "PushMappingMode"}, {92, "PopMappingMode"}, {22, "BeginEmbedded"}, {23, "EndEmbedded"},
    {15, "BeginList"}, {16, "EndList"}, {110, "JumpRelative"}, {111, "JumpAbsolute"}};

// Linear search by code; -1 for a code without a row, which callers must test before indexing
// counters_.
int IndexOf(int32_t code) {
  for (int i = 0; i < 47; ++i)
    if (kNames[i].code == code) return i;
  return -1;
}

// Indexed by the result of FillType. The tabs and spaces inside the names are padding that lines
// up the report's columns.
const char* const kFillNames[12] = {"NOFILL\t\t\t", "UNIFORM\t\t", "FOUNTAIN\t\t", "3 ???   \t\t",
                                    "4 ????     ", "5 ?????    ", "POSTSCRIPT\t", "MONOBITMAP1",
                                    "MONOBITMAP2", "COLORBITMAP", "VECTOR\t\t\t", "TEXTURE\t\t"};

std::string TempFolder() {
  char buf[1024] = "";
  DWORD n = GetTempPathA(sizeof buf, buf);
  // GetTempPathA gives 0 on failure and the needed size when the buffer is too small, so a length
  // is accepted just when it lies between the two. Otherwise /tmp/ is used.
  std::string s = n > 0 && n < sizeof buf ? std::string(buf, n) : std::string("/tmp/");
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// A new file: an existing entry of that name (file or link) is removed, and
// the file is made exclusively, so a planted link is never followed.
FILE* CreateNew(const std::string& path) {
  unlink(path.c_str());
  // O_EXCL makes the open fail if the name has reappeared since the unlink; the result is then
  // null, as for any other failure. Mode 0600 keeps the file to its owner.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "w");
  // Once fdopen succeeds the FILE owns the descriptor and fclose closes both; after a failure the
  // descriptor is still ours to close.
  if (!f) close(fd);
  return f;
}

}  // namespace

const char* BudiInstructionName(int32_t code) {
  int i = IndexOf(code);
  return i < 0 ? "Unknown" : kNames[i].name;
}

double BudiClockSeconds() {
  // Milliseconds since the epoch are split into whole seconds and a remainder: 1234567 ms gives
  // 1234 + 567 * 0.001 = 1234.567.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return (double)(ms / 1000) + (double)(ms % 1000) * 0.001;
}

std::string BudiStatistics::TracePath() { return TempFolder() + "budi.txt"; }
std::string BudiStatistics::ReportPath() { return TempFolder() + "budi.log"; }

BudiStatistics::BudiStatistics(BmxTableSet* tables) : tables_(tables) {
  // The report comes first because it decides whether anything is counted. A trace that cannot be
  // made is tolerated: trace_ stays null and counting goes on without it.
  report_ = CreateNew(ReportPath());
  if (!report_) return;
  start_ = BudiClockSeconds();
  trace_ = CreateNew(TracePath());
}

BudiStatistics::~BudiStatistics() { Close(); }

// Reads the counters directly, so the counts remain available after Close. A code without a row
// gives 0.
int32_t BudiStatistics::InstructionCount(int32_t code) const {
  int i = IndexOf(code);
  return i < 0 ? 0 : counters_[i];
}

void BudiStatistics::CountInstruction(int32_t code) {
  if (!report_) return;
  int i = IndexOf(code);
  // A code without a row is neither counted nor traced, so it cannot shift the trace's indentation
  // either.
  if (i < 0) return;
  ++counters_[i];
  if (trace_) TraceInstruction(code);
}

// Writes one line, indented by the sum of the five nesting counters. An opening instruction is
// printed at the level before it and a closing one at the level after it, so the pair lines up:
// BeginPage at 0, BeginLayer at 1, DrawImage at 2, then EndLayer lowers the sum from 2 to 1 and is
// printed at 1.
void BudiStatistics::TraceInstruction(int32_t code) {
  int32_t before = structural_ + clips_ + mappings_ + transforms_ + tints_;
  bool after = false;
  switch (code) {
    case 9: case 11: case 13: case 15: case 17: case 20: case 22: case 70: case 72: case 99: ++structural_; break;
    case 10: case 12: case 14: case 16: case 18: case 21: case 23: case 71: case 73: case 100:
      --structural_;
      after = true;
      break;
    case 88: ++clips_; break;
    case 89: --clips_; after = true; break;
    // Clearing drops all open clip levels at once, which is why clips are counted apart from the
    // other kinds of nesting: with three regions open the indent falls by three.
    case 90: clips_ = 0; after = true; break;
    case 91: ++mappings_; break;
    case 92: --mappings_; after = true; break;
    case 93: case 94: ++transforms_; break;
    case 95: --transforms_; break;
    case 103: ++tints_; break;
    case 104: --tints_; after = true; break;
    default: break;
  }
  int32_t indent = after ? structural_ + clips_ + mappings_ + transforms_ + tints_ : before;
  // More closing than opening instructions can make the sum negative; the loop then writes no
  // indent.
  for (int32_t i = 0; i < indent; ++i) fputs("  ", trace_);
  if (code == 0) fprintf(trace_, "<%d>\n", code);
  else fprintf(trace_, "%s\n", BudiInstructionName(code));
}

void BudiStatistics::CountStyle(const UdxStyle* style) {
  if (!report_ || !style) return;
  if (style->fill) {
    int kind = FillType(style->fill);
    ++fillsAll_;
    // A kind outside 0 to 11 still raises the total, so the per-kind lines of the report may add
    // up to less than the fills line.
    if (kind >= 0 && kind < 12) ++fills_[kind];
  }
  if (style->outline) {
    // The flag bits are tested independently, so one outline can raise several counters: 0x12
    // counts as both solid and behind fill.
    uint8_t b = (uint8_t)style->outline->flags;
    ++outlines_;
    if (b & 1) ++noOutline_;
    if (b & 2) ++solid_;
    if (b & 4) ++dotDash_;
    if (b & 0x10) ++behind_;
    if (b & 0x20) ++scaled_;
    if (b & 7) ++anyOutline_;
  }
  // A lens record whose kind is 0 does not count as a lens.
  if (style->lens && style->lens->kind) ++lenses_;
  if (style->reserved) ++canvases_;
  if (style->contents) ++containers_;
}

// Needs an open report_, which Close checks before calling. Zero counters are mostly left out,
// while the totals and the outline table sizes are printed even when 0.
void BudiStatistics::WriteReport() {
  FILE* f = report_;
  fprintf(f, "\n\tRecording Time .............. %.3lf\n", BudiClockSeconds() - start_);
  fprintf(f, "\nPages .......... %d\n", tables_ ? tables_->GetCount(BMX_TBL_PAGES) : 0);
  for (int i = 0; i < 47; ++i) {
    if (counters_[i] <= 0) continue;
    fprintf(f, "\t%d ", counters_[i]);
    fprintf(f, " %s Instructions\n", kNames[i].name);
  }
  fprintf(f, "\n\n\tFills ................. %ld\n", (long)fillsAll_);
  for (int k = 0; k < 12; ++k)
    if (fills_[k] > 0) fprintf(f, "\t\t %s .. %ld\n", kFillNames[k], (long)fills_[k]);
  fprintf(f, "\n\tOutlines .................. %ld\n", (long)outlines_);
  if (noOutline_) fprintf(f, "\t\tNo Outline .............. %ld\n", (long)noOutline_);
  if (solid_) fprintf(f, "\t\tSolid  .................. %ld\n", (long)solid_);
  if (dotDash_) fprintf(f, "\t\tDot Dash ................ %ld\n", (long)dotDash_);
  if (behind_) fprintf(f, "\t\tBehind Fill ............. %ld\n", (long)behind_);
  if (scaled_) fprintf(f, "\t\tScaled Pens ............. %ld\n", (long)scaled_);
  // Table sizes are taken now, not tracked during the run; without a table set each one reads as
  // 0.
  auto count = [&](int t) { return tables_ ? tables_->GetCount(t) : 0; };
  fprintf(f, "\t  Unique Outlines ......... %d\n", count(BMX_TBL_OUTLINES));
  fprintf(f, "\t  Style Permutations ...... %d\n", count(BMX_TBL_OUTLINE_ATTRS));
  fprintf(f, "\t  DotDash References ...... %d\n", count(BMX_TBL_DASHES));
  fprintf(f, "\t  Arrow Combinations ..... %d\n", count(BMX_TBL_ARROW_PAIRS));
  fprintf(f, "\t  Pens Permutations ....... %d\n", count(BMX_TBL_PENS));
  if (lenses_) fprintf(f, "\n\t Lens Objects .. %ld\n", (long)lenses_);
  if (canvases_) fprintf(f, "\t Canvas Objects .. %ld\n", (long)canvases_);
  if (containers_) fprintf(f, "\t Container Fills . %ld\n", (long)containers_);
  const struct { const char* fmt; int table; } lines[] = {
      {"\t Font Definitions .......... %d\n", BMX_TBL_FONTS},
      {"\t Arrow Definitions ......... %d\n", BMX_TBL_ARROWS},
      {"\t Bitmap Definitions ........ %d\n", BMX_TBL_BITMAPS},
      {"\t Embedded Files ............ %d\n", BMX_TBL_EMBEDDED},
      {"\t Color Definitions ......... %d\n", BMX_TBL_COLOURS},
      {"\t Screen References ......... %d\n", BMX_TBL_SCREENS},
      {"\t Procedures (Container/Fill) %d\n", BMX_TBL_PROCS}};
  // Each format in the list must take exactly one int, since the table's count is the sole
  // argument passed.
  for (const auto& l : lines)
    if (count(l.table)) fprintf(f, l.fmt, count(l.table));
  if (clamped_) fprintf(f, "\t Clamped Coordinates ....... %d\n", clamped_);
}

// Can be called repeatedly: the pointers are nulled, so the destructor's call after an explicit
// Close does nothing. A null report_ also stops further counting, so the totals should be
// complete, SetClamped included, before this runs.
void BudiStatistics::Close() {
  if (report_) {
    WriteReport();
    fclose(report_);
    report_ = nullptr;
  }
  if (trace_) {
    fclose(trace_);
    trace_ = nullptr;
  }
}
