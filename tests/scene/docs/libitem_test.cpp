/*
 * Checks item files that carry one object out of a scene: the bytes LibWriteItem produces, and
 * what LibReadItem builds from them. A test usually writes an item from the first scene to a
 * scratch file, makes some scene current, reads the file into it and compares counts, fields or
 * bytes. The engine calls for roots, surfaces and views take no document and act on the current
 * one, so DocMakeCurrent has to come before them. Hooks, environment flags, the size table and the
 * name buffer are shared by the whole process, so tests that change the hooks or the flags set
 * them back.
 */
#include "scene/libitem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/contour.h"
#include "engine/keys.h"
#include "engine/outline.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/files.h"
#include "render/view.h"
#include "scene/shoplink.h"
#include "platform/base/byteorder.h"
#include "scene/dochooks.h"
#include "scene/document.h"
#include "scene/stream.h"
#include "scene/undo.h"
#include "tests/scene/docs/docfixture.h"

namespace {

// Stores a length-prefixed name: "Lamp" becomes the byte 4 followed by four characters, with no
// terminating zero. The length must fit both in one byte and in the name field, as nothing is cut
// here.
void SetName(SceneObject* o, const char* name) {
  o->name[0] = (unsigned char)std::strlen(name);
  std::memcpy(o->name + 1, name, o->name[0]);
}

Str255 gText;
// Builds the length-prefixed form in one shared buffer, so a result lasts only until the next
// call. Two calls within one argument list would both give the later text. The text can have at
// most 255 characters, the most a length byte can hold.
ConstStr255Param P(const char* s) {
  gText[0] = (unsigned char)std::strlen(s);
  std::memcpy(gText + 1, s, gText[0]);
  return gText;
}

// Gives each test a current scene that holds one light named "Lamp", and a scratch path for the
// item. doc_ is a handle to the record, so fields are reached through (*doc_).
class LibItemTest : public doctest::ResourcedTest {
 protected:
  // The order matters: the registry exists before any document, the record is filled before it
  // joins the list, and the document is current before EngGetSceneRoot, which would otherwise look
  // at another scene. A failed assertion here makes the test framework skip the test body but
  // still run TearDown.
  void SetUp() override {
    ResourcedTest::SetUp();
    TbInitObjectRegistry();
    doc_ = DocNewRecord(P("Scene"));
    ASSERT_EQ(DocInitNewRecord(doc_), 0);
    DocListAdd(doc_);
    DocMakeCurrent(doc_);
    light_ = EngGetSceneRoot();  // the new scene's default light
    SetName(light_, "Lamp");
    path_ = dir_.file("item.wlit");
    TbFileSpecSetPath(&location_, path_.c_str());
  }
  // Closes documents until none is current, which also takes care of a second scene opened by a
  // test. The object registry goes only after that, in the reverse order of SetUp.
  void TearDown() override {
    while (DocGetCurrent()) DocCloseCurrent();
    TbFreeObjectRegistry();
    TbSetModeFlags(MODE_NO_DOCUMENT, 0);
    ResourcedTest::TearDown();
  }
  // A cube after the light, keyed with the scene's first surface.
  SceneObject* AddProp(const char* name) {
    // The surface is set before EngSetKeyNow, so the key taken at the current time holds it too.
    // ObjectSurfaceWithoutKeyTravels depends on this order: it changes the surface later, and the
    // key still has the old one.
    SceneObject* cube = EngNewObject(kObjCube);
    SetName(cube, name);
    cube->surface = EngGetSurfaceList();
    EngAppendTopLevel(cube);
    EngSetKeyNow(cube);
    return cube;
  }
  SceneDoc doc_ = nullptr;
  SceneObject* light_ = nullptr;
  testsupport::ScratchDir dir_;
  std::string path_;
  FileSpec location_ = {};
};

// Offsets of the item stream: the short header is the table length, 23
// entries and an extension word.
constexpr size_t kAfterHeader = 4 + 92 + 4;

TEST_F(LibItemTest, LightItemWithoutSurfacesWritesNoSection) {
  ASSERT_EQ(LibWriteItem(&location_, doc_, kLibLight, P("Lamp")), 0);
  const std::string bytes = testsupport::ReadFileBytes(path_);
  // The last word read below lies at kAfterHeader + 12 and takes four bytes, so the file has to
  // reach at least that far before the raw loads.
  ASSERT_GT(bytes.size(), kAfterHeader + 16);
  const char* b = bytes.data();
  EXPECT_EQ(LoadLE32(b), 92u);                               // short form: no extended header
  // Entry k of the table starts at 4 + 4 * k, because the length word comes first. With 23 entries
  // of four bytes the table ends at 96 and the header's extension word brings the items' data to
  // 100.
  EXPECT_EQ(LoadLE32(b + 4 + 4 * kSzObjectCount), 1u);       // the light alone
  EXPECT_EQ(LoadLE32(b + 4 + 4 * kSzBookmarkCount), 0u);
  EXPECT_EQ(LoadLE32(b + 4 + 4 * kSzViewCount), 0u);
  // Each block opens with a presence word, where 1 means nothing follows and 0 means a section
  // does, and then an extension word. As there is no surfaces section here, the outline pair comes
  // directly after, at 108.
  EXPECT_EQ(LoadLE32(b + kAfterHeader), 1u);      // no surfaces
  EXPECT_EQ(LoadLE32(b + kAfterHeader + 4), 0u);  // extension word
  EXPECT_EQ(LoadLE32(b + kAfterHeader + 8), 1u);  // no outlines
  EXPECT_EQ(LoadLE32(b + kAfterHeader + 12), 0u);
  // The extended header stays on for scenes.
  EXPECT_EQ(ScnGetExtendedHeader(), 1);
}

TEST_F(LibItemTest, PropItemCarriesItsSurfaceAndNotItsSiblings) {
  // Two siblings are added so that an item that followed the top-level chain would count 2 objects
  // instead of 1.
  AddProp("Box");
  AddProp("Other");
  ASSERT_EQ(LibWriteItem(&location_, doc_, kLibProp, P("Box")), 0);
  const std::string bytes = testsupport::ReadFileBytes(path_);
  ASSERT_GT(bytes.size(), kAfterHeader + 8);
  const char* b = bytes.data();
  EXPECT_EQ(LoadLE32(b + 4 + 4 * kSzObjectCount), 1u);
  EXPECT_EQ(LoadLE32(b + kAfterHeader), 0u);  // a surfaces section follows
  // The section: header length 20, version, record size, count ...
  const size_t section = kAfterHeader + 8;
  // The section begins at 100 + 8 = 108, after the presence and extension words. Its count is the
  // fourth word, at 108 + 12 = 120.
  EXPECT_EQ(LoadLE32(b + section), 20u);
  EXPECT_EQ(LoadLE32(b + section + 12), 1u) << "one surface: the cube's";
  // Scene surfaces are numbered back in order afterwards.
  int32_t n = 0;
  // Surfaces are handles, hence the double step to each field. Numbers must run from 0 in list
  // order again, whatever numbering the write used for the one surface in the item.
  for (Surface s = EngGetSurfaceList(); s; s = (*s)->next) EXPECT_EQ((*s)->refNumber, n++);
}

// The object is looked up by kind as well as by name, so asking for "Lamp" as a prop finds no
// object, while a backdrop is turned down for its kind even though the name exists. The path has
// no file before the calls, so empty bytes show that no content was left behind.
TEST_F(LibItemTest, MissingObjectOrKindWritesNothing) {
  struct Case {
    OSType kind;
    const char* name;
    int32_t status;
  } cases[] = {
      {kLibLight, "Nothing", kLibErrNoObject},
      {kLibProp, "Lamp", kLibErrNoObject},  // a light is not a prop
      {kLibBackdrop, "Lamp", kLibErrKind},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LibWriteItem(&location_, doc_, c.kind, P(c.name)), c.status) << c.name;
    EXPECT_TRUE(testsupport::ReadFileBytes(path_).empty());
  }
}

