/*
 * Takes scene documents through their life: making a record, filling it with the default scene,
 * listing it, making it current, saving, opening, installing and closing. The engine's globals
 * (root, views, lights, surfaces, time) reflect the current document, so the tests compare them
 * with the record before and after a switch. Broadcasts and undo clean-up append to one shared
 * event list, which lets a test check their order. A test that makes a record either disposes of
 * it or hands it on with DocListAdd or DocInstall, and TearDown closes whatever is current.
 */
#include "scene/document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/keys.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/files.h"
#include "render/picmap.h"
#include "render/surfhooks.h"
#include "render/view.h"
#include "platform/base/byteorder.h"
#include "scene/dochooks.h"
#include "scene/rendersetup.h"
#include "scene/srflib.h"
#include "scene/undo.h"
#include "tests/scene/docs/docfixture.h"

namespace {

std::vector<std::string> gEvents;
// The document that was current when each event arrived, indexed by event number; this tells
// whether a broadcast ran before or after the switch.
SceneDoc gCurrentAtEvent[32];

int32_t RecordBroadcast(int32_t event, void* data) {
  std::string e = "ntf " + std::to_string(event);
  // Only this event's data is read as a float. The time is cut to whole seconds, so 3.0 is logged
  // as "t=3".
  if (event == kNtfDocStateLoaded) e += " t=" + std::to_string((int)(*(float*)data));
  gEvents.push_back(e);
  if (event >= 0 && event < 32) gCurrentAtEvent[event] = DocGetCurrent();
  return 0;
}

// Frees nothing: the tests pass the address of gEvents as undo data, and only the moment of the
// call matters.
void LoggedFree(void*) { gEvents.push_back("undo freed"); }
void NoApply(void*, int16_t) {}

Str255 gName;
// Builds a Pascal string, a length byte followed by the characters: "A" becomes 1, 'A'. The buffer
// is shared, so the next call overwrites the result, and two results cannot be used side by side.
// The text must fit in 255 characters.
ConstStr255Param P(const char* s) {
  gName[0] = (unsigned char)std::strlen(s);
  std::memcpy(gName + 1, s, gName[0]);
  return gName;
}

std::string Name(SceneDoc doc) {
  Str255 n;
  DocGetName(doc, n);
  return std::string((const char*)n + 1, n[0]);
}

class DocumentTest : public doctest::ResourcedTest {
 protected:
  void SetUp() override {
    ResourcedTest::SetUp();
    TbInitObjectRegistry();
    savedBroadcast_ = gEngSceneHooks.broadcast;
    gEngSceneHooks.broadcast = RecordBroadcast;
    gEvents.clear();
    for (auto& d : gCurrentAtEvent) d = nullptr;
  }
  void TearDown() override {
    while (DocGetCurrent()) DocCloseCurrent();
    // Restored after the documents are closed, so the broadcasts of closing still reach the
    // recorder.
    gEngSceneHooks.broadcast = savedBroadcast_;
    TbFreeObjectRegistry();
    // Closing the last document sets this flag; left set, it would carry over into the next test.
    TbSetModeFlags(MODE_NO_DOCUMENT, 0);
    ResourcedTest::TearDown();
  }
  // A new scene installed as a current document (no views: the view hooks
  // are not set).
  SceneDoc NewDocument(const char* name) {
    SceneDoc doc = DocNewRecord(P(name));
    EXPECT_NE(doc, nullptr);
    EXPECT_EQ(DocInitNewRecord(doc), 0);
    DocListAdd(doc);
    DocMakeCurrent(doc);
    return doc;
  }
  int32_t (*savedBroadcast_)(int32_t, void*) = nullptr;
};

TEST_F(DocumentTest, NewRecordIsClearedAndNamed) {
  SceneDoc doc = DocNewRecord(P("Scene 1"));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Name(doc), "Scene 1");
  EXPECT_EQ(DocGetSceneRoot(doc), nullptr);
  EXPECT_EQ(DocHasFile(doc), 0);
  EXPECT_EQ(DocIsModified(doc), 0);
  EnvSettings env;
  ASSERT_EQ(DocGetEnvSettings(doc, &env), 0);
  EXPECT_FLOAT_EQ(env.fogRange, 20.0f);
  // 0xFFFF means "not listed"; positions in the list count from 1.
  EXPECT_EQ(DocIndexOf(doc), 0xFFFF);
  DocDispose(doc);
}

