// The DSC rewrite of a print file.
#include "psengine/psdsc.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/kernel/savefile.h"
#include "printman/pmini.h"
#include "printman/psemit.h"
#include "printman/reslist.h"
#include "psengine/psframe.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/sysutil.h"

namespace {

// Turns a print file into one with a single header, prolog and trailer, in four passes that append
// to one output string. Lines are matched by the markers they hold; a line that no test drops or
// rewrites is copied. The prolog pass reads from the start again, skipping the comments the header
// pass has dealt with, and leaves the position where the body pass goes on, which in turn leaves
// it for the trailer. The order also matters for fonts: the prolog pass marks them in the job's
// list, and the trailer's resource comments are written from those marks. One failed pass abandons
// the rewrite.
struct Reader {
  const char* p;
  const char* end;
  std::string line;
  bool complete = true;
  bool Next() {
    if (p >= end) return false;
    char buffer[kPsDscLineMax + 64];
    int incomplete = 0;
    const char* next = PsDscReadLine(p, buffer, sizeof buffer, end, &incomplete);
    // Taken from the source span and not from the buffer, so zero bytes and a run of line ends too
    // long for the buffer still come through whole.
    line.assign(p, static_cast<size_t>(next - p));
    complete = incomplete == 0;
    p = next;
    return true;
  }
  bool Has(const char* text) const { return line.find(text) != std::string::npos; }
  bool Has(const std::string& text) const { return !text.empty() && line.find(text) != std::string::npos; }
};

// The resource texts, with the engine's own when the library lacks them
// (the markers must never be empty: an empty marker is in every line).
std::string S(UINT id) {
  std::string text = RtLoadString(id);
  if (!text.empty()) return text;
  switch (id) {
    case 13094: return "%%EndDocument";
    case 13098: return "%%HalvoTrailerMarker";
    case 13130: return "HalvoDict";
    default: return text;
  }
}

// The line's text after the first occurrence of the marker, its line end
// included.
std::string After(const std::string& line, const std::string& marker) {
  size_t at = line.find(marker);
  return at == std::string::npos ? std::string() : line.substr(at + marker.size());
}

FontList* Fonts(PrintJob* job) {
  return job && job->engine ? static_cast<FontList*>(job->engine->fonts) : nullptr;
}

// The comments must end within the first 1024 bytes, or the rewrite fails. An "%%EndComments" line
// is copied here and skipped by the prolog pass; a "%%BeginProlog" line is left for that pass to
// copy, so neither appears twice.
bool HeaderPass(PrintJob* job, const std::string& in, std::string* out) {
  if (in.empty()) return false;
  size_t size = in.size() < static_cast<size_t>(kPsDscHeaderBytes) ? in.size() : kPsDscHeaderBytes;
  Reader r{in.data(), in.data() + size};
  bool level2 = job && (job->outputOptions & PJ_OUT_LEVEL2);
  while (r.Next()) {
    if (!r.complete) return false;  // the header goes past its buffer
    if (r.Has("%%Requirements: None")) continue;
    // The driver's page count gives way to "(atend)" because PsWriteDocResources writes the count
    // of plates in the trailer.
    if (r.Has("%%Pages: ")) {
      *out += "%%Pages: (atend)\r\n";
      continue;
    }
    if (level2 && r.Has("%%LanguageLevel: 1")) {
      *out += "%%LanguageLevel: 2\r\n";
      continue;
    }
    if (r.Has("%%EndComments")) {
      *out += r.line;
      return true;
    }
    if (r.Has("%%BeginProlog")) return true;
    *out += r.line;
  }
  return false;
}

bool PrologPass(PrintJob* job, const std::string& in, size_t* position, std::string* out) {
  Reader r{in.data(), in.data() + in.size()};
  // Up to and including the end of the comments, or up to the prolog.
  while (true) {
    // Kept so that a "%%BeginProlog" line can be read a second time by the loop below, which
    // copies it.
    const char* at = r.p;
    if (!r.Next()) return false;
    if (r.Has("%%EndComments")) break;
    if (r.Has("%%BeginProlog")) {
      r.p = at;
      break;
    }
  }
  std::string documentEnd = S(13094);
  while (r.Next()) {
    // The driver's first page set-up becomes part of the document set-up: its own "%%EndSetup" and
    // "%%Page:" lines go, and "%%EndPageSetup" is written as the "%%EndSetup" that closes both.
    if (r.Has("%%EndSetup") || r.Has("%%Page:") || r.Has("%%BeginPageSetup") || r.Has("%%BeginDocument:")) continue;
    if (r.Has("%%EndPageSetup")) {
      *out += "%%EndSetup\r\n";
      continue;
    }
    if (r.Has("%%BeginFont:")) {
      size_t blank = r.line.find(' ');
      // The name keeps its line end, which also ends the new line: "%%BeginFont: Abc" gives
      // "%%BeginResource: font Abc". Without a blank the name is a bare line end.
      std::string name = blank == std::string::npos ? std::string("\r\n") : r.line.substr(blank + 1);
      *out += "%%BeginResource: font " + name;
      PsDscNoteFont(job, name.c_str());
      continue;
    }
    if (r.Has("%%BeginResource: font")) {
      *out += r.line;
      std::string name = After(r.line, "%%BeginResource: font");
      // The font list is compared exactly, so the blank before the name has to go.
      if (!name.empty() && name[0] == ' ') name.erase(0, 1);
      PsDscNoteFont(job, name.c_str());
      continue;
    }
    if (r.Has("%%BeginResource: file ")) {
      *out += "%%BeginResource: procset " + After(r.line, " file ");
      continue;
    }
    if (r.Has("%%EndFont")) {
      *out += "%%EndResource\r\n";
      continue;
    }
    if (r.Has("%EndDocument")) {
      // Text 13094 ends the pass; another end-of-document line is dropped and reading goes on.
      if (r.Has(documentEnd)) {
        *out += r.line;
        *position = static_cast<size_t>(r.p - in.data());
        return true;
      }
      continue;
    }
    *out += r.line;
  }
  return false;
}

// Copies the engine's pages unchanged. The marker line itself is dropped, and the position is left
// just behind it.
bool BodyPass(const std::string& in, size_t* position, std::string* out) {
  Reader r{in.data() + *position, in.data() + in.size()};
  std::string marker = S(13098);
  while (r.Next()) {
    if (r.Has(marker)) {
      *position = static_cast<size_t>(r.p - in.data());
      return true;
    }
    *out += r.line;
  }
  return false;
}

bool TrailerPass(PrintJob* job, const std::string& in, size_t position, std::string* out) {
  // A trailer that does not fit its block fails the rewrite rather than
  // losing its end.
  if (in.size() - position > static_cast<size_t>(kPsDscTrailerBytes)) return false;
  Reader r{in.data() + position, in.data() + in.size()};
  bool trailer = false;
  while (r.Next()) {
    if (!r.complete) {
      *out += r.line;
      break;
    }
    if (r.Has("%%EndDocument") || r.Has("%%PageTrailer") || r.Has("%%Pages:")) continue;
    if (r.Has("%%PageResources:") || r.Has("%%DocumentSuppliedResources:") || r.Has("%%DocumentNeededResources:")) {
      // The "%%+" lines continue the dropped comment and would otherwise attach themselves to
      // whatever comment came before.
      r.p = PsDscSkipContinuations(r.p, r.end);
      continue;
    }
    if (r.Has("%%Trailer")) {
      if (!trailer) *out += r.line;
      trailer = true;
      continue;
    }
    if (r.Has("%%EOF")) PsWriteDocResources(job, out);
    *out += r.line;
  }
  return true;
}

}  // namespace