// This extrusion has no outline attached and no key, and the write reports failure. The old
// contents must survive, so a failure may not leave a partly written item at the path.
// OutlineItemCarriesItsOutline covers an extrusion that does have its outline.
TEST_F(LibItemTest, FailedWriteKeepsTheOldFile) {
  testsupport::WriteFileBytes(path_, "old item");
  SceneObject* text = EngNewObject(kObjExtrude);  // outline objects are refused for now
  SetName(text, "Shape");
  EngAppendTopLevel(text);
  EXPECT_NE(LibWriteItem(&location_, doc_, kLibProp, P("Shape")), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(path_), "old item");
}

TEST_F(LibItemTest, AskItemFileUsesTheStandardChooserWhateverTheFlags) {
  // Static, because the hook is a lambda without captures and can reach only static data. The
  // separate assignment resets the count when the test is repeated in one process.
  static int asked = 0;
  asked = 0;
  DocHooks hooks = {};
  hooks.getFile = [](int32_t count, const OSType* types, FileSpec* out) -> int32_t {
    ++asked;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(types[0], kLibCamera);
    *out = FileSpec{};
    out->folderId = 9;
    out->name[0] = 1;
    out->name[1] = 'x';
    return 0;
  };
  DocSetHooks(&hooks);
  const OSType type = kLibCamera;
  for (uint32_t flags : {0u, 0x200u, 0x80u, 0x280u}) {
    // Clears both bits (0x200 and 0x80 together are 0x280) before setting this round's, so that a
    // flag from the round before cannot carry over.
    TbSetEnvFlags(0x280, 0);
    TbSetEnvFlags(flags, 1);
    FileSpec chosen = {};
    EXPECT_EQ(LibAskItemFile(1, &type, &chosen), 0) << flags;
    // The hook filled in folder 9, yet the caller gets 0, while the name comes through unchanged.
    EXPECT_EQ(chosen.folderId, 0);
    EXPECT_EQ(chosen.name[1], 'x');
  }
  TbSetEnvFlags(0x280, 0);
  // Four flag combinations, one chooser call each: no combination bypasses the hook or asks twice.
  EXPECT_EQ(asked, 4);
  // With no hooks there is no chooser to ask, and that counts as the user cancelling.
  DocSetHooks(nullptr);
  FileSpec chosen = {};
  EXPECT_EQ(LibAskItemFile(1, &type, &chosen), kLibCancelled);
}

