// The job's font set-up and the font downloads.
#include "psengine/psfontsetup.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fontman/fmglyphs.h"
#include "platform/gdi/fontface.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "printman/pmprogress.h"
#include "printman/psemit.h"
#include "psengine/psfont.h"
#include "psengine/pstext.h"
#include "suite/runtime/rtstring.h"

namespace {

// Settles how the fonts of a print job reach the PostScript output and writes what they need
// there. PsSetupFonts walks the font list in order and, for an entry the printer does not hold,
// tries a resident font, an installed Type 1 file, a Type 3 bitmap font and a font built from
// outlines. The outcome is kept in the entry as a kind and two names. Later entries of the same
// face and style reuse an earlier one through PsFindDoneFont, so the list order matters. Font
// selection and lookups go through g_services, which can be exchanged.
constexpr int kGetFaceName = 513;
constexpr int kDownloadFace = 514;
constexpr uint32_t kLayNoType3 = 0x2 | 0x8;
constexpr uint32_t kLayMarksFont = 0x10000;
constexpr uint32_t kLayOutlineFonts = 0x4000000;
constexpr uint32_t kLayPrinterDownload = 0x8000000;
constexpr uint32_t kLayFilePrinterFonts = 0x10000000;
constexpr uint32_t kLayFileOutlineFonts = 0x20000000;

bool PrinterRoute(const PrintJob* job) { return (job->jobOptions & PJ_ROUTE_MASK) == PJ_ROUTE_PSPRINTER; }
bool FileRoute(const PrintJob* job) { return (job->jobOptions & PJ_ROUTE_MASK) == PJ_ROUTE_PSFILE; }

void Copy(char* out, int size, const char* text) {
  if (out && size > 0) std::snprintf(out, static_cast<size_t>(size), "%s", text ? text : "");
}

// Blanks and tabs removed.
void RemoveBlanks(char* text) {
  char* out = text;
  for (const char* p = text; *p; ++p)
    if (*p != ' ' && *p != '\t') *out++ = *p;
  *out = 0;
}

// 0 regular, 1 italic, 2 bold, 3 bold italic: italic for any italic bit,
// bold from Medium (256) up.
int StyleClass(uint32_t style) {
  // Italic styles have the odd bits, hence 0x2AAAA. Bold italic 0x2000 gives 2 | 1 = 3, Medium
  // 0x100 gives 2 and 0x80 gives 1.
  uint32_t s = style & 0x3FFFF;
  return (s >= 256 ? 2 : 0) | ((s & 0x2AAAA) ? 1 : 0);
}

// Replaces the low byte alone, because the flags 0x100 and 0x400 above it are still tested after
// the kind is set.
void SetKind(FontEntry* entry, int kind) { entry->state = (entry->state & ~0xFFu) | static_cast<uint32_t>(kind); }

void Status(PrintJob* job, const char* a, const char* b, const char* c) {
  PmShowProgress(job, 0, job->engine ? job->engine->currentPage : 0, 0, a, b, c);
}

FontHandle DefaultSelect(int faceIndex, uint32_t style, int height) {
  XfMatrix identity;
  XfSetIdentity(&identity);
  return FmSelectFace(nullptr, faceIndex, style, height, &identity, 0, FALSE);
}
BOOL DefaultBitmap(FontHandle font, UINT code, RECT* box, HmHandle* block, void** bits, DWORD* count) {
  return FmGetGlyphBitmap(font, code, box, block, bits, count, nullptr);
}

const PsSetupServices kDefaults{DefaultSelect, FmReleaseFont,  FmGetFaceInfo,
                                FmGetFaceDisplayName, DefaultBitmap, PsFindType1File};
PsSetupServices g_services = kDefaults;

// A font file read whole (the system's font files need no temporary-file
// entry; at most 16 MB).
bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes->clear();
  char piece[16384];
  size_t n;
  while ((n = std::fread(piece, 1, sizeof piece, f)) > 0 && bytes->size() < (16u << 20)) bytes->append(piece, n);
  // A file that reaches 16 MB stops the loop early and fails here, as do an empty file and a read
  // error, so a partly read font is not handed on.
  bool ok = !std::ferror(f) && !bytes->empty() && bytes->size() < (16u << 20);
  std::fclose(f);
  return ok;
}