TEST_F(DocumentTest, AccessorsAcceptNoRecord) {
  EnvSettings env;
  EXPECT_EQ(DocGetEnvSettings(nullptr, &env), kDocErrNoArgument);
  EXPECT_EQ(DocSetEnvSettings(nullptr, &env), kDocErrNoArgument);
  // No record counts as modified, while the calls around it give an error or null.
  EXPECT_EQ(DocIsModified(nullptr), 1);
  EXPECT_EQ(DocGetViews(nullptr), nullptr);
  DocSetSceneRoot(nullptr, nullptr);
  EXPECT_EQ(DocInitNewRecord(nullptr), kDocErrNoArgument);
  EXPECT_EQ(DocOpenScene(nullptr, nullptr), kDocErrNoArgument);
}

TEST_F(DocumentTest, NewSceneHasTheDefaultSurfacesAndALight) {
  SceneDoc doc = DocNewRecord(P("Scene"));
  ASSERT_EQ(DocInitNewRecord(doc), 0);
  int n = 0;
  for (Surface s = DocGetSurfaces(doc); s; s = (*s)->next) ++n;
  EXPECT_EQ(n, 9);
  // New objects start with the first surface of the list.
  EXPECT_EQ((*doc)->newObjectSurface, DocGetSurfaces(doc));
  SceneObject* root = DocGetSceneRoot(doc);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->type, kObjLight);
  EXPECT_FLOAT_EQ(root->transform.position.x, 10.0f);
  EXPECT_FLOAT_EQ(root->transform.position.y, -10.0f);
  EXPECT_NE(root->keys, nullptr);
  // The light list holds the block attached to the light itself, not a copy of it.
  EXPECT_EQ((void*)DocGetLights(doc), EngGetAttachment(root, kAttachLight));
  EXPECT_EQ(DocGetMovieSettings(doc)->depth, 24);
  DocDispose(doc);
}

TEST_F(DocumentTest, FailedNewSceneFreesWhatWasMade) {
  DocHooks hooks = {};
  hooks.newStandardBookmarks = []() -> void* { return nullptr; };  // out of memory
  DocSetHooks(&hooks);
  // Any time other than zero will do: it shows that the failed call leaves the caller's time as it
  // was.
  EngSetCurrentTime(2.5f);
  SceneDoc doc = DocNewRecord(P("Scene"));
  // One failing hook fails the whole call. The record's surfaces and root are null again, but the
  // record itself still belongs to the test.
  EXPECT_EQ(DocInitNewRecord(doc), kDocErrMemory);
  EXPECT_EQ(DocGetSurfaces(doc), nullptr);
  EXPECT_EQ(DocGetSceneRoot(doc), nullptr);
  EXPECT_FLOAT_EQ(EngGetCurrentTime(), 2.5f);
  DocDispose(doc);  // the sanitizer finds anything left behind
  EngSetCurrentTime(0.0f);
}

TEST_F(DocumentTest, ListPositionsAndNames) {
  SceneDoc a = NewDocument("A");
  SceneDoc b = NewDocument("B");
  EXPECT_EQ(DocGetCurrent(), b);
  EXPECT_EQ(DocCount(), 2);
  // The document made current moves to the front, so B is at 1 and A at 2.
  EXPECT_EQ(DocIndexOf(b), 1);
  EXPECT_EQ(DocIndexOf(a), 2);
  EXPECT_EQ(DocAtIndex(0), nullptr);
  EXPECT_EQ(DocAtIndex(2), a);
  EXPECT_EQ(DocAtIndex(3), nullptr);
  EXPECT_EQ(DocFindByName(P("A")), a);
  EXPECT_EQ(DocNameIsFree(P("A"), nullptr), 0);
  // The second argument is left out of the search, so a document may keep its own name.
  EXPECT_EQ(DocNameIsFree(P("A"), a), 1);
  EXPECT_EQ(DocNameIsFree(P("C"), nullptr), 1);
}