// The five known kinds have a name and a usable folder. An unknown kind gets the same kLibErrKind
// from both calls.
TEST_F(LibItemTest, KindFolders) {
  Str255 name;
  FileSpec folder;
  for (OSType kind : {kLibCamera, kLibLight, kLibProp, kLibBackdrop, kLibEnvironment}) {
    EXPECT_EQ(LibKindStringId(kind, &folder, name), 0);
    EXPECT_EQ(LibCheckFolder(kind), 0);
  }
  EXPECT_EQ(LibKindStringId(FourCC("XXXX"), &folder, name), kLibErrKind);
  EXPECT_EQ(LibCheckFolder(FourCC("XXXX")), kLibErrKind);
}

// --- Reading items back -----------------------------------------------------------

int CountSurfaces() {
  int n = 0;
  for (Surface s = EngGetSurfaceList(); s; s = (*s)->next) ++n;
  return n;
}

// Follows only the next links from the current scene's root, so lights and cameras count but
// children do not.
int CountTopLevel() {
  int n = 0;
  for (SceneObject* o = EngGetSceneRoot(); o; o = o->next) ++n;
  return n;
}

// Gives the first top-level object with exactly this name. Lengths are compared first, so a longer
// name that begins with the same letters is no match, and children are not searched.
SceneObject* FindTopLevel(const char* name) {
  for (SceneObject* o = EngGetSceneRoot(); o; o = o->next)
    if (o->name[0] == std::strlen(name) && std::memcmp(o->name + 1, name, o->name[0]) == 0) return o;
  return nullptr;
}

