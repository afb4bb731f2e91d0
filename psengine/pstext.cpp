// Text of the PostScript job.
#include "psengine/pstext.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fontman/fmmetrics.h"
#include "fontman/fmoutline.h"
#include "platform/base/winbase.h"
#include "printman/psemit.h"
#include "psengine/pspaint.h"
#include "psengine/pspath.h"
#include "suite/runtime/rtstring.h"

namespace {

// Turns text into PostScript operators: PsBeginText writes the bounds, matrix, fill and outline,
// PsShowGlyphs adds one character per call, and PsEndText closes the object. The job's engine
// state carries the last font key, the open string with its pen position, the rotation and a count
// of written pieces from call to call. Characters that follow one another can share a string; a
// changed font, angle or line closes it first. Glyphs of the outline kind are drawn as paths.
// Questions about fonts go through the replaceable table g_fonts.
PsTextFonts Defaults() {
  PsTextFonts f{};
  f.advance = FmGetTextAdvance;
  f.vector = FmGetFontVector;
  f.isSubstitute = FmIsSubstitute;
  f.effectiveHeight = FmGetEffectiveHeight;
  f.copyOutline = FmCopyGlyphOutline;
  f.faceInfo = FmGetFaceInfo;
  return f;
}

PsTextFonts g_fonts = Defaults();

PsEngineState* E(PrintJob* job) { return job->engine; }

const FontList* Fonts(const PrintJob* job) {
  return job->engine ? static_cast<const FontList*>(job->engine->fonts) : nullptr;
}

bool SameFont(const PsEngineState* e, const FontKey* d) {
  return e->height == d->height && e->faceIndex == d->faceIndex &&
         (static_cast<uint32_t>(e->style) & FM_STYLE_BITS) == (d->style & FM_STYLE_BITS);
}

bool HasOutline(const OutlineRecord* o) { return o && (o->flags & 0x7) != OUTLINE_NONE; }

}  // namespace

void PsSetTextFonts(const PsTextFonts* fonts) { g_fonts = fonts ? *fonts : Defaults(); }
const PsTextFonts* PsGetTextFonts() { return &g_fonts; }

int PsToDevicePixels(const PrintJob* job, int32_t value) { return MulDiv(value, job->resolutionX, 254000); }

// "AB" gives 65 * 1 + 66 * 2 = 197 and so -197, while "BA" gives -196: the order of the letters
// counts.
int PsHashName(const char* name) {
  if (!name) return -1;
  int64_t sum = 0;
  for (int64_t i = 0; name[i]; ++i) sum += static_cast<signed char>(name[i]) * (i + 1);
  if (sum == 0) return -1;
  uint64_t magnitude = static_cast<uint64_t>(sum < 0 ? -sum : sum);
  return -static_cast<int>((magnitude - 1) % 2147483647u + 1);
}

// In a pattern the text is written inside "@sax [" groups. Those left open here are closed in
// PsEndText, and PsShowGlyphs closes and reopens the inner one, so the three must stay in step.
int PsBeginText(PrintJob* job, const XfMatrix* matrix, const FillRecord* fill, const OutlineRecord* outline,
                const PsRect* bounds) {
  if (!job || !job->engine) return 1;
  PsEmitBatch batch(job);
  PsEngineState* e = E(job);
  bool pattern = PsInPattern(job);
  PsEmit(job, "@rax ");
  if (pattern) PsEmit(job, "@sax [{");
  PsRect b = bounds ? *bounds : PsRect{};
  POINT ll{b.left, b.bottom}, ur{b.right, b.top};
  PsEmitPoint(job, &ll, 1.0);
  PsEmitPoint(job, &ur, 1.0);
  PsEmit(job, "@E\r\n");
  XfMatrix m;
  if (matrix)
    m = *matrix;
  else
    XfSetIdentity(&m);
  if (XfIsNotIdentity(&m))
    e->textFlags |= PS_TEXT_MATRIX;
  else
    e->textFlags &= ~static_cast<uint32_t>(PS_TEXT_MATRIX);
  // The page shift comes after the flag is set, so PS_TEXT_MATRIX tells of the caller's matrix
  // alone; PsSelectFont refuses Type 3 fonts by it.
  XfTranslate(&m, job->pageRect.right, job->pageRect.top);
  PsEmitMatrix(job, &m, TRUE);
  PsEmit(job, "@tm\r\n");
  if (pattern) PsEmit(job, "}");
  PsEmitFillAttributes(job, fill);
  PsEmitOutlineAttributes(job, outline);
  if (pattern) PsEmit(job, "{");
  PsEmit(job, "%s\r\n", PsPaintOperator(fill, outline, TRUE, TRUE));
  if (pattern) PsEmit(job, "} @sax [");
  e->textFlags |= PS_TEXT_OPEN;
  if (e->fonts) {
    e->fontKind = PS_FONT_OUTLINE;
    e->textFlags |= PS_TEXT_RESELECT;
    e->height = -1;
    e->stringOpen = 0;
    e->piecesInGroup = 0;
    e->charAngle = 0;
  }
  return 1;
}

