/*
 * Makes scene documents in memory for the stream tests and carries their streams to and from real
 * files. Small helpers allocate one surface, key or object each, and the two builders hang these
 * on the record as linked lists and a tree. Both builders clear the record without freeing it, so
 * one that still holds a scene must go through FreeDoc first. Writing and reading both open their
 * file through OpenBytes, which replaces its contents beforehand. A record that was only read
 * still needs ScnLinkDocument, the step ReadAndLink adds.
 */
#include "tests/scene/stream/fixture.h"

#include <cstdio>
#include <cstring>

#include "engine/keys.h"
#include "engine/light.h"
#include "engine/mesh.h"
#include "engine/outline.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/files.h"
#include "mac/memory.h"
#include "render/env.h"
#include "render/surfeval.h"
#include "render/surfevalchan.h"
#include "render/view.h"
#include "scene/stream.h"
#include "scene/tlsection.h"

namespace streamtest {

// Stores a length byte and then the characters, without a terminator: "Ball" takes five bytes, the
// first being 4. The text may have at most 255 characters, and out needs one byte more than the
// text.
static void PName(unsigned char* out, const char* s) {
  out[0] = (unsigned char)std::strlen(s);
  std::memcpy(out + 1, s, out[0]);
}

static Surface NewSurface(const char* name, float r, float g, float b) {
  Surface s = EngNewSurface();
  EngInitSurface(s, kSurfaceSingle);
  unsigned char n[32];
  PName(n, name);
  EngSetSurfaceName(s, n);
  EngSetSurfaceColor(s, r, g, b);
  return s;
}

// Overwrites whatever is there, so an uninitialised record on the stack is fine. The environment
// defaults must follow the memset, which would wipe them.
void ClearDoc(SceneDocRecord* doc) {
  std::memset(doc, 0, sizeof *doc);
  EnvInitDefaults(&doc->environment);
}

void FreeDoc(SceneDocRecord* doc) { ScnDisposeDocContent(doc); }

// The position is derived from the time, so keys at different times differ in their stored bytes:
// time 2 gives (2, 4, 3).
static AnimKey NewKey(int16_t type, float time, Surface s) {
  AnimKey k = EngNewKey();
  (*k)->objectType = type;
  (*k)->time = time;
  (*k)->shown = 1;
  (*k)->surface = s;
  EngInitTransform(&(*k)->transform);
  (*k)->transform.position = {time, 2 * time, 3};
  return k;
}

// Walks to the end of the list, so keys stay in the order of the calls; callers add them by rising
// time.
static void AppendKey(SceneObject* o, AnimKey k) {
  if (!o->keys) {
    o->keys = k;
    return;
  }
  AnimKey last = o->keys;
  while ((*last)->next) last = (*last)->next;
  (*last)->next = k;
  (*k)->prev = last;
}

static SceneObject* NewObject(int16_t type, const char* name) {
  Ptr p = nullptr;
  NewPtrClear((int32_t)sizeof(SceneObject), &p);
  SceneObject* o = (SceneObject*)p;
  // The defaults are set while the type reads as a light, whatever type was asked for; the real
  // type goes in afterwards.
  o->type = kObjLight;
  EngInitObjectDefaults(o);
  o->type = type;
  PName(o->name, name);
  return o;
}

void BuildScene(SceneDocRecord* doc) {
  ClearDoc(doc);
  Surface red = NewSurface("Red", 1, 0, 0);
  Surface pic = NewSurface("Picture", 1, 1, 1);
  (*pic)->channel[0].kind = kMapPicture;
  EngInitSurfaceMap(kMapPicture, &(*pic)->channel[0].shade, &(*pic)->channel[0]);
  // Eight bytes: the length 7 and the seven characters of the name.
  std::memcpy((*pic)->channel[0].params, "\x07pic.bmp", 8);
  Surface layered = EngNewSurface();
  EngInitSurface(layered, kSurfaceLayered);
  PName((*layered)->name, "Layers");
  for (int i = 0; i < 2; ++i) {
    MapChannel c = nullptr;
    RndNewMapChannel(&c);
    RndInitMapChannel(c);
    (*c)->projectionKind = (int16_t)(i + 1);
    (*c)->angle = 1.5f + i;
    RndMapChannelMatrix(c);
    // The channels get projection kinds 1 and 2 and angles 1.5 and 2.5, so a mix-up between them
    // would show.
    RndInsertMapChannel(layered, c, nullptr);
  }
  (*red)->next = pic;
  (*pic)->next = layered;
  doc->surfaces = red;
  doc->newObjectSurface = red;

  View3D* front = EngAllocView();
  EngInitView(front, 1);
  PName(front->name, "Front");
  View3D* camView = EngAllocView();
  EngInitView(camView, kViewKindCamera);
  PName(camView->name, "Camera 1");
  camView->display.lens = 35.0f;
  front->next = camView;
  doc->views = front;

  Outline ol = nullptr;
  EngNewOutline(&ol);
  Contour* cross = EngOutlineChain(ol, kChainCross);
  EngAddCornerPoint(cross, 0, 0);
  EngAddCornerPoint(cross, 1, 0);
  EngAddCornerPoint(cross, 1, 1);
  (*ol)->kind = kOutlineText;
  doc->outlines = ol;

  SceneObject* sphere = NewObject(kObjSphere, "Ball");
  sphere->surface = red;
  AppendKey(sphere, NewKey(kObjSphere, 0.0f, red));
  AppendKey(sphere, NewKey(kObjSphere, 1.0f, pic));
  AppendKey(sphere, NewKey(kObjSphere, 2.0f, kEngInheritSurface));

  SceneObject* mesh = NewObject(kObjMesh, "Pentagon");
  mesh->surface = kEngInheritSurface;
  Mesh* m = EngNewMesh(5, 5, 1);
  for (int i = 0; i < 5; ++i) {
    m->positions[i] = {(float)i, (float)(i * i), 0.5f};
    // The edges close a ring: the last one joins vertex 4 to (4 + 1) % 5 = 0.
    m->edges[i] = {(uint16_t)i, (uint16_t)((i + 1) % 5), 0};
  }
  EngSetFaceEdgeCount(&m->faces[0], 5);
  m->faces[0].edgeCount = 5;
  for (int i = 0; i < 5; ++i) {
    EngFaceEdges(&m->faces[0])[i] = (uint16_t)i;
    // The mesh has a single face, so no edge has another face beside it.
    EngFaceNeighbours(&m->faces[0])[i] = kNoFace;
  }
  mesh->objectMesh = mesh->displayMesh = m;
  EngAddChild(sphere, mesh);

  SceneObject* light = NewObject(kObjLight, "Lamp");
  LightBlock* lb = EngNewLight(kLightSpot);
  lb->intensity = 0.75f;
  lb->colour = {0.5f, 0.25f, 1.0f};
  EngSetAttachment(light, kAttachLight, lb);
  lb->owner = light;
  AnimKey lk = NewKey(kObjLight, 0.5f, nullptr);
  (*lk)->typeData.lightValues[3] = 0.75f;
  AppendKey(light, lk);
  // The tests walk the siblings by position, so the order sphere, light, camera, text must stay.
  EngAppendSibling(sphere, light);

  SceneObject* camera = NewObject(kObjCamera, "Camera 1");
  EngSetAttachment(camera, kAttachCamera, camView);
  // View and camera object point at each other; the tests expect both directions again after
  // linking.
  camView->camera = camera;
  EngAppendSibling(sphere, camera);

  SceneObject* text = NewObject(kObjText, "Title");
  text->surface = pic;
  // The text object and its two keys share one outline, so it is retained once before each of the
  // three takes the pointer.
  EngRetainOutline(ol);
  EngSetAttachment(text, kAttachOutline, ol);
  AnimKey tk = NewKey(kObjText, 0.0f, pic);
  EngRetainOutline(ol);
  (*tk)->typeData.outline = ol;
  Ptr chars = nullptr;
  // Five letters and the terminating zero, since the tests compare the text as a C string.
  NewPtrClear(6, &chars);
  std::memcpy(chars, "Hello", 6);
  (*tk)->typeData.text = chars;
  AppendKey(text, tk);
  AnimKey tk2 = NewKey(kObjText, 3.0f, red);  // a text key without a text
  EngRetainOutline(ol);
  (*tk2)->typeData.outline = ol;
  AppendKey(text, tk2);
  EngAppendSibling(sphere, text);
  doc->sceneRoot = sphere;

  ScnBookmark* b1 = nullptr;
  for (int i = 0; i < 2; ++i) {
    Ptr p = nullptr;
    NewPtrClear((int32_t)sizeof(ScnBookmark), &p);
    ScnBookmark* b = (ScnBookmark*)p;
    // The factor differs between the two records, so byte 10 is 30 in one and 40 in the other;
    // larger products keep their low eight bits.
    for (int j = 4; j < kScnBookmarkSize; ++j) b->bytes[j] = (uint8_t)(j * (i + 3));
    b->next = b1;
    // Each new bookmark goes in front, so the list starts with the one built last.
    b1 = b;
  }
  doc->bookmarks = b1;

  doc->environment.ambient = {0.2f, 0.3f, 0.4f};
  doc->environment.background = {0.1f, 0.0f, 0.5f};
  doc->environment.reflection = layered;
  doc->environment.backdrop = pic;
  doc->environment.placement = kBackdropStretched;
  doc->environment.fogOn = 1;
  doc->environment.fogStart = 5;
  doc->environment.fogRange = 40;
  // The workshop block: options other than the defaults and a byte past
  // them, which the stream keeps as it is.
  ShopInitOptionsBlock(doc->shopBlock);
  doc->shopBlock[0] = 0x36;
  doc->shopBlock[4] = 40;
  doc->shopBlock[100] = 0x5A;
  // Low half 3, high half 4: the word is 0x00040003.
  doc->movie.options = 3 | (4u << 16);
  doc->movie.endTime = 4.0f;

  Ptr tp = nullptr;
  NewPtrClear(2 * (int32_t)sizeof(TlObjectEntry), &tp);
  TlObjectEntry* tl = (TlObjectEntry*)tp;
  // Entries only point into the tree, so a test that disposes of an object must also take its
  // entry out of the count.
  tl[0].object = sphere;
  tl[0].collapsed = 1;
  tl[0].span = 1;
  tl[1].object = text;
  tl[1].hidden = 1;
  tl[1].depth = 0;
  tl[1].span = 1;
  doc->timelineEntries = tl;
  doc->timelineCount = 2;
}

void BuildFaceChain(SceneDocRecord* doc, int count) {
  ClearDoc(doc);
  Surface grey = NewSurface("Grey", 0.5f, 0.5f, 0.5f);
  Surface blue = NewSurface("Blue", 0, 0, 1);
  (*grey)->next = blue;
  doc->surfaces = grey;
  doc->newObjectSurface = grey;
  SceneObject* parent = NewObject(kObjSphere, "Parent");
  parent->surface = grey;
  parent->shown = 0;
  AppendKey(parent, NewKey(kObjSphere, 0.0f, grey));
  SceneObject* last = nullptr;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Face %d", i + 1);
    SceneObject* o = NewObject(kObjMesh, name);
    // Every third face is blue. Names count from 1, so "Face 3" and "Face 6" are blue, which the
    // tests work out from the name.
    Surface s = i % 3 == 2 ? blue : grey;
    o->surface = s;
    // A grid of 100 faces to a row, 10 apart: i = 250 gives x = 500 and y = 20.
    const float x = (float)(i % 100) * 10.0f, y = (float)(i / 100) * 10.0f;
    o->transform.position = {x + 0.5f, y + 0.5f, 0.25f * (float)(i % 7)};
    Mesh* m = EngNewMesh(3, 3, 1);
    m->positions[0] = {-0.5f, -0.5f, 0};
    m->positions[1] = {0.5f, -0.5f, 0.125f * (float)(i % 5)};
    m->positions[2] = {-0.5f, 0.5f, 1};
    for (int j = 0; j < 3; ++j) m->edges[j] = {(uint16_t)j, (uint16_t)((j + 1) % 3), 0};
    EngSetFaceEdgeCount(&m->faces[0], 3);
    m->faces[0].edgeCount = 3;
    m->faces[0].flags = (int16_t)(i & 1);
    for (int j = 0; j < 3; ++j) {
      EngFaceEdges(&m->faces[0])[j] = (uint16_t)j;
      EngFaceNeighbours(&m->faces[0])[j] = kNoFace;
    }
    o->objectMesh = o->displayMesh = m;
    AnimKey k = NewKey(kObjMesh, 0.0f, s);
    (*k)->transform.position = o->transform.position;
    AppendKey(o, k);
    // Keeping the last object makes each append a fixed cost, however long the chain. The first
    // child's back link names the parent, the later ones' the sibling before.
    if (last) {
      last->next = o;
      o->back = last;
    } else {
      parent->firstChild = o;
      o->back = parent;
    }
    last = o;
  }
  doc->sceneRoot = parent;
}

