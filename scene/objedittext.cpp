// 3D text groups after they are made: re-editing a text through its dialog
// record (new glyphs, font, depth and bevel, one undo step), the text held
// by the head's keys, conversion to plain outline objects, and the upkeep
// that keeps the characters with their head.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/bevel.h"
#include "engine/keys.h"
#include "engine/naming.h"
#include "engine/object.h"
#include "engine/outline.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "fontman/fmcodes.h"
#include "mac/memory.h"
#include "mac/resources.h"
#include "platform/base/codepage.h"
#include "render/view.h"
#include "scene/bridge.h"
#include "scene/document.h"
#include "scene/objedit.h"
#include "scene/objeditundo.h"

namespace {

constexpr EngStatus kNoObject = 0x30000;
constexpr EngStatus kNoMemory = 0x50000;
constexpr float kFontUnit = 0.001f;
constexpr int32_t kKeyEditChannels = 0xEFF0;
constexpr size_t kTextCompared = 32;

// As New Text reads them: 202 is a space in the Western page only.
bool IsSpace(uint32_t c) { return c == 32 || (c == 202 && CodePageCurrent() == 1252); }

std::vector<SceneObject*> Chain(SceneObject* head) {
  std::vector<SceneObject*> out;
  for (SceneObject* o = head; o; o = EngNextLinkedObject(o)) out.push_back(o);
  return out;
}

void FreeSnapshot(void* snapshot) {
  if (snapshot && gObjEditHooks.freeKeyLists) gObjEditHooks.freeKeyLists(snapshot);
}

Outline OutlineOf(SceneObject* o) { return (Outline)EngGetAttachment(o, kAttachOutline); }

// One character of the new text: its glyph and where the pen puts it.
struct Glyph {
  uint32_t code;
  Contour* contours;  // null for a glyph without contours
  float position;
};

// Links the object into the chain right after `last` (the head: as its first
// child), so that the chain runs on through it whatever other children the
// head has.
void InsertAfter(SceneObject* head, SceneObject* last, SceneObject* o) {
  SceneObject** link = last == head ? &head->firstChild : &last->next;
  o->next = *link;
  if (o->next) o->next->back = o;
  *link = o;
  o->back = last;
  o->operandFlag = last->operandFlag;
}

}  // namespace

// --- The head's text ---------------------------------------------------------------

void TextGetKeyText(SceneObject* head, char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  if (!head) return;
  float now = EngGetCurrentTime();
  const char* text = nullptr;
  if (AnimKey k = EngFindKeyAtTime(head->keys, now)) {
    text = (*k)->typeData.text;
  } else {
    AnimKey p = nullptr, n = nullptr;
    EngFindKeysAround(head->keys, now, &p, &n);
    const char* a = p ? (*p)->typeData.text : nullptr;
    const char* b = n ? (*n)->typeData.text : nullptr;
    if (a && b && std::strncmp(a, b, kTextCompared) != 0) {
      Str255 mixed;
      TbGetString(kTxtMixedText, mixed);
      std::snprintf(out, size, "%.*s", (int)mixed[0], (const char*)mixed + 1);
      return;
    }
    text = p ? a : b;
  }
  if (text) std::snprintf(out, size, "%s", text);
}

void ObjKeyLinkedNow(SceneObject* o) {
  for (; o; o = EngNextLinkedObject(o)) EngSetKeyAtCurrentTime(o, kKeyEditChannels);
}

// --- Group upkeep ----------------------------------------------------------------------

namespace {

// The characters follow the head's new size: false when it did not change.
bool ScaleLinked(SceneObject* head, const Vec3& oldSize) {
  const Vec3& now = head->transform.size;
  if (now.x == oldSize.x && now.y == oldSize.y && now.z == oldSize.z) return false;
  auto ratio = [](float n, float o) { return o == 0 ? n : n / o; };
  Vec3 r = {ratio(now.x, oldSize.x), ratio(now.y, oldSize.y), ratio(now.z, oldSize.z)};
  float centre = head->transform.centreOffset.x;
  for (SceneObject* o = EngNextLinkedObject(head); o; o = EngNextLinkedObject(o)) {
    Vec3& s = o->transform.size;
    s.x = s.x == 0 ? r.x : s.x * r.x;
    s.y = s.y == 0 ? r.y : s.y * r.y;
    s.z = s.z == 0 ? r.z : s.z * r.z;
    float& x = o->transform.position.x;
    x = centre + (x - centre) * r.x;
  }
  return true;
}

// The characters follow the head's new centre offset: false when it did not
// change.
bool ShiftLinked(SceneObject* head, const Vec3& oldOffset) {
  const Vec3& now = head->transform.centreOffset;
  Vec3 d = {now.x - oldOffset.x, now.y - oldOffset.y, now.z - oldOffset.z};
  if (d.x == 0 && d.y == 0 && d.z == 0) return false;
  for (SceneObject* o = EngNextLinkedObject(head); o; o = EngNextLinkedObject(o)) {
    o->transform.position.x += d.x;
    o->transform.position.y += d.y;
    o->transform.position.z += d.z;
  }
  return true;
}

}  // namespace