int PsSetTextPending(PrintJob* job) {
  if (job && job->engine) job->engine->textFlags |= PS_TEXT_RESELECT;
  return 1;
}

int PsEndText(PrintJob* job) {
  if (!job) return 1;
  PsEmitBatch batch(job);
  PsCloseString(job);
  bool pattern = PsInPattern(job);
  if (pattern) PsEmit(job, "] @eax {");
  PsEmit(job, "T\r\n");
  if (pattern) PsEmit(job, "}] @eax\r\n");
  if (job->engine) job->engine->textFlags &= ~static_cast<uint32_t>(PS_TEXT_OPEN);
  return 1;
}

void PsCloseString(PrintJob* job) {
  if (!job || !job->engine || !job->engine->stringOpen) return;
  PsEmit(job, ") @t\r\n");
  PsCloseGroup(job);
  job->engine->stringOpen = 0;
  job->engine->piecesInGroup++;
}

// Adds the character to the open string if it stands where the pen is, within one unit; otherwise
// a new string starts at its position. Rotated characters are not joined, so each gets a position
// of its own.
int PsShowChar(PrintJob* job, FontHandle font, WORD code, POINT pos, int32_t angle) {
  PsEngineState* e = E(job);
  if (e->stringOpen) {
    bool close = code == 39 || code == 145 || code == 146 ||
                 ((job->jobOptions & PJ_ROUTE_MASK) == PJ_ROUTE_PSPRINTER && g_fonts.isSubstitute &&
                  g_fonts.isSubstitute(font)) ||
                 std::llabs(static_cast<long long>(pos.y) - e->penY) > 1 || angle != e->charAngle ||
                 e->charAngle != 0;
    if (!close) {
      long long dx = static_cast<long long>(pos.x) - e->penX;
      if (std::llabs(dx) > 1) {
        // A gap that is a whole number of space advances is filled with spaces: 1000 with an
        // advance of 500 writes two. An advance of 0, as set for outline and Type 3 fonts, starts
        // a new string instead.
        if (e->spaceAdvance == 0 || dx % e->spaceAdvance != 0) {
          close = true;
        } else {
          for (long long n = dx / e->spaceAdvance; n > 0; --n) PsEmit(job, " ");
          e->penX = pos.x;
        }
      }
    }
    if (close) PsCloseString(job);
  }
  // A string still open was closed above when the angle differed, so this lands between strings.
  // An angle of 45000000 is written as 45.00.
  if (angle != e->charAngle) {
    PsOpenGroup(job);
    PsEmit(job, "%.2f @n ", angle * 1e-6);
    PsCloseGroup(job);
    e->charAngle = angle;
  }
  if (!e->stringOpen) {
    PsOpenGroup(job);
    PsEmit(job, "%d %d (", static_cast<int>(pos.x), static_cast<int>(pos.y));
    e->stringOpen = 1;
    e->penX = pos.x;
    e->penY = pos.y;
  }
  // Parentheses and the backslash (92) would end or alter the string, so they go out in octal, '('
  // as \050. Three digits keep a digit that follows from joining the escape.
  if (code < 32 || code > 122 || code == '(' || code == ')' || (code >= 91 && code <= 93))
    PsEmit(job, "\\%.3o", code & 0xFF);
  else
    PsEmit(job, "%c", static_cast<char>(code));
  LONG advance = 0;
  if (g_fonts.advance && g_fonts.advance(font, &code, 1, &advance)) e->penX += advance;
  return 1;
}