// The codes 33-255 of the entry and of every later entry of its face and
// style, each once.
std::vector<uint16_t> OutlineCodes(const FontList* list, int index) {
  std::vector<uint16_t> codes;
  const FontEntry& first = list->entries[index];
  // Later entries reuse the font built for this one, so it must cover their codes too.
  for (int i = index; i < list->count; ++i) {
    const FontEntry& e = list->entries[i];
    if (e.faceIndex != first.faceIndex || e.style != first.style) continue;
    for (int k = 0; k < e.codeCount && k < kFontCodesMax; ++k) {
      uint16_t c = e.codes[k];
      if (c > 32 && c <= 255 && std::find(codes.begin(), codes.end(), c) == codes.end()) codes.push_back(c);
    }
  }
  return codes;
}

// Returns 1 to go on and 0 to stop once a device font matches. Weights above 550 count as bold,
// and the answer goes back in want[2].
int EnumDeviceFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM data) {
  auto* want = reinterpret_cast<int*>(data);  // [bold, italic, found]
  if (!(type & DEVICE_FONTTYPE)) return 1;
  bool bold = font->lfWeight > 550;
  if (bold != (want[0] != 0) || ((font->lfItalic != 0) != (want[1] != 0))) return 1;
  want[2] = 1;
  return 0;
}

}  // namespace

// Copies the table, so the caller's need not outlive the call; null brings back the defaults.
void PsSetSetupServices(const PsSetupServices* services) { g_services = services ? *services : kDefaults; }
const PsSetupServices* PsGetSetupServices() { return &g_services; }

// Finds the first /FontName followed by a literal name and copies that name without its slash, cut
// to outSize - 1 characters. When the search finds none, out is left empty.
BOOL PsReadType1FontName(const uint8_t* bytes, size_t size, char* out, int outSize) {
  if (!bytes || !out || outSize <= 0) return FALSE;
  out[0] = 0;
  // Only the clear text before "eexec" names the font.
  size_t limit = std::min<size_t>(size, 65536);
  static const char kKey[] = "/FontName";
  const size_t n = sizeof kKey - 1;
  for (size_t at = 0; at + n <= limit; ++at) {
    if (std::memcmp(bytes + at, kKey, n) != 0) continue;
    size_t p = at + n;
    while (p < limit && (bytes[p] == ' ' || bytes[p] == '\t')) ++p;
    // A /FontName that is merely looked up, as in "/FontName get", has no slash next, so the
    // search goes on from the following byte.
    if (p >= limit || bytes[p] != '/') continue;
    ++p;
    std::string name;
    while (p < limit && bytes[p] > 32 && bytes[p] < 127 && !std::strchr("()<>[]{}/%", bytes[p])) name += static_cast<char>(bytes[p++]);
    if (name.empty()) continue;
    Copy(out, outSize, name.c_str());
    return TRUE;
  }
  return FALSE;
}

BOOL PsFindType1File(const char* faceName, int styleClass, std::string* path, std::string* postScriptName) {
  if (!faceName || !*faceName) return FALSE;
  const bool bold = styleClass & 2, italic = styleClass & 1;
  const int weight = bold ? 700 : 400;
  const gdi::FaceInfo* best = nullptr;
  int bestScore = 0;
  std::vector<gdi::FaceInfo> faces = gdi::ListFaces();
  for (const gdi::FaceInfo& f : faces) {
    if (!f.type1 || strcasecmp(f.family.c_str(), faceName) != 0) continue;
    // A wrong slant outweighs a weight difference below 1000. Asked for bold italic, an italic of
    // weight 400 scores 300 and an upright of 700 scores 1000, so the italic wins. On equal scores
    // the first face listed stays.
    int score = std::abs(f.weight - weight) + (f.italic != italic ? 1000 : 0);
    if (!best || score < bestScore) {
      best = &f;
      bestScore = score;
    }
  }
  if (!best) return FALSE;
  std::string bytes;
  if (!ReadWholeFile(best->path, &bytes)) return FALSE;
  char name[90];
  if (!PsReadType1FontName(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name, sizeof name))
    return FALSE;
  // Written after the file was read and its name found, so a FALSE return leaves the outputs as
  // they were.
  if (path) *path = best->path;
  if (postScriptName) *postScriptName = name;
  return TRUE;
}