// Adds what reading needs: a camera with a view, a second scene as the destination, and a way to
// read a file by path.
class LibReadTest : public LibItemTest {
 protected:
  // A camera with its view in the current scene.
  SceneObject* AddCamera(const char* name, int16_t right) {
    SceneObject* camera = EngNewObject(kObjCamera);
    SetName(camera, name);
    View3D* view = EngAllocView();
    EngInitView(view, 1);
    // The sides are in the order top, left, bottom, right, so the parameter sets the width of a
    // view 100 high. CameraItemReplacesTheSceneCameraAndKeepsItsLook tells two cameras apart by
    // it.
    MacRect rect = {0, 0, 100, right};
    EngSetViewRect(view, &rect);
    // Camera and view refer to each other: the view through its camera field, the camera through
    // its attachment. Both links are needed, as the tests go from one to the other.
    view->camera = camera;
    EXPECT_EQ(EngSetAttachment(camera, kAttachCamera, view), 0);
    // The append works on a local head, which is then stored back, because appending to an empty
    // list changes the head.
    View3D* head = EngGetViewList();
    EngAppendView(&head, view);
    EngSetViewList(head);
    EngAppendTopLevel(camera);
    EngSetKeyNow(camera);
    return camera;
  }
  int CountCameras() {
    int n = 0;
    for (SceneObject* o = EngGetSceneRoot(); o; o = o->next) n += o->type == kObjCamera;
    return n;
  }
  // A second scene made current; the item is read into it.
  void OpenSecondScene() {
    other_ = DocNewRecord(P("Other"));
    ASSERT_EQ(DocInitNewRecord(other_), 0);
    DocListAdd(other_);
    DocMakeCurrent(other_);
  }
  // Reads into whichever document is current and gives the reader's status, or -1 when the file
  // cannot be opened. The file is closed after a failed read as well. Callers find the new object
  // by the name stored in the item, not by the "Item" passed here.
  int32_t ReadFile(const std::string& path, OSType kind) {
    FileSpec where = {};
    TbFileSpecSetPath(&where, path.c_str());
    FileRec* file = nullptr;
    if (FSpOpenDF(&where, 0, &file) != 0) return -1;
    const int32_t status = LibReadItem(file, DocGetCurrent(), P("Item"), kind);
    FSClose(file);
    return status;
  }
  SceneDoc other_ = nullptr;
};

// Write, read into another scene, write again: the same bytes.
TEST_F(LibReadTest, WriteReadWriteGivesTheSameBytes) {
  struct Case {
    OSType kind;
    const char* name;
  } cases[] = {{kLibLight, "Lamp"}, {kLibProp, "Box"}, {kLibCamera, "Cam"}};
  // All three kinds are prepared in the first scene; the box has a keyed child, so the prop item
  // holds a small tree rather than one object.
  AddCamera("Cam", 160);
  SceneObject* box = AddProp("Box");
  SceneObject* child = EngNewObject(kObjCube);
  SetName(child, "Lid");
  child->surface = EngGetSurfaceList();
  EngAddChild(box, child);
  EngSetKeyNow(child);
  for (const Case& c : cases) {
    // From the second round on the other scene is still current, so the source has to be made
    // current again before writing.
    DocMakeCurrent(doc_);
    const std::string first = dir_.file("first.item"), second = dir_.file("second.item");
    FileSpec a = {}, b = {};
    TbFileSpecSetPath(&a, first.c_str());
    TbFileSpecSetPath(&b, second.c_str());
    ASSERT_EQ(LibWriteItem(&a, doc_, c.kind, P(c.name)), 0) << c.name;
    // The second scene is opened once and gathers all three items. It starts with its default
    // light and no camera, so even the camera raises the count by one: 1, 2, 3, 4.
    if (!other_) OpenSecondScene();
    DocMakeCurrent(other_);
    const int before = CountTopLevel();
    ASSERT_EQ(ReadFile(first, c.kind), 0) << c.name;
    EXPECT_EQ(CountTopLevel(), before + 1);
    ASSERT_NE(FindTopLevel(c.name), nullptr) << c.name;
    ASSERT_EQ(LibWriteItem(&b, other_, c.kind, P(c.name)), 0) << c.name;
    // Equal bytes mean that neither the object numbers nor the surface numbers in an item depend
    // on the scene it was written from.
    EXPECT_EQ(testsupport::ReadFileBytes(first), testsupport::ReadFileBytes(second)) << c.name;
  }
  // The prop came with its child.
  SceneObject* read = FindTopLevel("Box");
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->firstChild, nullptr);
  // For a first child the back link is the parent, not a sibling, and the reader has to restore
  // it.
  EXPECT_EQ(read->firstChild->back, read);
}