TEST_F(DocumentTest, MakeCurrentRunsInOrder) {
  SceneDoc a = NewDocument("A");
  SceneDoc b = NewDocument("B");
  SceneObject* rootOfB = EngGetSceneRoot();
  EngSetCurrentTime(3.0f);
  // A pending undo entry, so that the switch has something to free and the log shows when.
  UndoPush(NoApply, &gEvents, LoggedFree, nullptr, 1);
  gEvents.clear();
  DocMakeCurrent(a);
  const std::vector<std::string> expected = {"undo freed", "ntf 10", "ntf 18 t=0", "ntf 11"};
  EXPECT_EQ(gEvents, expected);
  EXPECT_EQ(gCurrentAtEvent[10], b);  // broadcast before the switch
  EXPECT_EQ(gCurrentAtEvent[18], a);
  EXPECT_EQ(gCurrentAtEvent[11], a);
  // B's state was saved: its root and time are in its record.
  EXPECT_EQ(DocGetSceneRoot(b), rootOfB);
  EXPECT_FLOAT_EQ(DocGetMovieSettings(b)->currentTime, 3.0f);
  EXPECT_EQ(EngGetSceneRoot(), DocGetSceneRoot(a));
  EXPECT_EQ(DocIndexOf(a), 1);
  // The object registry follows the switch too: its current index leads to A's record.
  EXPECT_EQ(TbLookupObject(TbGetCurrentRegistryIndex()), (void*)a);
  // Back to B: its time comes back.
  gEvents.clear();
  DocMakeCurrent(b);
  EXPECT_FLOAT_EQ(EngGetCurrentTime(), 3.0f);
  // No undo entry was pending this time, so the log starts with event 10 and the load event is at
  // index 1.
  EXPECT_EQ(gEvents[1], "ntf 18 t=3");
}

TEST_F(DocumentTest, SwitchingToTheCurrentDocumentDoesNotSaveIt) {
  SceneDoc a = NewDocument("A");
  SceneObject* root = EngGetSceneRoot();
  EngSetCurrentTime(4.0f);  // not saved into the record
  UndoPush(NoApply, &gEvents, LoggedFree, nullptr, 1);
  gEvents.clear();
  DocMakeCurrent(a);
  EXPECT_EQ(gEvents.front(), "undo freed");
  EXPECT_EQ(UndoCanUndo(), 0);
  // The time comes from the record, which still holds 0; the unsaved 4.0 is lost because a
  // document switched to itself is loaded again without being saved first.
  EXPECT_FLOAT_EQ(EngGetCurrentTime(), 0.0f);
  EXPECT_EQ(EngGetSceneRoot(), root);
}

TEST_F(DocumentTest, ClosingTheLastDocumentEntersTheNoDocumentState) {
  NewDocument("A");
  SceneDoc b = NewDocument("B");
  EXPECT_EQ(DocRefreshGlobals(), 0);
  EXPECT_EQ(DocCloseCurrent(), 0);
  EXPECT_EQ(DocCount(), 1);
  EXPECT_NE(DocGetCurrent(), b);
  EXPECT_EQ(EngGetSceneRoot(), DocGetSceneRoot(DocGetCurrent()));
  // Set away from zero so that the reset after the last close can be seen.
  EngSetCurrentTime(1.0f);
  DocCloseCurrent();
  EXPECT_EQ(DocGetCurrent(), nullptr);
  EXPECT_EQ(EngGetSceneRoot(), nullptr);
  EXPECT_EQ(EngGetSurfaceList(), nullptr);
  EXPECT_EQ(EngGetLightList(), nullptr);
  EXPECT_FLOAT_EQ(EngGetCurrentTime(), 0.0f);
  EXPECT_EQ(TbTestModeFlags(MODE_NO_DOCUMENT), 1);
  EnvSettings env;
  EnvGetSettings(&env);
  EXPECT_FLOAT_EQ(env.ambient.red, 0.1f);
}