int PsEmitRawBlock(PrintJob* job, const void* block) {
  if (!job || !block || job->abortFlag) return 0;
  uint16_t length;
  // The block starts with a 16-bit length in the machine's byte order; memcpy reads it whatever
  // the alignment.
  std::memcpy(&length, block, 2);
  return PsEmitRaw(job, static_cast<const char*>(block) + 2, length);
}

int PsFindDoneFont(const FontList* list, int index) {
  if (!list || index <= 0 || index > list->count) return -1;
  const FontEntry& e = list->entries[index];
  for (int i = 0; i < index; ++i) {
    const FontEntry& d = list->entries[i];
    // All four bits of 0x503 must be set: the flags 0x400 and 0x100, and the two lowest bits of
    // the kind that SetKind writes.
    if (d.faceIndex == e.faceIndex && d.style == e.style && (d.state & 0x503) == 0x503) return i;
  }
  return -1;
}

BOOL PsHasDeviceFace(HDC dc, const char* faceName, BOOL bold, BOOL italic) {
  if (!dc || !faceName) return FALSE;
  int want[3] = {bold ? 1 : 0, italic ? 1 : 0, 0};
  EnumFontFamiliesA(dc, faceName, EnumDeviceFace, reinterpret_cast<LPARAM>(want));
  return want[2] != 0;
}

// Asks the driver for its name of a device face. nameKind is set to 2 first, even for a call that
// fails, and becomes 1 when the first download query gives nothing. name may already be filled
// when the second query turns the result to 0.
int PsQueryDriverFace(HDC dc, const char* faceName, BOOL bold, BOOL italic, char* name, int nameSize,
                      int* nameKind) {
  if (nameKind) *nameKind = 2;
  if (!dc || !faceName) return 0;
  for (int escape : {kDownloadFace, kGetFaceName}) {
    int asked = escape;
    if (ExtEscape(dc, QUERYESCSUPPORT, sizeof asked, reinterpret_cast<LPCSTR>(&asked), 0, nullptr) <= 0) return 0;
  }
  if (!PsHasDeviceFace(dc, faceName, bold, italic)) return 0;
  LOGFONTA lf{};
  lf.lfWeight = bold ? 700 : 400;
  lf.lfItalic = italic ? 1 : 0;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", faceName);
  HFONT font = CreateFontIndirectA(&lf);
  if (!font) return 0;
  HGDIOBJ previous = SelectObject(dc, font);
  char driverName[65] = {};
  // At most 64 bytes go into a zeroed buffer of 65, so the name ends in a zero.
  int ok = ExtEscape(dc, kGetFaceName, 0, nullptr, 64, driverName) > 0;
  if (ok) {
    Copy(name, nameSize, driverName);
    int32_t word = 0;
    int r = ExtEscape(dc, kDownloadFace, 0, nullptr, sizeof word, reinterpret_cast<LPSTR>(&word));
    if (r <= 0) {
      if (nameKind) *nameKind = 1;
    } else {
      word = 1;
      if (ExtEscape(dc, kDownloadFace, 0, nullptr, sizeof word, reinterpret_cast<LPSTR>(&word)) < 0) ok = 0;
    }
  }
  // GDI does not delete a font still selected into a device context, so the old one goes back
  // first.
  SelectObject(dc, previous);
  DeleteObject(font);
  return ok;
}