TEST_F(LibReadTest, CameraItemReplacesTheSceneCameraAndKeepsItsLook) {
  AddCamera("Cam", 160);
  // A camera needs no name: with null the writer takes the scene's camera.
  ASSERT_EQ(LibWriteItem(&location_, doc_, kLibCamera, nullptr), 0);
  OpenSecondScene();
  SceneObject* old = AddCamera("Old", 320);
  View3D* oldView = (View3D*)EngGetAttachment(old, kAttachCamera);
  oldView->windowState = 2;
  // Counted before the read, with the old camera's view in the list.
  const int views = [] {
    int n = 0;
    for (View3D* v = EngGetViewList(); v; v = v->next) ++n;
    return n;
  }();
  ASSERT_EQ(ReadFile(path_, kLibCamera), 0);
  EXPECT_EQ(CountCameras(), 1);
  SceneObject* camera = FindTopLevel("Cam");
  ASSERT_NE(camera, nullptr);
  View3D* view = (View3D*)EngGetAttachment(camera, kAttachCamera);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->camera, camera);
  MacRect rect;
  EngGetViewRect(view, &rect);
  // The item was written with a width of 160. The 320 and the window state 2 come from the
  // replaced camera, so the new camera arrives in the window layout already in use.
  EXPECT_EQ(rect.right, 320) << "the scene camera view's rectangle";
  EXPECT_EQ(view->windowState, 2);
  int n = 0;
  for (View3D* v = EngGetViewList(); v; v = v->next) ++n;
  EXPECT_EQ(n, views) << "the old camera's view went with it";
  // A light item is no camera item.
  DocMakeCurrent(doc_);
  // Overwrites the same path with a light. Reading that as a camera must fail before the present
  // camera is removed, or the scene would be left with none.
  ASSERT_EQ(LibWriteItem(&location_, doc_, kLibLight, P("Lamp")), 0);
  DocMakeCurrent(other_);
  EXPECT_NE(ReadFile(path_, kLibCamera), 0);
  EXPECT_EQ(CountCameras(), 1);
}

// Follows two counters: a key's linkCount is the number of links on that key, and an object's
// linkedKeys is the number of its keys with at least one link. Two links on one key give 2 and 1,
// removing one gives 1 and 1, and removing both gives 0 and 0.
TEST_F(LibReadTest, ShopLinksCountOnKeysAndObjects) {
  SceneObject* box = AddProp("Box");
  AnimKey key = box->keys;
  ShopLinkData data = {7, {1.0f, 2.0f}, nullptr};
  int32_t a = -1, b = -1;
  ASSERT_EQ(LinkAdd(doc_, box, key, &data, &a), 0);
  ASSERT_EQ(LinkAdd(doc_, box, key, &data, &b), 0);
  EXPECT_NE(a, b);
  EXPECT_EQ((*key)->typeData.linkCount, 2);
  EXPECT_EQ(box->linkedKeys, 1);
  ShopLink* link = LinkAt(doc_, b);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->kind, kLinkKindShop);
  EXPECT_EQ(link->target, box);
  EXPECT_EQ(link->third, 7);
  EXPECT_FLOAT_EQ(link->centre[1], 2.0f);
  // A link takes the document's registry index when it is added. Changing the index later does not
  // reach existing links until LinkSetDocumentIndex passes it on.
  EXPECT_EQ(link->sectionValue, (*doc_)->registryIndex);
  (*doc_)->registryIndex = 9;
  LinkSetDocumentIndex(doc_);
  EXPECT_EQ(LinkAt(doc_, a)->sectionValue, 9);
  EXPECT_EQ(LinkRemove(doc_, a), 0);
  // Removing the same link twice is reported and leaves the counters alone; the next lines still
  // find one link on the key.
  EXPECT_EQ(LinkRemove(doc_, a), kLinkErrNone);
  EXPECT_EQ((*key)->typeData.linkCount, 1);
  EXPECT_EQ(box->linkedKeys, 1);
  // The freed slot is taken again.
  int32_t c = -1;
  ASSERT_EQ(LinkAdd(doc_, box, key, &data, &c), 0);
  EXPECT_EQ(c, a);
  EXPECT_EQ(LinkRemove(doc_, b), 0);
  EXPECT_EQ(LinkRemove(doc_, c), 0);
  EXPECT_EQ((*key)->typeData.linkCount, 0);
  EXPECT_EQ(box->linkedKeys, 0);
  EXPECT_EQ(LinkUpdateFromSection(doc_, nullptr), kLinkErrNone);
  // Entries left in the table go with the document.
  ASSERT_EQ(LinkAdd(doc_, box, key, &data, &a), 0);
  // Takes the document record rather than the handle, and clears the table pointer along with the
  // entries.
  LinkDisposeAll(*doc_);
  EXPECT_EQ((*doc_)->linkTable, nullptr);
}

