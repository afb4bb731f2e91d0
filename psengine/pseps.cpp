// Placed EPS and DCS files.
#include "psengine/pseps.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "printman/colsep.h"
#include "printman/pmini.h"
#include "printman/pmprogress.h"
#include "printman/psemit.h"
#include "psengine/psbitmap.h"
#include "psengine/pspaint.h"
#include "suite/runtime/memfile.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/sysutil.h"

namespace {

// Places an EPS file on the page by copying its PostScript section into the job, scaled from its
// bounding box to the object's size. PsDrawPlacedImage is the way in: it probes the file's head
// for plate comments and sends a plain EPS to PsPlaceEps. A DCS file goes to PsPlaceDcsPlate when
// the job prints separations, else to the bitmap writer. For a plate, the comment expected for the
// current plate is built and looked up in the head; it leads to a section of the same file or to a
// file beside it, which PsPlaceEps then places like another EPS.
const char* Find(const char* text, int count, const char* what) {
  size_t n = std::strlen(what);
  for (int i = 0; i + static_cast<int>(n) <= count; ++i)
    if (std::memcmp(text + i, what, n) == 0) return text + i;
  return nullptr;
}

// Starts at the last place where the text could still fit; data shorter than the text gives a
// negative start and the answer null.
const char* FindLast(const char* text, int count, const char* what) {
  size_t n = std::strlen(what);
  for (int i = count - static_cast<int>(n); i >= 0; --i)
    if (std::memcmp(text + i, what, n) == 0) return text + i;
  return nullptr;
}

bool Separator(char c) { return c == '\t' || c == ' ' || c == '\n' || c == '\r'; }

// The next token from p (separators skipped); false when none before end.
bool Token(const char*& p, const char* end, std::string* token) {
  while (p < end && Separator(*p)) ++p;
  const char* start = p;
  while (p < end && !Separator(*p)) ++p;
  token->assign(start, static_cast<size_t>(p - start));
  return p > start;
}

// Takes the leading whole number and ignores what follows it, so "12.7" gives 12, while "abc" is
// refused. Values beyond 32 bits are held at the limit.
bool Integer(const std::string& token, int32_t* value) {
  if (token.empty() || token.size() > 30) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(token.c_str(), &end, 10);
  if (end == token.c_str()) return false;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  *value = static_cast<int32_t>(v);
  return true;
}

// Past "%%BoundingBox" and its ":" to the first token.
bool BoxStart(const char* at, const char* end, const char** p, std::string* token) {
  const char* colon = static_cast<const char*>(std::memchr(at, ':', static_cast<size_t>(end - at)));
  if (!colon) return false;
  *p = colon + 1;
  return Token(*p, end, token);
}

// A failed seek or read gives an empty block and a short read a shorter one, so callers go by the
// size they get.
std::vector<char> ReadAt(HMMIO file, int64_t offset, int64_t count) {
  std::vector<char> bytes(static_cast<size_t>(count > 0 ? count : 0));
  if (bytes.empty() || TmpSeek(file, static_cast<LONG>(offset), SEEK_SET) < 0) return {};
  LONG n = TmpRead(file, bytes.data(), static_cast<LONG>(bytes.size()));
  bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return bytes;
}

// The top byte is made unsigned before its shift, since a value of 128 or more would otherwise
// reach the sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// Resource formats taking one text, with the engine's own when the
// library has none that fits.
std::string Format(UINT id, const char* fallback) {
  std::string f = RtLoadString(id);
  // The text is later used as a print format with one string argument, so it must not ask for
  // other arguments.
  return PsFormatTakes(f.c_str(), "s") ? f : std::string(fallback);
}

bool DcsEnabled() { return PmGetIniIntDef(12566, 1) != 0; }

}  // namespace