// Writes the lines a named font needs and leaves the name to print with in out. With downloadPass
// 0 it writes the font's name for the list; otherwise it writes widths and a re-encoding. A symbol
// font keeps its own encoding and name, so the download pass writes nothing for it.
void PsWriteReencode(PrintJob* job, FontHandle font, FontEntry* entry, FontList* list, int index, int downloadPass,
                     const FaceInfo* face, const char* postScriptName, char* out, int outSize) {
  const char* ps = postScriptName ? postScriptName : "";
  const bool used = (entry->state & 0x500) == 0x500;
  SetKind(entry, PS_FONT_NAMED);
  Copy(out, outSize, ps);
  if (!used) return;
  // An earlier entry has written these lines already, so its second name is taken over and nothing
  // is written.
  int done = PsFindDoneFont(list, index);
  if (done >= 0 && done != index) {
    Copy(out, outSize, list->entries[done].names[1]);
    return;
  }
  if (downloadPass && std::strncmp(ps, "MSTT", 4) == 0) return;  // the driver's own download
  const bool symbol = face && (face->flags & FM_FI_SYMBOL);
  if (!downloadPass && index > 0) PsEmit(job, "\r\n%s ", RtLoadString(13071));
  if (downloadPass && !symbol) {
    std::array<LONG, 256> advances{};
    const PsTextFonts* fm = PsGetTextFonts();
    for (int c = 0; c < 256; ++c) {
      WORD code = static_cast<WORD>(c);
      if (!fm->advance || !fm->advance(font, &code, 1, &advances[c])) advances[c] = 0;
    }
    PsWriteWidths(job, advances.data());
    char resident[90];
    PsResidentFontName(entry, ps, resident, sizeof resident);
    Copy(out, outSize, resident);
    // The two emits below finish this line. For face 3 and Palatino-Roman it reads
    // "SketraReencodeVect /_R3-Palatino-Roman /Palatino-Roman Z", so nothing may be written in
    // between.
    PsEmit(job, "SketraReencodeVect /_%s /", resident);
  }
  char safe[90];
  Copy(safe, sizeof safe, ps);
  PsCleanFontName(safe);
  if (!(symbol && downloadPass)) PsEmit(job, "%s ", safe);
  if (!downloadPass) return;
  if (!symbol) PsEmit(job, "Z\r\n");
}

// Names a font the printer holds through the driver and re-encodes it, without a download. A
// result of 0 leaves the entry unchanged. faceName must not be the entry's own names[0], which is
// rewritten at the end.
int PsReencodeDriverFont(PrintJob* job, FontEntry* entry, FontList* list, int index, const char* faceName) {
  char name[90] = {}, used[90] = {};
  int kind = 2;
  int done = PsFindDoneFont(list, index);
  if (done >= 0) {
    Copy(used, sizeof used, list->entries[done].names[1]);
    kind = list->entries[done].nameKind ? list->entries[done].nameKind : 2;
  } else {
    uint32_t s = entry->style & 0x3FFFF;
    // Styles are matched exactly: 4096 asks for bold, 128 for italic and 8192 for both, while
    // another value asks for the regular face.
    BOOL bold = s == 4096 || s == 8192, italic = s == 128 || s == 8192;
    HDC dc = static_cast<HDC>(job->output);
    if (!PsQueryDriverFace(dc, faceName, bold, italic, name, sizeof name, &kind)) return 0;
    PsCleanFontName(name);
    // These two have encodings of their own, so they are used under the driver's name without
    // re-encoding.
    if (strcasecmp(name, "ZapfDingbats") == 0 || strcasecmp(name, "Symbol") == 0) {
      Copy(used, sizeof used, name);
    } else {
      PsResidentFontName(entry, name, used, sizeof used);
      PsEmit(job, "[] SketraReencodeVect /%s /%s Z\r\n", used, name);
    }
  }
  FontListSetNames(entry, faceName, used, kind);
  SetKind(entry, PS_FONT_NAMED);
  return 1;
}

// Decides where the font comes from: 0 when no PostScript name is found, 1 when the Type 1 file
// has to go into the job, 2 when naming the font is enough. name and second must hold 90 bytes;
// second is filled just for a font already done.
int PsFindPostScriptName(PrintJob* job, const char* faceName, int styleClass, FontEntry* entry, FontList* list,
                         int index, char* name, char* second, int* driverKind) {
  if (driverKind) *driverKind = 1;
  std::string path, ps;
  if (FileRoute(job)) {
    if (!g_services.type1File || !g_services.type1File(faceName, styleClass, &path, &ps)) return 0;
    Copy(name, 90, ps.c_str());
    return (job->layoutOptions & kLayFileOutlineFonts) ? 1 : 2;
  }
  int done = PsFindDoneFont(list, index);
  if (done >= 0) {
    Copy(name, 90, list->entries[done].names[0]);
    Copy(second, 90, list->entries[done].names[1]);
    if (driverKind) *driverKind = list->entries[done].nameKind ? list->entries[done].nameKind : 2;
    return 2;
  }
  int kind = 2;
  // The driver comes before the installed file, so a face the device has is not downloaded.
  if (PsQueryDriverFace(static_cast<HDC>(job->output), faceName, (styleClass & 2) != 0, (styleClass & 1) != 0, name,
                        90, &kind)) {
    if (driverKind) *driverKind = kind;
    return 2;
  }
  (void)entry;
  if (!g_services.type1File || !g_services.type1File(faceName, styleClass, &path, &ps)) return 0;
  Copy(name, 90, ps.c_str());
  return 1;
}

