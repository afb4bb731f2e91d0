#include "scene/objedit.h"

#include <algorithm>
#include <new>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/keys.h"
#include "fontman/fmcodes.h"
#include "platform/base/codepage.h"
#include "engine/naming.h"
#include "engine/object.h"
#include "engine/outline.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/memory.h"
#include "mac/resources.h"
#include "render/view.h"
#include "scene/bridge.h"
#include "scene/objeditundo.h"
#include "scene/undo.h"

namespace {

constexpr EngStatus kNoMemory = 0x50000;
constexpr EngStatus kNoObject = 0x30000;
constexpr float kFontUnit = 0.001f;     // font units (em 1000) to engine units
constexpr float kStandUp = 1.5707964f;  // a text stands up: a quarter turn about x
constexpr int32_t kKeyEditChannels = 0xEFF0;
constexpr size_t kHeadNameCut = 28;

float gDepth = 0.2f;

std::string TextOf(int32_t number) {
  Str255 s;
  TbGetString(number, s);
  return std::string((const char*)s + 1, s[0]);
}

// The bytes of text's first characters that fit in `limit` bytes: a
// two-byte character of the code page is never cut in two.
size_t WholeChars(const std::string& text, size_t limit) {
  size_t n = 0;
  while (n < text.size()) {
    const size_t next = n + (CodePageIsLeadByte((uint8_t)text[n]) && n + 1 < text.size() ? 2 : 1);
    if (next > limit) break;
    n = next;
  }
  return n;
}

void SetName(SceneObject* o, const std::string& text) {
  size_t n = WholeChars(text, 31);
  o->name[0] = (unsigned char)n;
  std::memcpy(o->name + 1, text.data(), n);
}

// A space of the text: ' ', and in the Western page 202 as the text's own
// no-break space (in the other pages 202 is a letter: Cyrillic Ka, Greek
// Kappa ...).
bool IsSpace(uint32_t c) { return c == 32 || (c == 202 && CodePageCurrent() == 1252); }

// Holds the whole text in the head's key at the current time.
EngStatus KeyText(SceneObject* head, const char* text) {
  if (EngSetKeyAtCurrentTime(head, kKeyEditChannels) != 0) return kNoMemory;  // 0 when keyed
  AnimKey k = EngFindKeyAtTime(head->keys, EngGetCurrentTime());
  if (!k) return kNoMemory;
  size_t n = std::strlen(text) + 1;
  Ptr p = nullptr;
  if (NewPtr((int32_t)n, &p) != 0 || !p) return kNoMemory;
  std::memcpy(p, text, n);
  if ((*k)->typeData.text) DisposePtr((*k)->typeData.text);
  (*k)->typeData.text = p;
  return 0;
}

}  // namespace

EngStatus TextSetKeyText(SceneObject* head, const char* text) {
  if (!head || !text) return kNoObject;
  return KeyText(head, text);
}

float TextRememberedDepth() { return gDepth; }
void TextSetRememberedDepth(float depth) { gDepth = depth; }

void TextNewDialogRecord(TextDialogRecord* r, TextFontBlock* font) {
  std::memset(r, 0, sizeof *r);
  std::memset(font, 0, sizeof *font);
  std::string text = TextOf(kTxtDefaultText);
  std::snprintf(r->text, sizeof r->text, "%s", text.c_str());
  font->kind = 1;
  font->slot = 0;
  font->font.lfHeight = -18;
  font->font.lfWeight = 400;
  std::string face = TextOf(kTxtDefaultFace);
  std::snprintf(font->font.lfFaceName, sizeof font->font.lfFaceName, "%s", face.c_str());
  r->font = font;
  r->depth = gDepth;
  r->bevel.kind = 0;
  r->bevel.bothSides = 0;
  r->bevel.width = 0.05f;
  r->bevel.depth = 0.2f;
}

EngStatus TextGlyphToContours(const LOGFONTA* font, uint32_t code, Contour** out, float* advance) {
  *out = nullptr;
  if (advance) {
    int32_t a = 0;
    BrgGetCharAdvance(font, code, &a);
    *advance = a * kFontUnit;
  }
  Ptr block = nullptr;
  if (!BrgGetGlyphOutline(&block, font, code, TextNewGlyphBlock)) return kType1NoOutline;
  const uint8_t* b = (const uint8_t*)block;
  int points = b[0] | b[1] << 8;
  EngStatus s = 0;
  if (points > 0) {
    *out = TextGlyphPointsToContours(block, 1);
    if (!*out) s = kNoMemory;
  }
  TextFreeGlyphBlock(block);
  return s;
}