namespace {

// Where a character whose pen position is `pen` stands in the group: the
// group's characters follow the head's offset and size (ShiftLinked and
// ScaleLinked keep them so).
float PenPlace(const SceneObject* head, float pen) {
  const float width = head->transform.size.x == 0 ? 1.0f : head->transform.size.x;
  return head->transform.centreOffset.x + pen * width;
}

}  // namespace

void TextScaleLinked(SceneObject* head, const Vec3* oldSize) {
  if (!head || !oldSize) return;
  if (ScaleLinked(head, *oldSize)) ObjKeyLinkedNow(EngNextLinkedObject(head));
}

void TextShiftLinked(SceneObject* head, const Vec3* oldOffset) {
  if (!head || !oldOffset) return;
  if (ShiftLinked(head, *oldOffset)) ObjKeyLinkedNow(EngNextLinkedObject(head));
}

void TextFollowHead(SceneObject* head, const Vec3* oldSize, const Vec3* oldOffset) {
  if (!head) return;
  if (oldSize) ScaleLinked(head, *oldSize);
  if (oldOffset) ShiftLinked(head, *oldOffset);
}

void TextCopyFlagsToLinked(SceneObject* head) {
  if (!head) return;
  for (SceneObject* o = EngNextLinkedObject(head); o; o = EngNextLinkedObject(o)) {
    o->flagsA = (uint8_t)((o->flagsA & 0x80) | (head->flagsA & 0x7F));
    o->shown = head->shown;
  }
}

void TextGroupEnd(SceneObject* head, float* position, float* width) {
  if (position) *position = 0;
  if (width) *width = 0;
  SceneObject* last = head;
  for (SceneObject* o = head; o; o = EngNextLinkedObject(o)) last = o;
  if (!last) return;
  if (position) *position = last == head ? 0 : last->transform.position.x;
  Outline outline = OutlineOf(last);
  if (!outline || !width) return;
  float x0, x1, y0, y1;
  EngContoursBounds(EngOutlineChain(outline, kChainCross), &x0, &x1, &y0, &y1);
  if (x0 <= x1) *width = x1 - x0;
}

void TextSetPositionInKeys(SceneObject* head, SceneObject* character, float x) {
  if (!head || !character) return;
  float now = EngGetCurrentTime();
  for (AnimKey h = head->keys; h; h = (*h)->next) {
    float t = (*h)->time;
    if (std::fabs(t - now) < kKeyTimeTolerance) continue;
    if (AnimKey k = EngFindKeyAtTime(character->keys, t)) (*k)->transform.position.x = x;
  }
}

// --- The text dialog -------------------------------------------------------------------

void TextObjectDefaults(SceneObject* head, TextDialogRecord* r, TextFontBlock* font) {
  if (!r || !font) return;
  TextNewDialogRecord(r, font);
  if (!head) return;
  r->depth = head->transform.size.z;
  if (Outline outline = OutlineOf(head)) r->bevel = (*outline)->bevel;
  TextGetKeyText(head, r->text, sizeof r->text);
}