// Answers 0 when a box comment is there but cannot be read, and 1 when it was read or there is
// none. The box is written only when four numbers were found, so a caller that must tell the cases
// apart clears it first.
int PsParseEpsBoundingBox(const char* head, int headCount, const char* tail, int tailCount, PsEpsBox* box) {
  if (!head || headCount <= 0) return 1;
  // Both percent signs are part of the search, so "%%HiResBoundingBox" does not match.
  const char* at = Find(head, headCount, "%%BoundingBox");
  if (!at) return 1;
  const char* end = head + headCount;
  const char* p;
  std::string token;
  if (!BoxStart(at, end, &p, &token)) return 0;
  if (token.find("(atend)") != std::string::npos) {
    // The last box line of the file's end (a short file's end also holds
    // the "(atend)" line itself).
    if (!tail || tailCount <= 0) return 0;
    at = FindLast(tail, tailCount, "%%BoundingBox");
    if (!at) return 0;
    end = tail + tailCount;
    if (!BoxStart(at, end, &p, &token)) return 0;
  }
  int32_t v[4];
  if (!Integer(token, &v[0])) return 0;
  for (int i = 1; i < 4; ++i)
    if (!Token(p, end, &token) || !Integer(token, &v[i])) return 0;
  // The comment gives left, bottom, right, top: "0 0 200 100" becomes left 0, top 100, right 200,
  // bottom 0. The swaps below put corners given in the other order right.
  PsEpsBox b{v[0], v[3], v[2], v[1]};
  if (b.top < b.bottom) std::swap(b.top, b.bottom);
  if (b.right < b.left) std::swap(b.left, b.right);
  *box = b;
  return 1;
}

BOOL PsEpsPostScriptSection(const uint8_t* start, int count, int64_t fileSize, int64_t* offset, int64_t* length) {
  *offset = 0;
  *length = fileSize;
  // These four bytes open the binary header of a DOS EPS file, which gives the place of the
  // PostScript section. Without them the whole file is PostScript.
  if (count < 4 || !(start[0] == 0xC5 && start[1] == 0xD0 && start[2] == 0xD3 && start[3] == 0xC6)) return TRUE;
  if (count < 12) return FALSE;
  int64_t o = Le32(start + 4), n = Le32(start + 8);
  // The header is 30 bytes long, so the section cannot start sooner, and it must end within the
  // file: with 1000 bytes and offset 30, a length of 970 passes and 971 fails.
  if (o < 30 || n <= 0 || o > fileSize || n > fileSize - o) return FALSE;
  *offset = o;
  *length = n;
  return TRUE;
}

int PsReadEpsBoundingBox(HMMIO file, int64_t offset, int64_t length, PsEpsBox* box) {
  int64_t count = length < kPsEpsScan ? length : kPsEpsScan;
  std::vector<char> head = ReadAt(file, offset, count);
  // Measured from the end of the section, not of the file, so a preview stored behind the
  // PostScript is not searched. In a short section head and tail are the same bytes.
  std::vector<char> tail = ReadAt(file, offset + length - count, count);
  int result = PsParseEpsBoundingBox(head.data(), static_cast<int>(head.size()), tail.data(),
                                     static_cast<int>(tail.size()), box);
  TmpSeek(file, 0, SEEK_SET);
  return result;
}

// A short read or an abort ends the copy early without an error, so the caller still writes its
// closing operators.
int PsCopyEpsFile(PrintJob* job, HMMIO file, int64_t offset, int64_t length) {
  if (TmpSeek(file, static_cast<LONG>(offset), SEEK_SET) < 0) return 1;
  char in[4096], out[4096];
  int64_t done = 0;
  int next = 1;
  bool printer = (job->jobOptions & PJ_ROUTE_MASK) == PJ_ROUTE_PSPRINTER;
  while (done < length && !job->abortFlag) {
    LONG want = static_cast<LONG>(length - done < static_cast<int64_t>(sizeof in) ? length - done : sizeof in);
    LONG n = TmpRead(file, in, want);
    if (n <= 0) break;
    int m = 0;
    // Control-D (4) ends a job on a serial PostScript link and Control-Z (26) is the DOS
    // end-of-file mark; neither may reach the middle of a print job.
    for (LONG i = 0; i < n; ++i)
      if (in[i] != 4 && in[i] != 26) out[m++] = in[i];  // NUL bytes are data: kept
    if (m) PsEmitRaw(job, out, m);
    done += n;
    // Reports up to 50 steps, by bytes read and not by bytes written. With a length of 100000 a
    // step is due every 2000 bytes, so the first block of 4096 gives two.
    while (printer && next <= 50 && done * 50 >= next * length) {
      PmProgressObjectDone(job);
      ++next;
    }
  }
  return 1;
}