// The name text selects a font by: the second of the entry's names (the
// font set-up's re-encoded, downloaded or Type 3 name), the first while
// the set-up gave none.
static const char* SelectedName(const FontEntry* entry) { return entry->names[1][0] ? entry->names[1] : entry->names[0]; }

// Without an entry just the line end is written. The name gets a "_" in front unless the printer
// holds the font, the name starts with "MSTT" or the face has flag 0x1.
void PsSetReencodedFont(PrintJob* job, FontHandle font, const FontEntry* entry) {
  if (!entry) {
    PsEmit(job, "\r\n");
    return;
  }
  PsOpenGroup(job);
  PsEmit(job, "/");
  if (!entry->printerHolds && std::strncmp(SelectedName(entry), "MSTT", 4) != 0) {
    FaceInfo info{};
    bool symbol = g_fonts.faceInfo && g_fonts.faceInfo(entry->faceIndex, &info) && (info.flags & 0x1);
    if (!symbol) PsEmit(job, "_");
  }
  int height = 0;
  if (g_fonts.effectiveHeight) g_fonts.effectiveHeight(font, &height);
  PsEmit(job, "%s %.5lf z\r\n", SelectedName(entry), static_cast<double>(height));
  PsCloseGroup(job);
}

// The height is rounded to whole pixels and turned back into units: 100000 at 300 dpi is 118
// pixels and so 99906.
void PsSetType3Font(PrintJob* job, const FontEntry* entry) {
  if (!entry) return;
  PsOpenGroup(job);
  int dpi = job->resolutionX > 0 ? job->resolutionX : 300;
  int h = MulDiv(entry->height, dpi, 254000);
  unsigned size = static_cast<unsigned>(static_cast<double>(h) / dpi * 254000);
  PsEmit(job, "/%s %.5lf z\r\n", SelectedName(entry), static_cast<double>(size));
  PsCloseGroup(job);
}

// Returns the kind to use and writes the font line if font or kind changed; PsShowGlyphs then
// stores the new key. The kind comes from the font list, or is outline when the font is not in it.
int PsSelectFont(PrintJob* job, FontHandle font, const FontKey* d, const FillRecord* fill,
                 const OutlineRecord* outline) {
  PsEngineState* e = E(job);
  PsCloseString(job);
  const FontList* list = Fonts(job);
  int index = 0;
  const FontEntry* entry = nullptr;
  int kind = PS_FONT_OUTLINE;
  if (list && ResListFindFont(list, d, &index)) {
    entry = &list->entries[index];
    kind = entry->state & 0xFF;
  }
  // Type 3 needs a uniform fill, no outline and no text matrix; otherwise the glyphs are drawn as
  // paths.
  if (kind == PS_FONT_TYPE3 &&
      !(fill && FillType(fill) == FILL_UNIFORM && !HasOutline(outline) && !(e->textFlags & PS_TEXT_MATRIX)))
    kind = PS_FONT_OUTLINE;
  // A texture is drawn with the glyph's path as its clip, which PsDrawGlyphOutline does and a
  // string cannot.
  if (kind == PS_FONT_NAMED && fill && FillType(fill) == FILL_TEXTURE) kind = PS_FONT_OUTLINE;
  // A pending reselect with the same font and kind writes nothing; it matters when a new fill or
  // outline changes the kind.
  if (SameFont(e, d) && e->fontKind == kind) return kind;
  switch (kind) {
    case PS_FONT_OUTLINE:
      PsEmit(job, "\r\n%% FontChange:");
      PsSetReencodedFont(job, font, entry);
      e->spaceAdvance = 0;
      break;
    case PS_FONT_TYPE3:
      PsSetType3Font(job, entry);
      e->spaceAdvance = 0;
      break;
    case PS_FONT_NAMED: {
      PsSetReencodedFont(job, font, entry);
      WORD space = 32;
      LONG advance = 0;
      e->spaceAdvance = g_fonts.advance && g_fonts.advance(font, &space, 1, &advance) ? advance : 0;
      break;
    }
    default:
      break;
  }
  return kind;
}