EngStatus TextSetGlyphOutline(SceneObject* o, const Contour* contours, const BevelParams* bevel,
                              const Contour* profile) {
  if (!o) return kNoObject;
  Outline outline = nullptr;
  if (EngNewOutline(&outline) != 0) return kNoMemory;
  (*outline)->kind = kOutlineText;
  if (bevel) (*outline)->bevel = *bevel;
  if ((contours && !EngCopyContourList(contours, EngOutlineChain(outline, kChainCross))) ||
      (profile && !EngCopyContourList(profile, EngOutlineChain(outline, kChainPlusX)))) {
    EngDisposeOutline(outline);
    return kNoMemory;
  }
  Outline old = (Outline)EngGetAttachment(o, kAttachOutline);
  if (EngSetAttachment(o, kAttachOutline, outline) != 0) {
    EngDisposeOutline(outline);
    return kNoMemory;
  }
  EngAddOutline(outline);
  EngRetainOutline(outline);
  if (old) EngReleaseOutline(old);
  return 0;
}

SceneObject* TextNewCharObject(const LOGFONTA* font, uint32_t code, float* advance, const BevelParams* bevel,
                               const Contour* profile, EngStatus* status) {
  EngStatus s = 0;
  Contour* glyph = nullptr;
  SceneObject* o = nullptr;
  s = TextGlyphToContours(font, code, &glyph, advance);
  // A character the face has no glyph for gives no contours: no object,
  // and the font's answer rather than a failure of memory.
  if (!s && !glyph) s = kType1NoOutline;
  if (!s) {
    o = EngNewObject(kObjText);
    if (!o) s = kNoMemory;
  }
  if (!s) {
    char quoted[8];
    if (code > 0xFF)
      std::snprintf(quoted, sizeof quoted, "'%c%c'", (char)(code >> 8), (char)code);
    else
      std::snprintf(quoted, sizeof quoted, "'%c'", (char)code);
    SetName(o, TextOf(kTxtCharPrefix) + quoted);
    TbUniqueObjectName(o);
    s = TextSetGlyphOutline(o, glyph, bevel, profile);
  }
  if (!s && !(EngReinitObject(o) & 0xFFFF)) s = kNoMemory;
  EngDisposeContours(glyph);
  if (s && o) {
    EngDeleteObjectChain(o);
    o = nullptr;
  }
  if (status) *status = s;
  return o;
}

void ObjCentreOnBounds(SceneObject* head) {
  if (!head) return;
  float x0 = 3.4e38f, x1 = -3.4e38f, y0 = 3.4e38f, y1 = -3.4e38f;
  for (SceneObject* o = head; o; o = EngNextLinkedObject(o)) {
    Outline outline = (Outline)EngGetAttachment(o, kAttachOutline);
    if (!outline) continue;
    float a, b, c, d;
    EngContoursBounds(EngOutlineChain(outline, kChainCross), &a, &b, &c, &d);
    if (a > b) continue;
    float dx = o == head ? 0 : o->transform.position.x;
    x0 = std::min(x0, a + dx), x1 = std::max(x1, b + dx);
    y0 = std::min(y0, c), y1 = std::max(y1, d);
  }
  if (x0 > x1) return;
  Vec3 offset = {-(x0 + x1) / 2, -(y0 + y1) / 2, head->transform.centreOffset.z};
  float ddx = offset.x - head->transform.centreOffset.x;
  float ddy = offset.y - head->transform.centreOffset.y;
  head->transform.centreOffset = offset;
  for (SceneObject* o = EngNextLinkedObject(head); o; o = EngNextLinkedObject(o)) {
    o->transform.position.x += ddx;
    o->transform.position.y += ddy;
  }
}