TEST_F(DocumentTest, CloseWithRenderOutputGivesItsStatus) {
  DocHooks hooks = {};
  hooks.closeRenderOutput = []() -> int32_t { return 7; };
  DocSetHooks(&hooks);
  NewDocument("A");
  // With this flag set, closing also closes the render output; the status of that hook, 7 here,
  // becomes the result, and the flag is cleared.
  TbSetModeFlags(MODE_RENDER_JOB, 1);
  EXPECT_EQ(DocCloseCurrent(), 7);
  EXPECT_EQ(TbTestModeFlags(MODE_RENDER_JOB), 0);
}

TEST_F(DocumentTest, DisposeBroadcastsAndFreesTheTree) {
  SceneDoc doc = DocNewRecord(P("Scene"));
  ASSERT_EQ(DocInitNewRecord(doc), 0);
  // Drops the events of making the scene, so the first one left comes from the disposal.
  gEvents.clear();
  DocDispose(doc);
  ASSERT_FALSE(gEvents.empty());
  EXPECT_EQ(gEvents[0], "ntf 12");
}

// A picture surface whose tiles sit in the document's tile cache: closing
// the document frees the tiles once, through the surface, and the cache
// then holds none of them (the address sanitizer sees any second free).
TEST_F(DocumentTest, ClosingFreesThePictureTilesOnce) {
  RndInstallPictureHooks();
  NewDocument("Pictures");
  Surface s = EngNewSurface();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(EngInitSurface(s, kSurfacePicture));
  EngAddSurface(s);
  // Tiles large enough to have memory blocks of their own.
  const MacPoint topLeft = {0, 0}, bottomRight = {256, 256};
  PictureImage* image = RndNewPictureImage(&topLeft, &bottomRight, 32);
  ASSERT_NE(image, nullptr);
  // One buffer of 256 x 256 pixels at 4 bytes, 262144 bytes, serves as the source of every tile.
  // The tiles all load from its start, as their content does not matter.
  const std::vector<uint8_t> pixels(256 * 256 * 4, 0x7F);
  for (int32_t i = 0; i < image->tileCount; ++i) {
    int32_t rows = 0, columns = 0, rowBytes = 0;
    RndTileExtent(image, i, &rows, &columns, &rowBytes);
    ASSERT_EQ(RndTileLoad(rows, &image->tiles[i], pixels.data(), 256 * 4, rowBytes), 1);
  }
  (*s)->channel[0].loadedPicture = image;
  // Checked before closing, since a null cache afterwards would otherwise prove nothing.
  ASSERT_NE(RndGetTileCache(), nullptr);
  EXPECT_EQ(DocCloseCurrent(), 0);
  EXPECT_EQ(RndGetTileCache(), nullptr);
  // TearDown restores only the broadcast hook, so the picture hooks are removed by hand to keep
  // them out of later tests.
  gEngSceneHooks.initPictureMap = nullptr;
  gEngSceneHooks.unloadPictureMap = nullptr;
  gEngSceneHooks.advancePictureMap = nullptr;
  gEngSceneHooks.pictureSurfaceChanged = nullptr;
  gRndSurfaceHooks = {};
}

TEST_F(DocumentTest, SaveWithoutFileAsksAndCancelKeepsModified) {
  // Static so that the lambda without captures can count in it; the next line resets it for
  // repeated runs.
  static int asked = 0;
  asked = 0;
  DocHooks hooks = {};
  hooks.putFile = [](OSType type, ConstStr255Param, FileSpec*) -> int32_t {
    ++asked;
    EXPECT_EQ(type, kDocFileType);
    // The dialog was cancelled: the save gives kDocCancelled, and the document stays modified and
    // without a file.
    return -128;
  };
  DocSetHooks(&hooks);
  SceneDoc a = NewDocument("A");
  DocMarkModified();
  EXPECT_EQ(DocSaveCurrent(nullptr), kDocCancelled);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(DocIsModified(a), 1);
  EXPECT_EQ(DocHasFile(a), 0);
}