// The outline block holds a 16-bit count, the points from byte 4 and then one type byte per point,
// so 10 points take 4 + 80 + 10 = 94 bytes. The block is freed here, whether or not it could be
// used.
int PsDrawGlyphOutline(PrintJob* job, FontHandle font, const FontKey*, const FillRecord* fill,
                       const OutlineRecord* outline, WORD code, POINT position, int32_t angle) {
  HmHandle block = 0;
  void* address = nullptr;
  if (!g_fonts.copyOutline || !g_fonts.copyOutline(font, code, &block, &address) || !address) {
    if (block) HmFree(block);
    return 0;
  }
  const uint8_t* b = static_cast<const uint8_t*>(address);
  uint16_t count;
  std::memcpy(&count, b, 2);
  DWORD size = HmGetSize(block);
  if (size && 4ull + 9ull * count > size) count = 0;  // a damaged block draws nothing
  std::vector<POINT> points(count);
  std::vector<BYTE> types(count);
  if (count) {
    std::memcpy(points.data(), b + 4, sizeof(POINT) * count);
    std::memcpy(types.data(), b + 4 + sizeof(POINT) * count, count);
  }
  int n = count;
  if (n > 0 && PathIsMove(types[n - 1])) --n;
  XfMatrix m;
  XfSetIdentity(&m);
  // Turned before it is moved, so the glyph rotates about its own origin and not the page's.
  if (angle) XfRotate(&m, angle);
  XfTranslate(&m, position.x, position.y);
  if (n > 0) XfTransformPoints(points.data(), &m, n);
  PsOpenGroup(job);
  if (fill && FillType(fill) == FILL_TEXTURE) {
    PsEmitClipPathPoints(job, n, points.data(), types.data(), fill, outline, TRUE);
    PsEmit(job, "@sv eoclip $ctm setmatrix\r\n");
    PsDrawFillContents(job, FillGetI32(fill, PS_FILL_CONTENT));
    PsEmit(job, " @rs n\r\n");
  } else {
    PsEmitPathPoints(job, n, points.data(), types.data(), TRUE, FALSE, fill, outline);
    PsEmit(job, "%s\r\n", PsPaintOperator(fill, outline, TRUE, FALSE));
  }
  PsCloseGroup(job);
  job->engine->piecesInGroup++;
  HmFree(block);
  return 1;
}

// Codes up to 32 write nothing; at the next character PsShowChar sees the gap they left and fills
// it or starts a new string.
int PsShowGlyphs(PrintJob* job, FontHandle font, const FontKey* d, const FillRecord* fill,
                 const OutlineRecord* outline, WORD code, POINT position, int32_t angle) {
  if (!job || !job->engine || !d) return 1;
  PsEngineState* e = E(job);
  if (code <= 32) return 1;
  PsEmitBatch batch(job);
  // Past 100 pieces the string is closed and, in a pattern, a new array is begun, which keeps each
  // array short.
  if (e->piecesInGroup > 100) {
    PsCloseString(job);
    if (PsInPattern(job)) PsEmit(job, "] @eax @sax [\r\n");
    e->piecesInGroup = 0;
  }
  POINT moved = position;
  LONG shift[2] = {0, 0};
  if (g_fonts.vector && g_fonts.vector(font, shift)) {
    moved.x += shift[0];
    moved.y += shift[1];
  }
  if (!SameFont(e, d) || (e->textFlags & PS_TEXT_RESELECT)) {
    int kind = PsSelectFont(job, font, d, fill, outline);
    e->textFlags &= ~static_cast<uint32_t>(PS_TEXT_RESELECT);
    e->height = d->height;
    e->faceIndex = d->faceIndex;
    e->style = static_cast<int32_t>(d->style & FM_STYLE_BITS);
    e->fontKind = kind;
  }
  switch (e->fontKind) {
    case PS_FONT_OUTLINE:
      PsEmit(job, "%s ", RtLoadString(13073));
      PsShowChar(job, font, code, moved, angle);
      PsCloseString(job);
      return PsDrawGlyphOutline(job, font, d, fill, outline, code, position, angle);
    case PS_FONT_TYPE3:
    case PS_FONT_NAMED:
      PsShowChar(job, font, code, moved, angle);
      return 1;
    default:
      return 1;
  }
}