EngStatus EditCreateTextObject(SceneObject** out, int32_t centre) {
  if (out) *out = nullptr;
  TextFontBlock font;
  TextDialogRecord r;
  TextNewDialogRecord(&r, &font);
  if (!gObjEditHooks.textDlgRun || !gObjEditHooks.textDlgRun(&r)) return 0;
  r.text[sizeof r.text - 1] = 0;
  gDepth = r.depth;
  BevelParams bevel = r.bevel;
  Contour* profile = OlsDefaultProfile(&bevel);
  if (!profile) return kNoMemory;
  const LOGFONTA* lf = &r.font->font;

  int32_t spaceAdvance = 0;
  BrgGetCharAdvance(lf, ' ', &spaceAdvance);
  float space = spaceAdvance * kFontUnit;

  // The characters that make objects (a two-byte character of the code
  // page is one code); a text of spaces only makes none.
  WORD text[sizeof r.text];
  FmStringToCodes(r.text, text);
  size_t length = FmCodesLength(text), glyphs = 0;
  for (size_t i = 0; i < length; ++i) glyphs += !IsSpace(text[i]);
  if (glyphs == 0) {
    EngDisposeContours(profile);
    return 0;
  }

  EngStatus s = 0;
  SceneObject* head = nullptr;
  float pen = 0;
  for (size_t i = 0; i < length && !s; ++i) {
    if (IsSpace(text[i])) {
      pen += space;
      continue;
    }
    float advance = 0;
    SceneObject* o = TextNewCharObject(lf, text[i], &advance, &bevel, profile, &s);
    if (!o && s == kType1NoOutline) {
      // The face lacks this character: its place stays empty, as a
      // space's does, and the text goes on.
      s = 0;
      pen += advance;
      continue;
    }
    if (!o) break;
    o->transform.size.z = r.depth;
    if (!head) {
      head = o;
      head->transform.rotation.x = kStandUp;
      if (glyphs > 1) {
        std::string name = "'" + std::string(r.text) + "'";
        if (name.size() > kHeadNameCut)
          name = name.substr(0, WholeChars(name, kHeadNameCut)) + TextOf(kTxtContinued).substr(0, 1);
        SetName(head, name);
        TbUniqueObjectName(head);
        head->flagsB |= kObjChainHead;
      } else {
        head->type = kObjExtrude;
      }
      s = KeyText(head, r.text);
    } else {
      o->transform.position.x = pen;
      o->surface = kEngInheritSurface;
      o->flagsB |= kObjLinked;
      EngAddChild(head, o);
      if (EngSetKeyAtCurrentTime(o, kKeyEditChannels) != 0) s = kNoMemory;
    }
    pen += advance;
  }
  EngDisposeContours(profile);
  // Characters were asked for but the face has none of them.
  if (!s && !head) s = kType1NoOutline;
  if (s) {
    if (head) EngDeleteObjectChain(head);
    return s;
  }
  s = gObjEditHooks.insertObject ? gObjEditHooks.insertObject(head, nullptr, 1, kUndoNewText) : kNoObject;
  if (s) {
    EngDeleteObjectChain(head);
    return s;
  }
  if (centre && head->type == kObjText) {
    ObjCentreOnBounds(head);
    for (SceneObject* o = head; o; o = EngNextLinkedObject(o)) EngSetKeyAtCurrentTime(o, kKeyEditChannels);
  }
  // The centring moved the group's offset and its characters after the
  // insertion drew them: their world matrices and screen rectangles are
  // made again, or the views would show the text where it stood before.
  EngObjectChanged(head);
  EngClearSelection();
  EngSelectObject(head);
  if (out) *out = head;
  return 0;
}

// --- Bevels --------------------------------------------------------------------

namespace {

struct BevelUndo {
  SceneObject* object;
  BevelParams bevel;
};

EngStatus BevelOne(SceneObject* o, const BevelParams* bevel, const Contour* profile) {
  Outline old = (Outline)EngGetAttachment(o, kAttachOutline);
  if (!old) return kNoObject;
  Outline copy = nullptr;
  if (EngCopyOutline(old, &copy) != 0) return kNoMemory;
  Contour* plusX = EngOutlineChain(copy, kChainPlusX);
  EngFreeContourList(plusX);
  if (!EngCopyContourList(profile, plusX)) {
    EngDisposeOutline(copy);
    return kNoMemory;
  }
  (*copy)->bevel = *bevel;
  (*copy)->kind = o->type == kObjText ? kOutlineText : kOutlineExtruded;
  if (EngSetAttachment(o, kAttachOutline, copy) != 0) {
    EngDisposeOutline(copy);
    return kNoMemory;
  }
  EngAddOutline(copy);
  EngRetainOutline(copy);
  EngReleaseOutline(old);
  if (!(EngReinitObject(o) & 0xFFFF)) return kNoMemory;
  return 0;
}

void ApplyBevelUndo(void* data, int16_t) {
  BevelUndo* u = (BevelUndo*)data;
  if (u) ObjApplyBevel(u->object, &u->bevel);
}

void FreeBevelUndo(void* data) { delete (BevelUndo*)data; }

// Refers to no object; answers for the record itself, so the pusher can ask
// whether the undo manager holds it.
int32_t BevelUndoIsRecord(void* data, void* item) { return data == item ? 1 : 0; }

}  // namespace

EngStatus ObjApplyBevel(SceneObject* o, const BevelParams* bevel) {
  if (!o || !bevel) return kNoObject;
  Outline outline = (Outline)EngGetAttachment(o, kAttachOutline);
  if (!outline || (o->type != kObjExtrude && o->type != kObjText)) return kNoObject;
  BevelUndo* undo = new (std::nothrow) BevelUndo{o, (*outline)->bevel};
  if (!undo) return kNoMemory;
  Contour* profile = OlsDefaultProfile(bevel);
  if (!profile) {
    delete undo;
    return kNoMemory;
  }
  bool group = (o->flagsB & kObjChainHead) != 0;
  EngStatus s = 0;
  for (SceneObject* x = o; x && !s; x = group ? EngNextLinkedObject(x) : nullptr) {
    s = BevelOne(x, bevel, profile);
    if (!s) EngSetKeyAtCurrentTime(x, kKeyEditChannels);
    EngUpdateWorldMatrices(x);
  }
  EngDisposeContours(profile);
  // The record's apply puts the former values back, which records the
  // reverse in turn.
  if (!ObjEditPushUndo(ApplyBevelUndo, undo, FreeBevelUndo, BevelUndoIsRecord, kUndoBevel)) delete undo;
  return s;
}