int PsPlaceEps(PrintJob* job, TmpId id, int32_t width, int32_t height, const PsRect*, const XfMatrix* transform,
               const FillRecord* fill, const OutlineRecord* outline, const char* name) {
  if (!job) return 0;
  XfMatrix m;
  if (transform)
    m = *transform;
  else
    XfSetIdentity(&m);
  HMMIO file = TmpOpen(id, 0);
  if (!file) return 0;
  int64_t size = TmpGetSize(id);
  if (size < 0) size = 0;
  uint8_t start[30] = {};
  LONG got = TmpRead(file, start, sizeof start);
  int64_t offset = 0, length = size;
  // Done before the first output, so a bad header leaves nothing half written in the job.
  if (!PsEpsPostScriptSection(start, got > 0 ? got : 0, size, &offset, &length)) {
    TmpClose(file);
    return 0;
  }
  // Cleared because the reader's answer is not used: a missing or unreadable box stays empty and
  // takes the branch without box scaling.
  PsEpsBox box{};
  PsReadEpsBoundingBox(file, offset, length, &box);
  // Points per object unit: 254000 units are one inch, which is 72 points.
  const double k = 72.0 / 254000.0;
  PsEmit(job, "@rax ");
  PsEmit(job, "@BeginEPS\r\n");
  PsEmit(job, "%.5f %.5f Tl\r\n", job->pageRect.right * k, job->pageRect.top * k);
  PsEmitMatrix(job, &m, TRUE);
  PsEmit(job, "concat\r\n");
  PsEmitFillAttributes(job, fill);
  PsEmitOutlineAttributes(job, outline);
  // The translation acts in the file's own units and brings the box's top left to the origin. For
  // the box 0 0 200 100, width 2000 and height 1000, the scale is 10 -10 and the translation 0
  // -100, so (0, 100) lands on (0, 0) and (200, 0) on (2000, 1000).
  if (box.right != box.left && box.bottom != box.top)
    PsEmit(job, "%.5f %.5f scale %d %d translate\r\n", static_cast<double>(width) / (box.right - box.left),
           static_cast<double>(height) / (box.bottom - box.top), -box.left, -box.top);
  else  // no box to scale from: the file's points at the object's origin
    PsEmit(job, "%.5f %.5f scale 0 0 translate\r\n", 1 / k, 1 / k);
  PsEmit(job, "%s ", RtLoadString(13095));
  if (name) {
    // The name shares its line with text 13095, so a line end inside it would turn its remainder
    // into PostScript code.
    char safe[600];
    PsCleanDscValue(name, safe, sizeof safe);
    PsEmit(job, "%s", safe);
  }
  PsEmit(job, "\r\n");
  int copied = PsCopyEpsFile(job, file, offset, length);
  // Opens with a line end because the copied file may stop in the middle of a line.
  PsEmit(job, "\r\n%s\r\n", RtLoadString(13096));
  PsEmit(job, "@EndEPS\r\n");
  BOOL closed = TmpClose(file);
  return copied && closed ? 1 : 0;
}