// Blank lines belong to the line before them: "ab", CR LF, CR LF, "cd" is read as two lines. A
// line of 300 characters comes in pieces of 255 and 45. Characters that do not fit the buffer are
// still counted and passed over, so the returned position does not depend on the buffer, which may
// be null.
const char* PsDscReadLine(const char* source, char* line, int size, const char* end, int* incomplete) {
  const char* p = source;
  int n = 0;
  auto put = [&](char c) {
    if (line && n < size - 1) line[n] = c;
    ++n;
  };
  while (p < end && *p != '\r' && *p != '\n' && p - source < kPsDscLineMax) put(*p++);
  bool ended = p < end && (*p == '\r' || *p == '\n');
  while (p < end && (*p == '\r' || *p == '\n')) put(*p++);
  if (line && size > 0) line[n < size ? n : size - 1] = 0;
  if (incomplete) *incomplete = (!ended && p == end && p - source < kPsDscLineMax) ? static_cast<int>(p - source) : 0;
  return p;
}

// Returns the start of the first line without "%%+", so that line is still there for the caller to
// read.
const char* PsDscSkipContinuations(const char* source, const char* end) {
  const char* p = source;
  while (p < end) {
    const char* next = PsDscReadLine(p, nullptr, 0, end, nullptr);
    if (std::string(p, static_cast<size_t>(next - p)).find("%%+") == std::string::npos) break;
    p = next;
  }
  return p;
}