int PsDownloadPrinterFont(PrintJob* job, FontHandle font, FontEntry* entry, FontList* list, int index,
                          int downloadPass, const FaceInfo* face) {
  const int cls = StyleClass(entry->style);
  char faceName[33];
  Copy(faceName, sizeof faceName, face ? face->faceName : "");
  char name[90] = {}, second[90] = {}, reencoded[90] = {};
  int driverKind = 1;
  int r = PsFindPostScriptName(job, faceName, cls, entry, list, index, name, second, &driverKind);
  if (r == 0) return 0;
  PsCleanFontName(name);
  if (r == 2) {
    PsWriteReencode(job, font, entry, list, index, downloadPass, face, name, reencoded, sizeof reencoded);
    FontListSetNames(entry, name, reencoded, FileRoute(job) ? 1 : driverKind);
    return 1;
  }
  // With downloadPass 0 the file is not written yet. The 1 tells PsSetupFonts that the entry is
  // settled, so it does not go on to a Type 3 or outline font.
  if (!downloadPass) return 1;
  // On the file route PsFindPostScriptName does not look at earlier entries, so a second entry of
  // the face is caught here before the file is copied again.
  int done = PsFindDoneFont(list, index);
  if (done >= 0) {
    FontListSetNames(entry, list->entries[done].names[0], list->entries[done].names[1], 2);
    SetKind(entry, PS_FONT_NAMED);
    return 1;
  }
  std::string path, ps, bytes;
  if (!g_services.type1File || !g_services.type1File(faceName, cls, &path, &ps) || !ReadWholeFile(path, &bytes))
    return 0;
  // The font must be in the job before the re-encoding that refers to it by name.
  PsCopyFontBytes(job, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name);
  PsWriteReencode(job, font, entry, list, index, downloadPass, face, name, reencoded, sizeof reencoded);
  FontListSetNames(entry, name, reencoded, 2);
  return 1;
}

// Builds a Type 1 font from the outlines and writes it into the job, or takes over the names of an
// earlier entry. A 0 means nothing was written: there were no codes to build from, or
// PsBuildType1Font gave up.
int PsDownloadOutlineFont(PrintJob* job, FontHandle font, FontEntry* entry, FontList* list, int index,
                          const FaceInfo* face, int downloadPass) {
  int done = PsFindDoneFont(list, index);
  if (done >= 0) {
    SetKind(entry, PS_FONT_NAMED);
    FontListSetNames(entry, list->entries[done].names[0], list->entries[done].names[1], 2);
    return 1;
  }
  std::vector<uint16_t> codes = OutlineCodes(list, index);
  if (codes.empty()) return 0;
  char name[90];
  Copy(name, sizeof name, face ? face->faceName : "");
  RemoveBlanks(name);
  // Blanks go first, then the style is added: "Gill Sans" in style 0x1000 becomes "GillSans-Bold".
  PsAppendWeightSuffix(name, sizeof name, entry);
  PsCleanFontName(name);
  const BOOL symbol = face && (face->flags & FM_FI_SYMBOL);
  std::string pfb;
  if (!PsBuildType1Font(name, font, static_cast<int>(codes.size()), codes.data(), symbol, &pfb)) return 0;
  PsCopyFontBytes(job, reinterpret_cast<const uint8_t*>(pfb.data()), pfb.size(), name);
  char reencoded[90] = {};
  PsWriteReencode(job, font, entry, list, index, downloadPass, face, name, reencoded, sizeof reencoded);
  FontListSetNames(entry, name, reencoded, 2);
  return 1;
}