TEST_F(DocumentTest, InstallFailureKeepsTheCurrentDocument) {
  static int reopened = 0;
  static View3D* failing = nullptr;
  reopened = 0;
  SceneDoc a = NewDocument("A");
  // A: one view, opened again when the new document's link fails.
  View3D* va = EngAllocView();
  EngInitView(va, 0);
  View3D* head = EngGetViewList();
  EngAppendView(&head, va);
  // Appending to an empty list changes the head, so the head is handed to the engine only
  // afterwards.
  EngSetViewList(head);
  // Copies the engine's state into A's record, so the view just added belongs to A when the
  // install has to fall back on it.
  DocSaveState();

  SceneDoc b = DocNewRecord(P("B"));
  ASSERT_EQ(DocInitNewRecord(b), 0);
  failing = EngAllocView();
  EngInitView(failing, 1);
  (*b)->views = failing;
  DocHooks hooks = {};
  hooks.openViewInPane = [](View3D* v, int32_t pane) -> int32_t {
    // Only B's view fails. The install then opens A's view again in pane 0, which is the one call
    // that reopened counts.
    if (v == failing) return -1;
    ++reopened;
    EXPECT_EQ(pane, 0);
    return 0;
  };
  DocSetHooks(&hooks);
  // The hook's -1 comes out as kDocErrMemory. The test does not dispose of B after this call.
  EXPECT_EQ(DocInstall(b), kDocErrMemory);
  EXPECT_EQ(DocGetCurrent(), a);
  EXPECT_EQ(DocCount(), 1);
  EXPECT_EQ(reopened, 1);
  EXPECT_EQ(EngGetSceneRoot(), DocGetSceneRoot(a));
}

TEST_F(DocumentTest, InstallClosesTheCurrentDocumentOnSuccess) {
  static int played = 0;
  played = 0;
  DocHooks hooks = {};
  hooks.playCommand = [](int32_t command, int32_t argument) -> int32_t {
    // A successful install sends exactly one play command, 8 with argument 0.
    EXPECT_EQ(command, 8);
    EXPECT_EQ(argument, 0);
    ++played;
    return 0;
  };
  DocSetHooks(&hooks);
  NewDocument("A");
  SceneDoc b = DocNewRecord(P("B"));
  ASSERT_EQ(DocInitNewRecord(b), 0);
  EXPECT_EQ(DocInstall(b), 0);
  EXPECT_EQ(played, 1);
  // A has been closed, so B is the only document left.
  EXPECT_EQ(DocCount(), 1);
  EXPECT_EQ(DocGetCurrent(), b);
  EXPECT_EQ(DocIsModified(b), 0);
  EXPECT_EQ(EngGetSceneRoot(), DocGetSceneRoot(b));
}

// A new scene (as the New command makes it) installed like a read one: its
// objects were made linked, so the camera keeps its own view and the light
// list is the light's block; the linking of a read stream (cameras by
// stored view number, surfaces by stored index) is not run on them.
View3D* gPlainView = nullptr;
View3D* gCameraView = nullptr;
SceneObject* gCamera = nullptr;

// Serves as the hook that makes the default views: it hands back a list of the plain view followed
// by the camera view, and the camera itself. Camera and view are linked both ways, through the
// camera block and through the view's camera field. The globals keep the pointers for comparison
// only; the document owns the objects.
int32_t MakeTwoViews(View3D** views, SceneObject** camera) {
  gPlainView = EngAllocView();
  EngInitView(gPlainView, 1);
  gCameraView = EngAllocView();
  EngInitView(gCameraView, 7);
  View3D* list = nullptr;
  EngAppendView(&list, gPlainView);
  EngAppendView(&list, gCameraView);
  gCamera = EngNewObject(kObjCamera);
  EXPECT_NE(EngAttachCameraBlock(gCamera, gCameraView), 0);
  gCameraView->camera = gCamera;
  *views = list;
  *camera = gCamera;
  return 0;
}