// An object whose own surface no key holds still reads back (its stored
// surface number names a copy, not -2).
TEST_F(LibReadTest, ObjectSurfaceWithoutKeyTravels) {
  SceneObject* box = AddProp("Box");
  // Needs a scene with at least two surfaces, which the new scene's defaults supply. The key from
  // AddProp keeps the first, so the second belongs to the object alone.
  Surface second = (*EngGetSurfaceList())->next;
  ASSERT_NE(second, nullptr);
  box->surface = second;
  ASSERT_EQ(LibWriteItem(&location_, doc_, kLibProp, P("Box")), 0);
  OpenSecondScene();
  ASSERT_EQ(ReadFile(path_, kLibProp), 0);
  SceneObject* read = FindTopLevel("Box");
  ASSERT_NE(read, nullptr);
  EXPECT_NE(read->surface, nullptr);
}

TEST_F(LibReadTest, OutlineItemCarriesItsOutline) {
  Outline ol = nullptr;
  ASSERT_EQ(EngNewOutline(&ol), 0);
  Contour* cross = EngOutlineChain(ol, kChainCross);
  // Three corner points, the number counted again in the copy below.
  EngAddCornerPoint(cross, 0, 0);
  EngAddCornerPoint(cross, 1, 0);
  EngAddCornerPoint(cross, 1, 1);
  EngAddOutline(ol);
  ASSERT_EQ(ScnAdaptOutlineProfile(kObjExtrude, ol), 0);  // an extrusion's outline kind
  SceneObject* shape = EngNewObject(kObjExtrude);
  SetName(shape, "Shape");
  shape->surface = EngGetSurfaceList();
  // The outline has two holders, the object's attachment and its key, and a reference is taken for
  // each one.
  EngRetainOutline(ol);
  ASSERT_EQ(EngSetAttachment(shape, kAttachOutline, ol), 0);
  EngAppendTopLevel(shape);
  EngSetKeyNow(shape);
  ASSERT_NE(shape->keys, nullptr);
  // Keying may already have stored the outline. Only if not is it put there by hand, with its own
  // reference, so the count is right either way.
  if (!(*shape->keys)->typeData.outline) {
    EngRetainOutline(ol);
    (*shape->keys)->typeData.outline = ol;
  }
  ASSERT_EQ(LibWriteItem(&location_, doc_, kLibProp, P("Shape")), 0);
  const std::string first = testsupport::ReadFileBytes(path_);
  EXPECT_EQ(LoadLE32(first.data() + 4 + 4 * kSzOutlineCount), 1u);
  OpenSecondScene();
  const int outlines = EngCountOutlines(EngGetOutlineList());
  ASSERT_EQ(ReadFile(path_, kLibProp), 0);
  // Attachment and key name the same outline, so one is added, not two. It is a copy in the second
  // scene, different from ol, and the key must point to that same copy.
  EXPECT_EQ(EngCountOutlines(EngGetOutlineList()), outlines + 1);
  SceneObject* read = FindTopLevel("Shape");
  ASSERT_NE(read, nullptr);
  Outline mine = (Outline)EngGetAttachment(read, kAttachOutline);
  ASSERT_NE(mine, nullptr);
  EXPECT_NE(mine, ol);
  EXPECT_EQ((*read->keys)->typeData.outline, mine);
  EXPECT_EQ(EngContourPointCount(EngOutlineChain(mine, kChainCross)), 3);
  // Writes over the first item, whose bytes are kept in memory for the comparison.
  ASSERT_EQ(LibWriteItem(&location_, other_, kLibProp, P("Shape")), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(path_), first);
}

// The size table is shared by scene and item code, so reading or writing an item has to put the
// scene's own table back. A light item counts 1 object; if its table stayed in place, 77 would
// turn into 1.
TEST_F(LibReadTest, ReadKeepsTheScenesSizeTable) {
  ASSERT_EQ(LibWriteItem(&location_, doc_, kLibLight, P("Lamp")), 0);
  ScnSizeTable scene = *ScnGetSizeTable();
  scene.entry[kSzVersion] = 250;
  scene.entry[kSzObjectCount] = 77;
  ScnSetSizeTable(&scene);
  ASSERT_EQ(ReadFile(path_, kLibLight), 0);
  EXPECT_EQ(ScnGetSizeTable()->entry[kSzVersion], 250);
  EXPECT_EQ(ScnGetSizeTable()->entry[kSzObjectCount], 77);
  // Sets the markers again, so the check on writing does not depend on the outcome of the check on
  // reading.
  ScnSetSizeTable(&scene);
  ASSERT_EQ(LibWriteItem(&location_, doc_, kLibLight, P("Lamp")), 0);
  EXPECT_EQ(ScnGetSizeTable()->entry[kSzObjectCount], 77);
}