// Kind 1 has a comment per process colour. The others have "%%PlateFile:" lines, of which the
// first decides: "(Cyan) EPS #3000 5000" is kind 2, a section of this file, and "(Cyan) pic.c" is
// kind 3, a separate file.
int PsDcsKindOf(const char* text, int count) {
  if (Find(text, count, "%%CyanPlate:") || Find(text, count, "%%MagentaPlate:") ||
      Find(text, count, "%%YellowPlate:") || Find(text, count, "%%BlackPlate:"))
    return 1;
  const char* plate = Find(text, count, "%%PlateFile:");
  if (!plate) return 0;
  const char* end = text + count;
  const char* close = static_cast<const char*>(std::memchr(plate, ')', static_cast<size_t>(end - plate)));
  if (close) {
    // The search stops at the next percent sign, so an "EPS #" in a later comment does not count
    // for this one.
    const char* stop = static_cast<const char*>(std::memchr(close + 1, '%', static_cast<size_t>(end - close - 1)));
    if (!stop) stop = end;
    if (Find(close + 1, static_cast<int>(stop - close - 1), "EPS #")) return 2;
  }
  return 3;
}

BOOL PsDcsProbe(TmpId id, int* kind) {
  *kind = 0;
  // With setting 12566 off the kind stays 0, and a DCS file is placed like a plain EPS.
  if (!DcsEnabled()) return FALSE;
  char head[kPsDcsScan];
  LONG n = TmpReadHead(id, head, sizeof head);
  if (n <= 0) return FALSE;
  *kind = PsDcsKindOf(head, static_cast<int>(n));
  return *kind != 0;
}

BOOL PsDcsPlateFileName(const char* text, char* name, int size) {
  // For example "(C:\art\pic.c)" gives "pic.c". A null text counts as empty and is refused.
  std::string t(text ? text : "");
  size_t cut = t.find_first_of("\r\n");
  if (cut != std::string::npos) t.erase(cut);
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '(')) t.erase(0, 1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == ')')) t.pop_back();
  // Only the name part: a plate comment inside a file must not reach
  // outside the EPS file's folder.
  size_t slash = t.find_last_of("/\\:");
  if (slash != std::string::npos) t.erase(0, slash + 1);
  if (t.empty() || t == "." || t == ".." || static_cast<int>(t.size()) >= size) return FALSE;
  std::memcpy(name, t.c_str(), t.size() + 1);
  return TRUE;
}

BOOL PsDcsPlateSection(const char* text, int64_t fileSize, int64_t* offset, int64_t* length) {
  const char* at = text ? std::strstr(text, "EPS #") : nullptr;
  if (!at) return FALSE;
  char* end = nullptr;
  long long o = std::strtoll(at + 5, &end, 10);
  if (end == at + 5) return FALSE;
  const char* second = end;
  long long n = std::strtoll(second, &end, 10);
  // An offset of 0 is refused because the DCS file itself begins there. Comparing the length with
  // what is left behind the offset avoids a sum that could overflow.
  if (end == second || o <= 0 || n <= 0 || o > fileSize || n > fileSize - o) return FALSE;
  *offset = o;
  *length = n;
  return TRUE;
}

BOOL PsDcsPlateKey(PrintJob* job, int kind, char* buffer, int size) {
  int plate = PsGetCurrentPlate(job, job->engine);
  char name[64] = "";
  if (job->engine) ColSepPlateName(&job->engine->plateColour, name, sizeof name);
  std::string format;
  if (kind == 1) {
    // Kind 1 has comments for the four process colours, plates 0 to 3; another plate has no key.
    if (plate > 3) return FALSE;
    format = Format(13123, "%%%%%sPlate:");
  } else if (kind == 2) {
    format = Format(13124, "%%%%PlateFile: (%s)");
  } else if (kind == 3) {
    format = Format(25413, "%%%%PlateFile: (%s)");
  } else {
    return FALSE;
  }
  if (plate == 5) return FALSE;
  // For the name "Cyan" the built-in formats give "%%CyanPlate:" for kind 1 and "%%PlateFile:
  // (Cyan)" for the other two.
  std::snprintf(buffer, size, format.c_str(), name);
  return TRUE;
}