TEST_F(DocumentTest, ANewSceneWithACameraInstalls) {
  DocHooks hooks = {};
  hooks.makeDefaultViews = MakeTwoViews;
  DocSetHooks(&hooks);
  NewDocument("A");
  SceneDoc b = DocNewRecord(P("B"));
  ASSERT_EQ(DocInitNewRecord(b), 0);
  // The camera from the hook heads the object list, and the default light follows it.
  ASSERT_EQ(DocGetSceneRoot(b), gCamera);
  SceneObject* light = gCamera->next;
  ASSERT_NE(light, nullptr);
  ASSERT_EQ(light->type, kObjLight);
  LightBlock* lightBlock = (LightBlock*)EngGetAttachment(light, kAttachLight);

  ASSERT_EQ(DocInstall(b), 0);
  EXPECT_EQ(DocGetCurrent(), b);
  EXPECT_EQ(DocCount(), 1);
  EXPECT_EQ(EngGetSceneRoot(), gCamera);
  EXPECT_EQ(EngGetViewList(), gPlainView);
  EXPECT_EQ(EngGetAttachment(gCamera, kAttachCamera), gCameraView);
  EXPECT_EQ(gCameraView->camera, gCamera);
  // The plain view must stay without a camera; only the camera view is tied to one.
  EXPECT_EQ(gPlainView->camera, nullptr);
  EXPECT_EQ(EngGetLightList(), lightBlock);
  EXPECT_EQ(lightBlock->next, nullptr);
}

}  // namespace

namespace {

// Global because the putFile hook captures nothing and needs the path of the running test.
std::string gSavePath;

class DocumentFileTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    gSavePath = dir_.file("scene.k3d");
    DocHooks hooks = {};
    // Answers like a user who picked the path at once, so a save without a file goes through.
    hooks.putFile = [](OSType, ConstStr255Param, FileSpec* out) -> int32_t {
      *out = FileSpec{};
      TbFileSpecSetPath(out, gSavePath.c_str());
      return 0;
    };
    DocSetHooks(&hooks);
  }
  testsupport::ScratchDir dir_;
};

TEST_F(DocumentFileTest, SavedSceneOpensAgain) {
  SceneDoc a = NewDocument("A");
  DocMarkModified();
  ASSERT_EQ(DocSaveCurrent(nullptr), 0);
  EXPECT_EQ(DocIsModified(a), 0);
  EXPECT_EQ(DocHasFile(a), 1);
  // The document takes its name from the chosen path, cut to 63 characters.
  EXPECT_EQ(Name(a), gSavePath.substr(0, 63));
  EXPECT_FALSE(testsupport::ReadFileBytes(gSavePath).empty());

  // The same file opened again: the new document gets a name of its own,
  // the open one keeps its name.
  FileSpec location = {};
  TbFileSpecSetPath(&location, gSavePath.c_str());
  SceneDoc b = nullptr;
  ASSERT_EQ(DocOpenScene(&location, &b), 0);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(Name(b), Name(a));
  EXPECT_EQ(DocNameIsFree(P(Name(b).c_str()), nullptr), 1);
  EXPECT_EQ(DocHasFile(b), 0);
  EXPECT_EQ(DocIndexOf(b), 0xFFFF);  // not listed before the install
  ASSERT_EQ(DocInstall(b), 0);
  EXPECT_EQ(DocGetCurrent(), b);
  EXPECT_EQ(DocCount(), 1);  // installing closed A
  SceneObject* root = EngGetSceneRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->type, kObjLight);
  EXPECT_NE(EngGetLightList(), nullptr);
}

// An opened scene is given the default views it lacks once it is the
// current document: the views take their slots from the current scene's
// table, and made earlier they took them from the scene being closed (a
// slot the read camera view already held, so two views drew into one slot's
// marks).  What is made joins the scene's views.  A new scene is not
// completed: it was made with its views.
SceneDoc gCompletedWhileCurrent = nullptr;
int32_t gCompletions = 0;
View3D* gMadeView = nullptr;