int32_t TextObjectInfoRun(SceneObject* head, int32_t* changed) {
  if (changed) *changed = 0;
  // A character of a group edits its whole group.
  while (head && head->type == kObjText && !(head->flagsB & kObjChainHead) && (head->flagsB & kObjLinked))
    head = EngGetParent(head);
  if (!head || head->type != kObjText || !(head->flagsB & kObjChainHead)) return kNoObject;
  TextFontBlock font;
  TextDialogRecord r;
  TextObjectDefaults(head, &r, &font);
  if (gObjEditHooks.textObjectDlgRun) {
    // The object dialog: its name, text, surface and bevel pages, applied
    // by the dialog.
    const int32_t ok = gObjEditHooks.textObjectDlgRun(head, &r);
    if (changed) *changed = ok ? 1 : 0;
    return 0;
  }
  void* snapshot = gObjEditHooks.saveKeyLists ? gObjEditHooks.saveKeyLists(head) : nullptr;
  if (!gObjEditHooks.textDlgRun || !gObjEditHooks.textDlgRun(&r)) {
    FreeSnapshot(snapshot);
    return 0;
  }
  if (changed) *changed = 1;
  return TextApplyDialog(head, &r, 1, snapshot, kUndoTextEdit);
}

EngStatus TextObjectInfo(SceneObject* head) { return TextObjectInfoRun(head, nullptr); }

EngStatus TextApplyDialog(SceneObject* head, const TextDialogRecord* r, int32_t newProfile, void* snapshot,
                          int16_t undoKind) {
  if (!head || !r || !r->font || head->type != kObjText) {
    FreeSnapshot(snapshot);
    return kNoObject;
  }
  Outline headOutline = OutlineOf(head);
  Contour* profile = nullptr;
  if (newProfile || !headOutline) {
    profile = OlsDefaultProfile(&r->bevel);
  } else if ((profile = EngNewContour()) != nullptr &&
             !EngCopyContourList(EngOutlineChain(headOutline, kChainPlusX), profile)) {
    EngDisposeContours(profile);
    profile = nullptr;
  }
  if (!profile) {
    FreeSnapshot(snapshot);
    return kNoMemory;
  }
  BevelParams bevel = r->bevel;
  const LOGFONTA* lf = &r->font->font;
  char text[kTextMaxLength + 1];
  std::snprintf(text, sizeof text, "%s", r->text);

  // Every glyph is made before anything changes, so a failure leaves the
  // group as it was.
  int32_t spaceAdvance = 0;
  BrgGetCharAdvance(lf, ' ', &spaceAdvance);
  std::vector<Glyph> glyphs;
  EngStatus s = 0;
  float pen = 0;
  bool missing = false;
  WORD codes[kTextMaxLength + 1];
  FmStringToCodes(text, codes);
  for (const WORD* c = codes; *c && !s; ++c) {
    if (IsSpace(*c)) {
      pen += spaceAdvance * kFontUnit;
      continue;
    }
    Glyph g = {*c, nullptr, pen};
    float advance = 0;
    s = TextGlyphToContours(lf, *c, &g.contours, &advance);
    // A character the face has no glyph for leaves its place empty.
    if (s == kType1NoOutline || (!s && !g.contours)) {
      s = 0;
      missing = true;
    } else if (!s) {
      glyphs.push_back(g);
    }
    pen += advance;
  }
  std::vector<SceneObject*> chain = Chain(head);
  std::vector<SceneObject*> added;
  for (size_t i = chain.size(); i < glyphs.size() && !s; ++i) {
    float advance = 0;
    SceneObject* o = TextNewCharObject(lf, glyphs[i].code, &advance, &bevel, profile, &s);
    if (o) added.push_back(o);
  }
  // A text of spaces only would leave the group without a character: the
  // edit is refused and the group kept.
  if (!s && glyphs.empty()) s = missing ? kType1NoOutline : kNoObject;
  auto freeGlyphs = [&glyphs] {
    for (Glyph& g : glyphs) EngDisposeContours(g.contours);
  };
  if (s) {
    for (SceneObject* o : added) EngDeleteObjectChain(o);
    freeGlyphs();
    EngDisposeContours(profile);
    FreeSnapshot(snapshot);
    return s;
  }

  float depth = r->depth;
  for (size_t i = 0; i < glyphs.size() && !s; ++i) {
    SceneObject* o = nullptr;
    if (i < chain.size()) {
      o = chain[i];
      s = TextSetGlyphOutline(o, glyphs[i].contours, &bevel, profile);
      if (!s && !(EngReinitObject(o) & 0xFFFF)) s = kNoMemory;
    } else {
      o = added[i - chain.size()];
      o->surface = kEngInheritSurface;
      SceneObject* last = i == 0 ? head : (i - 1 < chain.size() ? chain[i - 1] : added[i - 1 - chain.size()]);
      // After the chain's last object, so the chain runs on through it.
      o->flagsB |= kObjLinked;
      InsertAfter(head, last, o);
      TbUniqueNamesInTree(o);
      EngBroadcast(0, o);
      // On the group's line: the centring that moved the others (across
      // by the pen below, up or down and in depth here) moves it too.
      o->transform.position.y = head->transform.centreOffset.y;
      o->transform.position.z = head->transform.centreOffset.z;
    }
    o->transform.size.z = depth;
    if (o != head) {
      // The pen runs from the head's glyph, which stands at the head's
      // offset (the centring of a new text moved both) and is as wide as
      // the head's size makes it: the characters keep their places beside
      // it whatever else the edit changes.
      o->transform.position.x = PenPlace(head, glyphs[i].position);
      o->transform.scale = {1, 1, 1};
      o->flagsB |= kObjLinked;
    }
  }
  // Characters the shorter text no longer needs wait at its end, unseen.
  for (size_t i = glyphs.size(); i < chain.size(); ++i) {
    chain[i]->transform.scale = {0, 0, 0};
    chain[i]->transform.position.x = PenPlace(head, pen);
  }
  freeGlyphs();
  EngDisposeContours(profile);

  if (!s) s = TextSetKeyText(head, text);
  ObjKeyLinkedNow(head);
  // The characters a longer text adds are keyed only now; at the head's
  // other key times its text is still the shorter one, so they wait there
  // at scale 0 where they stand (as the characters a shorter text leaves
  // do) and every object of the group has a key wherever the head has one.
  const float now = EngGetCurrentTime();
  for (SceneObject* o : added) {
    const Vec3 scale = o->transform.scale;
    o->transform.scale = {0, 0, 0};
    for (AnimKey h = head->keys; h; h = (*h)->next) {
      const float t = (*h)->time;
      if (std::fabs(t - now) < kKeyTimeTolerance) continue;
      EngSetCurrentTime(t);
      EngSetKeyAtCurrentTime(o, kKeyEditChannels);
    }
    EngSetCurrentTime(now);
    o->transform.scale = scale;
  }
  if (snapshot) {
    if (!gObjEditHooks.restoreKeyLists) FreeSnapshot(snapshot);
    else gObjEditHooks.restoreKeyLists(snapshot, head, undoKind);
  }
  EngUpdateWorldMatrices(head);
  EngInvalidateObjectInViews(head);
  EngObjectChanged(head);
  DocMarkModified();
  return s;
}