void PsDscNoteFont(PrintJob* job, const char* name) {
  FontList* fonts = Fonts(job);
  if (!fonts || !name) return;
  std::string n(name);
  size_t cut = n.find_first_of("\r\n");
  if (cut != std::string::npos) n.erase(cut);
  // Runs on after a match because several entries may share a name; the repeats are left out when
  // the list is written.
  for (int i = 0; i < fonts->count; ++i)
    if (n == fonts->entries[i].names[0]) fonts->entries[i].resourceClass = 2;
}

void PsWriteDocResources(PrintJob* job, std::string* out) {
  char line[400];
  std::snprintf(line, sizeof line, "%%%%Pages: %d\r\n", job ? job->platesStarted : 0);
  *out += line;
  std::snprintf(line, sizeof line, "%%%%DocumentSuppliedResources: procset %s 6.0 0\r\n", S(13130).c_str());
  *out += line;
  const FontList* fonts = Fonts(job);
  if (!fonts) return;
  char name[300];
  for (int i = 0; i < fonts->count; ++i)
    if (fonts->entries[i].resourceClass == 2 && PsIsFirstResourceOfName(fonts, i)) {
      // The cleaned name has at most 299 characters, so the longest line here, 32 + 299 + 2, fits
      // its 400 bytes.
      PsCleanDscValue(fonts->entries[i].names[0], name, sizeof name);
      std::snprintf(line, sizeof line, "%%%%+ font %s\r\n", name);
      *out += line;
    }
  // The first needed font opens the comment and later ones continue it; with no entry of class 1
  // no such line is written.
  bool first = true;
  for (int i = 0; i < fonts->count; ++i) {
    if (fonts->entries[i].resourceClass != 1) continue;
    if (!first && !PsIsFirstResourceOfName(fonts, i)) continue;
    PsCleanDscValue(fonts->entries[i].names[0], name, sizeof name);
    std::snprintf(line, sizeof line, first ? "%%%%DocumentNeededResources: font %s\r\n" : "%%%%+ font %s\r\n", name);
    *out += line;
    first = false;
  }
}

// Works on a text of its own, so a failure leaves the caller's output untouched. Font marks set by
// the prolog pass stay set even then.
BOOL PsDscRewrite(PrintJob* job, const std::string& in, std::string* out) {
  std::string text;
  size_t position = 0;
  if (!HeaderPass(job, in, &text)) return FALSE;
  if (!PrologPass(job, in, &position, &text)) return FALSE;
  if (!BodyPass(in, &position, &text)) return FALSE;
  if (!TrailerPass(job, in, position, &text)) return FALSE;
  *out = std::move(text);
  return TRUE;
}

BOOL PsRewriteDsc(PrintJob* job) {
  if (!job || (job->jobOptions & PJ_ROUTE_MASK) != PJ_ROUTE_PSPRINTER || !(job->jobOptions & PJ_JOB_TOFILE) ||
      !PmGetDscRewrite())
    return FALSE;
  char path[MAX_PATH];
  if (!PathCombineDirFile(path, job->outputFolder, job->outputFileName, sizeof path)) return FALSE;
  std::FILE* f = std::fopen(kernel::HostPath(path).c_str(), "rb");
  if (!f) return FALSE;
  std::string in;
  char block[8192];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) in.append(block, n);
  // A read error ends the loop just as the end of the file does, and a partly read file must not
  // replace the whole one.
  bool readOk = !std::ferror(f);
  std::fclose(f);
  std::string out;
  if (!readOk || !PsDscRewrite(job, in, &out)) return FALSE;
  // Written beside the file and put in its place by one rename: the
  // original stays whole until the new text is complete.
  std::string temporary = std::string(path) + ".dsc-" + std::to_string(static_cast<long>(getpid()));
  std::FILE* w = std::fopen(kernel::HostPath(temporary.c_str()).c_str(), "wb");
  if (!w) return FALSE;
  bool ok = std::fwrite(out.data(), 1, out.size(), w) == out.size();
  // Closing comes first in the expression so that it happens even after a failed write; it can
  // fail itself when the last buffered bytes are written.
  ok = std::fclose(w) == 0 && ok;
  if (!ok || std::rename(kernel::HostPath(temporary.c_str()).c_str(), kernel::HostPath(path).c_str()) != 0) {
    std::remove(temporary.c_str());
    return FALSE;
  }
  return TRUE;
}