TEST_F(DocumentFileTest, AnOpenedSceneIsCompletedOnceItIsCurrent) {
  NewDocument("A");
  ASSERT_EQ(DocSaveCurrent(nullptr), 0);
  // Starts from the hooks already in place, because setting a fresh table would drop the fixture's
  // putFile.
  DocHooks hooks = gDocHooks;
  gCompletions = 0;
  gCompletedWhileCurrent = nullptr;
  hooks.completeStandardViews = [](View3D** views) -> int32_t {
    ++gCompletions;
    gCompletedWhileCurrent = DocGetCurrent();
    gMadeView = EngAllocView();
    EngInitView(gMadeView, 1);
    // Appending through the pointer handed in is what puts the new view among the scene's views;
    // the walk over the engine's list below looks for it.
    EngAppendView(views, gMadeView);
    return 0;
  };
  DocSetHooks(&hooks);
  // Kept only to compare addresses: the install closes A, so the pointer must not be followed
  // afterwards.
  SceneDoc a = DocGetCurrent();
  FileSpec location = {};
  TbFileSpecSetPath(&location, gSavePath.c_str());
  SceneDoc b = nullptr;
  ASSERT_EQ(DocOpenScene(&location, &b), 0);
  ASSERT_EQ(DocInstall(b), 0);
  EXPECT_EQ(gCompletions, 1);
  EXPECT_EQ(gCompletedWhileCurrent, b);
  EXPECT_NE(gCompletedWhileCurrent, a);
  bool listed = false;
  for (View3D* v = EngGetViewList(); v; v = v->next) listed = listed || v == gMadeView;
  EXPECT_TRUE(listed);

  SceneDoc c = DocNewRecord(P("C"));
  ASSERT_EQ(DocInitNewRecord(c), 0);
  ASSERT_EQ(DocInstall(c), 0);
  // Still 1: installing the newly made C did not call the hook.
  EXPECT_EQ(gCompletions, 1);
}

TEST_F(DocumentFileTest, MissingFileGivesTheStatusAndNoDocument) {
  FileSpec location = {};
  const std::string missing = dir_.file("none.k3d");
  TbFileSpecSetPath(&location, missing.c_str());
  SceneDoc doc = nullptr;
  EXPECT_NE(DocOpenScene(&location, &doc), 0);
  EXPECT_EQ(doc, nullptr);
}

}  // namespace

namespace {

TEST_F(DocumentTest, RenderSettingsRangeFollowsTheKeys) {
  SceneDoc a = NewDocument("A");
  RenderSetupRecord* setup = RenderSettingsNew();
  ASSERT_NE(setup, nullptr);
  // The new scene's only key is the light's at time 0: no range.
  ASSERT_EQ(DocRenderSettingsToPrefs(a, setup), 1);
  EXPECT_EQ(setup->rangeFlag, 0);
  EXPECT_FLOAT_EQ(setup->end1, 0.0f);
  EXPECT_EQ(setup->name[0], 1);
  EXPECT_EQ(setup->name[1], 'A');
  EXPECT_EQ(LoadLE16(*setup->views), 0u);  // no views
  // A key at 2 s sets the end and the range flag.
  EngSetCurrentTime(2.0f);
  // Sets a key on the light at the engine's current time. The time then goes back to 0, so the end
  // of 2.0 can only come from the keys.
  EngSetKeyNow(EngGetSceneRoot());
  EngSetCurrentTime(0.0f);
  ASSERT_EQ(DocRenderSettingsToPrefs(a, setup), 1);
  EXPECT_FLOAT_EQ(setup->end1, 2.0f);
  EXPECT_EQ(setup->rangeFlag, 1);
  // Here 1 is success and 0 is failure, unlike the document calls that return 0 when all went
  // well.
  EXPECT_EQ(DocRenderSettingsToPrefs(nullptr, setup), 0);
  RenderSettingsFree(setup);
}

}  // namespace