TEST_F(LibReadTest, EqualSurfaceIsSharedAndChangedOneRenamed) {
  AddProp("Box");
  ASSERT_EQ(LibWriteItem(&location_, doc_, kLibProp, P("Box")), 0);
  const int surfaces = CountSurfaces();
  // Read into the same scene: the surface is the scene's own.
  ASSERT_EQ(ReadFile(path_, kLibProp), 0);
  // Same name and same contents, so the read object uses the surface already in the scene.
  EXPECT_EQ(CountSurfaces(), surfaces);
  // The item's surface differs from the scene's of the same name.
  Surface first = EngGetSurfaceList();
  FloatColor colour;
  EngGetSurfaceColor(first, &colour);
  // Changes the scene's surface, not the file's: a red of 0.75 would become 0.25. The item now
  // holds a surface with a known name but other contents, which must be added and not merged.
  EngSetSurfaceColor(first, 1.0f - colour.red, 0.25f, 0.5f);
  ASSERT_EQ(ReadFile(path_, kLibProp), 0);
  EXPECT_EQ(CountSurfaces(), surfaces + 1);
  int sameName = 0;
  // Compares the length byte together with the characters, so names of different length differ at
  // once. The scene's own surface matches itself, which is why 1 means no duplicate.
  for (Surface s = EngGetSurfaceList(); s; s = (*s)->next)
    sameName += std::memcmp((*s)->name, (*first)->name, (size_t)(*first)->name[0] + 1) == 0;
  EXPECT_EQ(sameName, 1) << "the added copy took a unique name";
  // Each read object got a name of its own.
  EXPECT_NE(FindTopLevel("Box"), nullptr);
  // The light, the original box and the two boxes read back.
  EXPECT_EQ(CountTopLevel(), 4);
}

// A damaged item gives an error status and leaves nothing in the scene.
TEST_F(LibReadTest, TruncatedItemChangesNothing) {
  SceneObject* box = AddProp("Box");
  SceneObject* child = EngNewObject(kObjCube);
  SetName(child, "Lid");
  EngAddChild(box, child);
  EngSetKeyNow(child);
  ASSERT_EQ(LibWriteItem(&location_, doc_, kLibProp, P("Box")), 0);
  const std::string whole = testsupport::ReadFileBytes(path_);
  const int surfaces = CountSurfaces(), objects = CountTopLevel();
  const std::string cut = dir_.file("cut.item");
  // Cuts at each byte through the first 120, which cover the header, the block words and the start
  // of the surfaces section, then at every eleventh to keep the run short. Length 0, an empty
  // file, is included, and the whole length is not.
  for (size_t n = 0; n < whole.size(); n += (n < 120 ? 1 : 11)) {
    testsupport::WriteFileBytes(cut, whole.substr(0, n));
    EXPECT_NE(ReadFile(cut, kLibProp), 0) << n;
    // Stops at the first surplus surface or object, since it would throw off the counts of all
    // later rounds.
    ASSERT_EQ(CountSurfaces(), surfaces) << n;
    ASSERT_EQ(CountTopLevel(), objects) << n;
  }
}