// --- Conversion -------------------------------------------------------------------------

EngStatus TextToOutlines(SceneObject* head) {
  if (!head || head->type != kObjText || !(head->flagsB & kObjChainHead)) return kNoObject;
  std::vector<SceneObject*> chain = Chain(head);
  for (AnimKey k = head->keys; k; k = (*k)->next) {
    if ((*k)->typeData.text) DisposePtr((*k)->typeData.text);
    (*k)->typeData.text = nullptr;
  }
  head->flagsB &= (uint8_t)~kObjChainHead;
  const Vec3 offset = head->transform.centreOffset;
  if (offset.x != 0 || offset.y != 0 || offset.z != 0) {
    // The head moves to where its offset put its origin; the characters,
    // placed in the head's frame without its size and offset, move back by
    // the offset.
    Mat4 full;
    EngTransformToMatrix(&head->transform, &full);
    Vec3 origin = {0, 0, 0};
    Point4 at;
    Vec3TransformPoint(&origin, &full, &at);
    head->transform.position = {at.x, at.y, at.z};
    head->transform.centreOffset = {0, 0, 0};
    for (size_t i = 1; i < chain.size(); ++i) {
      Vec3& p = chain[i]->transform.position;
      p.x -= offset.x;
      p.y -= offset.y;
      p.z -= offset.z;
    }
    ObjKeyLinkedNow(head);
  }
  for (SceneObject* o : chain) {
    o->type = kObjExtrude;
    o->flagsB &= (uint8_t)~kObjLinked;
    for (AnimKey k = o->keys; k; k = (*k)->next) (*k)->objectType = kObjExtrude;
    EngUpdateTrackSegments(o);
  }
  EngUpdateWorldMatrices(head);
  EngBroadcast(kNtfTextConverted, head);
  EngClearSelection();
  EngSelectObject(head);
  DocMarkModified();
  return 0;
}