// Writes a bitmap font for one entry at its pixel size. base gets the weight suffix appended, so
// it must be a copy the caller can spare. The checks at the top return 0 before any output; a
// glyph that fails later also gives 0, but after the resource has been opened, and it is still
// closed.
int PsDefineType3Font(PrintJob* job, FontEntry* entry, char* base, int baseSize, char* name, int nameSize) {
  if (!job || !entry || !job->engine) return 0;
  if (job->layoutOptions & kLayNoType3) return 0;
  if (!PrintJobIsPlainLayout(job)) return 0;
  const int p = PsToDevicePixels(job, entry->height);
  // As unsigned, a negative size lies above an ordinary limit, while a limit of -1 lets sizes
  // through; the next test then refuses p <= 0.
  if (static_cast<unsigned>(p) > static_cast<unsigned>(job->engine->type3SizeLimit)) return 0;
  if (entry->codeCount <= 0 || p <= 0) return 0;
  FontHandle pixels = g_services.select ? g_services.select(entry->faceIndex, entry->style, p) : 0;
  // Bitmaps come from the font at p pixels, advances from this one at the entry's height, so that
  // widths are not rounded to whole pixels.
  FontHandle units = g_services.select ? g_services.select(entry->faceIndex, entry->style, entry->height) : 0;
  PsAppendWeightSuffix(base, baseSize, entry);
  char fontName[90];
  PsType3FontName(entry, base, fontName, sizeof fontName);
  Copy(name, nameSize, fontName);
  PsEmit(job, "%s %s %s\r\n", RtLoadString(13077), RtLoadString(13079), fontName);
  PsEmit(job, "/%s", fontName);
  // Glyphs are drawn in pixels and the last array scales them down: with p 50 it divides by 50, so
  // 50 pixels make one unit.
  PsEmit(job, " [%d 0 0 0 0 0] [%d %d %d %d] [1 %d div 0 0 1 %d div 0 0] ZB\r\n", p, -p, -p, p, p, p, p);
  int result = 1;
  const PsTextFonts* fm = PsGetTextFonts();
  for (int i = 0; i < entry->codeCount && i < kFontCodesMax && result && !job->abortFlag; ++i) {
    const UINT code = entry->codes[i];
    RECT box{};
    HmHandle block = 0;
    void* bits = nullptr;
    DWORD bytes = 0;
    if (!g_services.glyphBitmap || !g_services.glyphBitmap(pixels, code, &box, &block, &bits, &bytes)) {
      result = 0;
      break;
    }
    WORD c = static_cast<WORD>(code);
    LONG advance = 0;
    bool ok = bytes <= 65536 && fm->advance && fm->advance(units, &c, 1, &advance);
    if (ok) {
      // The box arrives left, top, right, bottom with y up.
      int b[4] = {static_cast<int>(box.left), static_cast<int>(box.bottom), static_cast<int>(box.right),
                  static_cast<int>(box.top)};
      const size_t rowBytes = static_cast<size_t>((b[2] - b[0] + 15) / 16) * 2;
      const int h = b[3] - b[1];
      // Too few bytes for the box make the box empty, so the glyph keeps its advance and
      // PsWriteType3Glyph does not read past the bitmap.
      if (b[2] > b[0] && h > 0 && (!bits || rowBytes * static_cast<size_t>(h) > bytes)) b[2] = b[0];  // no rows: empty
      // An advance of 120 at height 240 with p 50 gives 25 pixels.
      double width = entry->height ? static_cast<double>(advance) / entry->height * p : 0.0;
      PsWriteType3Glyph(job, static_cast<int>(code), width, b, static_cast<const uint8_t*>(bits), fontName);
    }
    if (block) HmUnlockFree(&block);
    if (!ok) result = 0;
  }
  PsEmit(job, "%s\r\n", RtLoadString(13078));
  if (pixels && g_services.release) g_services.release(pixels);
  if (units && g_services.release) g_services.release(units);
  return result && !job->abortFlag;
}