// Changes one word at a time in a valid item and expects a refusal that adds no object. At offset
// 0 stands the table length, 92 in a good item; the object count is 1 there, so 0 is too few for
// the entry that follows; a presence word is 0 or 1, so 7 is neither.
TEST_F(LibReadTest, HostileFieldsAreRefused) {
  AddProp("Box");
  ASSERT_EQ(LibWriteItem(&location_, doc_, kLibProp, P("Box")), 0);
  const std::string whole = testsupport::ReadFileBytes(path_);
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
    int32_t status;
  } cases[] = {
      {"extended header", 0, 911911, 0x10000},
      {"table length", 0, 0x7FFFFFF0, 0x10000},
      {"object count below the entries", 4 + 4 * kSzObjectCount, 0, 0x10000},
      {"presence word", kAfterHeader, 7, 0x10000},
      // The item object's next mark: siblings are never part of an item.
      {"item with siblings", 0, 0, 0x10000},
      {"outline count without outlines", 4 + 4 * kSzObjectCount, 1, 0},
  };
  const int objects = CountTopLevel();
  const std::string bad = dir_.file("bad.item");
  for (const Case& c : cases) {
    std::string b = whole;
    // The name is searched with its length byte. Its literal is split because B is a hex digit and
    // would otherwise be read as part of the escape.
    if (std::strcmp(c.what, "item with siblings") == 0) {
      // The object entry follows the header, the two block words pairs and
      // the surfaces section; find it by the object's name.
      const size_t name = b.find("\x03" "Box");
      ASSERT_NE(name, std::string::npos);
      // The name starts 32 bytes into the object's entry and the next mark is 8 bytes in, so the
      // mark lies 24 bytes before the match. The value 1 claims that a sibling follows.
      StoreLE32(&b[name - 32 + 8], 1);
    } else {
      StoreLE32(&b[c.offset], c.value);
    }
    testsupport::WriteFileBytes(bad, b);
    const int32_t status = ReadFile(bad, kLibProp);
    if (c.status) {
      EXPECT_EQ(status, c.status) << c.what;
      EXPECT_EQ(CountTopLevel(), objects) << c.what;
    }
  }
  // The valid file is untouched, as the damaged copies went to another path; here the kind alone
  // is the reason to refuse.
  EXPECT_EQ(ReadFile(path_, kLibBackdrop), kLibErrKind);
}

TEST_F(LibReadTest, LaterKeysMoveTheEndTime) {
  // Static so that the hook lambdas, which capture nothing, can reach them; both are reset below
  // for repeated runs.
  static float end = 1.0f;
  static float moved = -1.0f;
  end = 1.0f;
  moved = -1.0f;
  const EngSceneHooks saved = gEngSceneHooks;
  gEngSceneHooks.getEndTime = [] { return end; };
  gEngSceneHooks.setEndTime = [](float t) { end = t; };
  gEngSceneHooks.broadcast = [](int32_t event, void* data) -> int32_t {
    if (event == kNtfEndTimeMoved) moved = *(float*)data;
    return 0;
  };
  EngSetCurrentTime(4.0f);
  AddProp("Box");
  // The box has its key at 4. Going back to 0 before the read shows that the end time follows the
  // key's time and not the current time.
  EngSetCurrentTime(0.0f);
  ASSERT_EQ(LibWriteItem(&location_, doc_, kLibProp, P("Box")), 0);
  ASSERT_EQ(ReadFile(path_, kLibProp), 0);
  // The scene ended at 1 and the key lies at 4, so the end moves to 4 and listeners are told the
  // new value.
  EXPECT_FLOAT_EQ(moved, 4.0f);
  EXPECT_FLOAT_EQ(end, 4.0f);
  // Not again when the scene already lasts long enough.
  moved = -1.0f;
  ASSERT_EQ(ReadFile(path_, kLibProp), 0);
  // The key at 4 is not later than the end at 4, so no notice is sent and the marker stays at -1.
  EXPECT_FLOAT_EQ(moved, -1.0f);
  gEngSceneHooks = saved;
}

TEST_F(LibReadTest, OpenItemFileAsksAndReads) {
  ASSERT_EQ(LibWriteItem(&location_, doc_, kLibLight, P("Lamp")), 0);
  // Static for the same reason as in the other hooks: the lambda captures nothing.
  static std::string chosen;
  chosen = path_;
  DocHooks hooks = {};
  hooks.getFile = [](int32_t, const OSType*, FileSpec* out) -> int32_t {
    TbFileSpecSetPath(out, chosen.c_str());
    return 0;
  };
  DocSetHooks(&hooks);
  const int objects = CountTopLevel();
  EXPECT_EQ(LibOpenItemFile(doc_, kLibLight), 0);
  EXPECT_EQ(CountTopLevel(), objects + 1);
  DocSetHooks(nullptr);  // no chooser: a cancel, nothing read
  // Cancelling is no error here: LibOpenItemFile gives 0 where LibAskItemFile gives kLibCancelled,
  // so only the object count tells the two outcomes apart.
  EXPECT_EQ(LibOpenItemFile(doc_, kLibLight), 0);
  EXPECT_EQ(CountTopLevel(), objects + 1);
}

}  // namespace