BOOL PsFindDcsPlate(PrintJob* job, TmpId eps, int kind, const char* epsName, TmpId* plate, BOOL* owned) {
  *plate = 0;
  *owned = FALSE;
  char key[200];
  if (!PsDcsPlateKey(job, kind, key, sizeof key)) return FALSE;
  char head[kPsDcsScan + 1];
  LONG n = TmpReadHead(eps, head, kPsDcsScan);
  if (n <= 0) return FALSE;
  // The read leaves one byte of the buffer free for this zero, which the string built below relies
  // on.
  head[n] = 0;
  const char* at = Find(head, static_cast<int>(n), key);
  if (!at) return FALSE;
  std::string text(at + std::strlen(key));
  // Leaves the rest of the plate's own comment line: what follows is cut at the next percent sign
  // or line end.
  size_t stop = text.find('%');
  if (stop != std::string::npos) text.erase(stop);
  size_t cut = text.find('\r');
  if (cut != std::string::npos) text.erase(cut);
  cut = text.find('\n');
  if (cut != std::string::npos) text.erase(cut);
  if (kind == 2) {
    int64_t offset, length;
    if (!PsDcsPlateSection(text.c_str(), TmpGetSize(eps), &offset, &length)) return FALSE;
    *plate = TmpCreateView(eps, static_cast<DWORD>(offset), static_cast<DWORD>(length));
  } else {
    char name[MAX_PATH], folder[MAX_PATH] = "", epsFile[MAX_PATH], path[MAX_PATH];
    if (!PsDcsPlateFileName(text.c_str(), name, sizeof name)) return FALSE;
    char own[MAX_PATH] = "";
    // A plate file is looked for in the folder of the EPS file; without a given name, that of the
    // temporary file's own path serves.
    if (!epsName || !*epsName) {
      if (!TmpGetFileName(eps, own, sizeof own)) return FALSE;
      epsName = own;
    }
    PathSplitDirName(epsName, folder, epsFile);
    PathCombineDirFile(path, folder, name, sizeof path);
    if (!MmioFileExists(path)) return FALSE;
    *plate = TmpRegisterFileName(path);
  }
  if (!*plate) return FALSE;
  *owned = TRUE;
  return TRUE;
}

int PsPlaceDcsPlate(PrintJob* job, TmpId eps, int32_t width, int32_t height, const PsRect* bounds,
                    const XfMatrix* transform, const FillRecord* fill, const OutlineRecord* outline, int kind,
                    const char* epsName) {
  if (!(job->jobOptions & PJ_JOB_SEPARATIONS)) return 1;
  TmpId plate = 0;
  BOOL owned = FALSE;
  // No plate for the current colour is not an error: nothing is drawn and the answer is 1.
  if (!PsFindDcsPlate(job, eps, kind, epsName, &plate, &owned)) return 1;
  int result = PsPlaceEps(job, plate, width, height, bounds, transform, fill, outline, epsName);
  // The plate is an extra entry made for this call; it is freed after PsPlaceEps has closed it,
  // while the EPS file stays with the caller.
  if (owned) TmpFree(plate);
  return result;
}

int PsDrawPlacedImage(PrintJob* job, ImageObject* image, TmpId linked, int32_t width, int32_t height,
                      const PsRect* bounds, const XfMatrix* transform, const FillRecord* fill,
                      const OutlineRecord* outline, const char* name) {
  int kind = 0;
  if (!PsDcsProbe(linked, &kind)) return PsPlaceEps(job, linked, width, height, bounds, transform, fill, outline, name);
  if (job->jobOptions & PJ_JOB_SEPARATIONS)
    return PsPlaceDcsPlate(job, linked, width, height, bounds, transform, fill, outline, kind, name);
  // Without separations no single plate would show the whole picture, so the image is drawn and
  // the linked file is not copied.
  return PsDrawBitmap(job, image, width, height, bounds, transform, fill, outline);
}