void PsSetupFonts(PrintJob* job, int downloadPass) {
  if (!job || !job->engine || !job->engine->fonts) return;
  FontList* list = static_cast<FontList*>(job->engine->fonts);
  const bool printer = PrinterRoute(job), file = FileRoute(job);
  const bool printerFonts = printer || (file && (job->layoutOptions & kLayFilePrinterFonts));
  int type3Count = 0;
  for (int i = 0; i < list->count && !job->abortFlag; ++i) {
    FontEntry* e = &list->entries[i];
    if (printer && e->printerHolds) {
      Status(job, RtLoadString(13132), e->names[0], "");
      // A copy, because FontListSetNames writes names[0] while it reads the name passed in.
      char faceName[90];
      Copy(faceName, sizeof faceName, e->names[0]);
      PsReencodeDriverFont(job, e, list, i, faceName);
      continue;
    }
    // The height 1000 matches the 0.001 FontMatrix that PsBuildType1Font writes.
    FontHandle font = g_services.select ? g_services.select(e->faceIndex, e->style, 1000) : 0;
    FaceInfo face{};
    char faceName[90] = {}, psName[90] = {};
    BOOL resident = FALSE;
    FmFaceDisplayRequest request{e->faceIndex, e->style, faceName, sizeof faceName, psName, sizeof psName, &resident};
    if (!g_services.faceInfo || !g_services.faceInfo(e->faceIndex, &face) || !g_services.displayName ||
        !g_services.displayName(&request)) {
      if (font && g_services.release) g_services.release(font);
      continue;
    }
    if (printer) Status(job, RtLoadString(13132), faceName, "");
    if (!psName[0]) Copy(psName, sizeof psName, faceName);
    RemoveBlanks(faceName);
    RemoveBlanks(psName);
    // The starting state: an entry that no step below settles stays an outline font under these
    // names.
    SetKind(e, PS_FONT_OUTLINE);
    FontListSetNames(e, faceName, psName, 3);
    if (resident && printerFonts) {
      char reencoded[90] = {};
      PsWriteReencode(job, font, e, list, i, downloadPass, &face, e->names[1], reencoded, sizeof reencoded);
      char ps[90];
      Copy(ps, sizeof ps, e->names[1]);
      FontListSetNames(e, ps, reencoded, 1);
    } else if (printerFonts && (e->state & 0x400)) {
      // Which kind of face this is: on this system a face has an installed
      // Type 1 file when the font manager's rasteriser offers it or the
      // platform's font list holds a Type 1 file for it.
      std::string path, ps;
      const bool hasType1 = face.kind == FM_KIND_TYPE1 ||
                             (g_services.type1File && g_services.type1File(face.faceName, StyleClass(e->style), &path, &ps));
      bool settled = false;
      // The file route tries the Type 1 file without a further option, the printer route needs the
      // download option. A failure leaves settled false, so the steps below still get their turn.
      if (hasType1 && (file || (job->layoutOptions & kLayPrinterDownload)))
        settled = PsDownloadPrinterFont(job, font, e, list, i, downloadPass, &face) != 0;
      if (!settled && (e->state & 0x100) && printer && type3Count < job->engine->type3FontLimit && e->type3Allowed) {
        // PsDefineType3Font selects fonts of its own, so this one is released first, and set to 0
        // to keep the release at the end of the loop from freeing it twice.
        if (font && g_services.release) g_services.release(font);
        font = 0;
        char base[90], type3[90] = {};
        Copy(base, sizeof base, face.faceName);
        RemoveBlanks(base);
        if (PsDefineType3Font(job, e, base, sizeof base, type3, sizeof type3)) {
          ++type3Count;
          SetKind(e, PS_FONT_TYPE3);
          FontListSetNames(e, type3, type3, 2);
          settled = true;
        } else {
          // The outline step below needs the font at height 1000 again.
          font = g_services.select ? g_services.select(e->faceIndex, e->style, 1000) : 0;
        }
      }
      if (!settled && (e->state & 0x100) && !hasType1 && (job->layoutOptions & kLayOutlineFonts) &&
          ((printer && (job->layoutOptions & kLayPrinterDownload)) || (file && (job->layoutOptions & kLayFileOutlineFonts))))
        PsDownloadOutlineFont(job, font, e, list, i, &face, downloadPass);
    }
    if (font && g_services.release) g_services.release(font);
  }
  // One more font beyond the list, re-encoded with an empty widths array. The three emits make up
  // a single line and must stay in this order.
  if (job->layoutOptions & kLayMarksFont) {
    PsEmit(job, "[] SketraReencodeVect /%s /", RtLoadString(13126));
    PsEmit(job, "%s ", RtLoadString(13129));
    PsEmit(job, "Z\r\n");
  }
  if (printer) Status(job, "", "", "");
}