// The path becomes a length-prefixed name, so it is limited to 255 characters.
FileRec* OpenBytes(const std::string& bytes, const std::string& path) {
  testsupport::WriteFileBytes(path, bytes);
  Str255 name;
  PName(name, path.c_str());
  FileRec* f = nullptr;
  HOpen(name, 0, &f, kHOpenReadWrite);
  return f;
}

std::string WriteStream(SceneDocRecord* doc, const std::string& path, int32_t* status) {
  FileRec* f = OpenBytes("", path);
  *status = ScnWriteScene(doc, f);
  // Closed before the file is read back, so the returned bytes are what reached the file. They are
  // returned even when the status reports an error.
  FSClose(f);
  return testsupport::ReadFileBytes(path);
}

int32_t ReadStream(const std::string& bytes, const std::string& path, SceneDocRecord* doc) {
  ClearDoc(doc);
  FileRec* f = OpenBytes(bytes, path);
  if (!f) return -1;
  // The reader takes only the document, so the open file travels in its volume field; the field is
  // zeroed after closing so that no stale pointer stays behind.
  doc->file.volume = (intptr_t)f;
  int32_t e = ScnReadScene(doc);
  FSClose(f);
  doc->file.volume = 0;
  return e;
}

int32_t ReadAndLink(const std::string& bytes, const std::string& path, SceneDocRecord* doc) {
  int32_t e = ReadStream(bytes, path, doc);
  if (e) return e;
  e = ScnLinkDocument(doc);
  // A failed link empties the record, so callers can expect no scene in it after an error.
  if (e) ScnDisposeDocContent(doc);
  return e;
}

}  // namespace streamtest
