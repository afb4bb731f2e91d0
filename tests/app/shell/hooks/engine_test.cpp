// The shell's hooks that need no frame, each through the call that uses
// it: cursors, the document commands' choosers and memory figure, the
// views a read document opens, the view slots, undo inserts, the idle
// redraw, waiting messages, the DXF chooser and the render questions.
#include <cstring>
#include <string>
#include <vector>

#include "app/edit/undorec.h"
#include "app/edit/vwredraw.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "mac/regions.h"
#include "platform/kernel/fileapi.h"
#include "platform/user/vkeys.h"
#include "platform/user/winuser.h"
#include "scene/rendercmd.h"
#include "scene/undo.h"
#include "tests/app/shell/hooks/fixture.h"

namespace {

using EngineHooksTest = ShellHooksTest;

std::string Text(const unsigned char* s) { return std::string((const char*)s + 1, s[0]); }

bool OnTopLevel(SceneObject* object) {
  for (SceneObject* o = EngGetSceneRoot(); o; o = o->next)
    if (o == object) return true;
  return false;
}

// Views of the list whose picture is out of date.
int OutOfDate() {
  int n = 0;
  for (View3D* v = EngGetViewList(); v; v = EngViewNext(v))
    if (v->port && v->shown && v->invalid && !EmptyRgn(v->invalid)) ++n;
  return n;
}

// Types a path into the next file dialog and confirms it.
void TypeIntoFileDialog(const std::string& path) {
  HeadlessTypeText(path.c_str());
  HeadlessKeyPress(VK_RETURN);
}

TEST_F(EngineHooksTest, CursorsAreTheStandardShapesAndTheLibrarysOwn) {
  struct Case {
    int16_t number;
    LPCSTR shape;
  } cases[] = {
      {kCursorArrow, IDC_ARROW}, {kCursorWait, IDC_WAIT}, {kCursorMove, IDC_SIZEALL}, {kCursorCross, IDC_CROSS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    TbSetCursorById(c.number);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, c.shape));
  }
  // A number above the standard ones is a cursor of the resource library.
  HCURSOR own = LoadCursorA(library_, MAKEINTRESOURCEA(21506));
  ASSERT_NE(own, nullptr);
  TbSetCursorById(21506);
  EXPECT_EQ(GetCursor(), own);
  // A number the library does not hold, or no library: the cursor stays.
  TbSetCursorById(kCursorCross);
  TbSetCursorById(1999);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_CROSS));
  TbSetResourceModule(nullptr);
  TbSetCursorById(21506);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_CROSS));
  TbSetResourceModule(library_);
}

TEST_F(EngineHooksTest, FreeMemoryIsASixtyFourBitFigureThatDoesNotWrap) {
  const int64_t free = AppFreeMemory();
  EXPECT_GT(free, kDocOpenMinFree);
  EXPECT_GT(DocFreeMemory(), kDocOpenMinFree);
  // The view layer's 32-bit figure is the same one held at the largest
  // 32-bit value, never a wrapped (negative or small) one.
  const int32_t bands = gVwHooks.freeMemory();
  EXPECT_GT(bands, (int32_t)kDocOpenMinFree);
  EXPECT_EQ(bands, free > (int64_t)INT32_MAX ? INT32_MAX : (int32_t)free);
  EXPECT_GE(free, (int64_t)bands);
  // File Open gets past its memory check to the file dialog, which is
  // cancelled.
  HeadlessKeyPress(VK_ESCAPE);
  EXPECT_EQ(DocFileMenu(kFileItemOpen), kDocCancelled);
}

TEST_F(EngineHooksTest, NewSaveAsAndOpenGoThroughTheProgramsChoosers) {
  ASSERT_EQ(DocFileMenu(kFileItemNew), 0);
  ASSERT_NE(DocGetCurrent(), nullptr);
  // The new scene has the standard bookmarks and its four views.
  EXPECT_EQ(BkmCount(BkmGetList()), 7);
  EXPECT_EQ(VwCount(EngGetViewList()), 4);

  // Save As: the scene type's default extension is added to a bare name.
  const std::string base = dir_.file("scene");
  TypeIntoFileDialog(base);
  ASSERT_EQ(DocFileMenu(kFileItemSaveAs), 0);
  const std::string saved = base + ".K3D";
  EXPECT_NE(GetFileAttributesA(saved.c_str()), INVALID_FILE_ATTRIBUTES);

  // The save chooser asks before it replaces a file: No keeps the dialog
  // up, Esc then cancels.
  HeadlessClearMessageBoxes();
  HeadlessQueueMessageBoxAnswer(IDNO);
  TypeIntoFileDialog(saved);
  HeadlessKeyPress(VK_ESCAPE);
  EXPECT_EQ(DocFileMenu(kFileItemSaveAs), kDocCancelled);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_NE(HeadlessMessageBoxes()[0].text.find("already exists"), std::string::npos);

  // Open reads the saved scene and makes it the current document.
  SceneDoc first = DocGetCurrent();
  TypeIntoFileDialog(saved);
  ASSERT_EQ(DocFileMenu(kFileItemOpen), 0);
  EXPECT_NE(DocGetCurrent(), first);
}

// The record keeps its bookmarks in the form the scene stream writes; the
// views work on handles.  A bookmark made in one document is saved with it,
// read back with it, and belongs to that document only.
TEST_F(EngineHooksTest, BookmarksTravelWithTheirDocument) {
  ASSERT_EQ(DocFileMenu(kFileItemNew), 0);
  Str255 name;
  name[0] = 5;
  std::memcpy(name + 1, "Above", 5);
  View3D* view = EngGetViewList();
  ASSERT_NE(view, nullptr);
  view->display.origin.y = 42.0f;
  ASSERT_EQ(BkmStoreView(name, view), 0);
  ASSERT_EQ(BkmCount(BkmGetList()), 8);
  const std::string path = dir_.file("marks.K3D");
  TypeIntoFileDialog(path);
  ASSERT_EQ(DocFileMenu(kFileItemSaveAs), 0);
  SceneDoc saved = DocGetCurrent();

  // A second new document has only the standard ones.
  ASSERT_EQ(DocFileMenu(kFileItemNew), 0);
  EXPECT_EQ(BkmCount(BkmGetList()), 7);
  EXPECT_EQ(BkmFindByName(name), nullptr);
  // Back in the first, its own is there again.
  DocMakeCurrent(saved);
  ASSERT_NE(BkmFindByName(name), nullptr);

  // Read back from the file.
  TypeIntoFileDialog(path);
  ASSERT_EQ(DocFileMenu(kFileItemOpen), 0);
  EXPECT_EQ(BkmCount(BkmGetList()), 8);
  Bookmark read = BkmFindByName(name);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ((*read)->camera.origin.y, 42.0f);
}

TEST_F(EngineHooksTest, AReadDocumentsViewsOpenInTheirPanes) {
  ASSERT_EQ(DocFileMenu(kFileItemNew), 0);
  const std::string path = dir_.file("views.K3D");
  TypeIntoFileDialog(path);
  ASSERT_EQ(DocFileMenu(kFileItemSaveAs), 0);
  TypeIntoFileDialog(path);
  ASSERT_EQ(DocFileMenu(kFileItemOpen), 0);
  // Kind 1 in the second pane, kind 3 in the third, kind 2 in the fourth
  // (where File > New put them), the camera view in the first; each on its
  // pane's window, titled, bound to the pane.
  int seen = 0;
  for (View3D* v = EngGetViewList(); v; v = EngViewNext(v)) {
    SCOPED_TRACE(v->kind);
    const int32_t position = v->kind == 1 ? 2 : v->kind == 2 ? 4 : v->kind == 3 ? 3 : 1;
    ASSERT_NE(v->port, nullptr);
    HWND pane = VwPaneWindow(position);
    EXPECT_EQ(v->port->window, pane);
    EXPECT_EQ(VwPaneView(position), v);
    char title[64] = {};
    GetWindowTextA(pane, title, sizeof title);
    if (v->kind == kViewKindCamera) {
      EXPECT_EQ(std::string(title), Text(v->name));
    } else {
      Str255 kind;
      TbGetString(kVwTxtMenuBase + v->kind, kind);
      EXPECT_EQ(std::string(title), Text(kind));
    }
    ++seen;
  }
  EXPECT_EQ(seen, 4);
}

TEST_F(EngineHooksTest, ViewSlotsAreTheCurrentDocuments) {
  ASSERT_EQ(DocFileMenu(kFileItemNew), 0);
  SceneDoc doc = DocGetCurrent();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(VwViewSlots(), reinterpret_cast<int16_t*>((*doc)->viewSlots));
  // A view opened now takes its slot from the document's table.
  View3D* v = EngGetViewList();
  ASSERT_NE(v, nullptr);
  VwSetViewOpen(v, 0);
  ASSERT_EQ(v->slot, -1);
  ASSERT_EQ(VwSetViewOpen(v, 1), 1);
  ASSERT_GE(v->slot, 0);
  EXPECT_EQ(reinterpret_cast<int16_t*>((*doc)->viewSlots)[v->slot], 1);
}

TEST_F(EngineHooksTest, LibraryInsertsAreUndoneAndUnlinksAreNot) {
  ASSERT_EQ(DocFileMenu(kFileItemNew), 0);
  UndoReset();
  SceneObject* item = EngNewObject(kObjCube);
  ASSERT_NE(item, nullptr);
  gDocHooks.insertObjectWithUndo(item);
  EXPECT_TRUE(OnTopLevel(item));
  EXPECT_EQ(UndoLastKind(), 12);
  UndoUndo();
  EXPECT_FALSE(OnTopLevel(item));
  UndoRedo();
  ASSERT_TRUE(OnTopLevel(item));

  UndoReset();
  gDocHooks.unlinkObjectNoUndo(item);
  EXPECT_FALSE(OnTopLevel(item));
  EXPECT_EQ(UndoCount(), 0);
  EngDeleteObjectChain(item);
}

TEST_F(EngineHooksTest, IdleRedrawsOneOutOfDateViewPerCallAndNothingWithoutADocument) {
  ASSERT_EQ(DocFileMenu(kFileItemNew), 0);
  EngInvalidateAllViews();
  const int stale = OutOfDate();
  ASSERT_GE(stale, 2);
  TbSetModeFlags(MODE_NO_DOCUMENT, 1);
  TbIdleTasks();
  EXPECT_EQ(OutOfDate(), stale);
  TbSetModeFlags(MODE_NO_DOCUMENT, 0);
  for (int left = stale - 1; left >= 0; --left) {
    TbIdleTasks();
    EXPECT_EQ(OutOfDate(), left);
  }
}

TEST_F(EngineHooksTest, MessageWaitingLooksWithoutTakingTheMessage) {
  HWND w = TopLevel();
  Pump();
  MSG m;
  EXPECT_EQ(gRndRayHooks.messageWaiting(), 0);
  EXPECT_EQ(gPvwHooks.messageWaiting(), 0);
  PostMessageA(w, WM_USER + 5, 0, 0);
  EXPECT_EQ(gRndRayHooks.messageWaiting(), 1);
  EXPECT_EQ(gPvwHooks.messageWaiting(), 1);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)(WM_USER + 5));
  // A key typed ahead: outside a render the ray-traced view gives way to
  // it (the program's loop handles it at once, the trace goes on after);
  // while a render or playback runs its frames the key waits for the
  // program's loop, and the view does not yield to it at every step (the
  // render's pump would not take it).  A preview drawn in idle time yields.
  PostMessageA(w, WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(gRndRayHooks.messageWaiting(), 1);
  EXPECT_EQ(gPvwHooks.messageWaiting(), 1);
  TbSetModeFlags(MODE_RENDERING, 1);
  EXPECT_EQ(gRndRayHooks.messageWaiting(), 0);
  EXPECT_EQ(gPvwHooks.messageWaiting(), 1);
  PostMessageA(w, WM_KEYUP, VK_ESCAPE, 0);
  EXPECT_EQ(gRndRayHooks.messageWaiting(), 1);
  TbSetModeFlags(MODE_RENDERING, 0);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(EngineHooksTest, TheRedrawProgressIsTimedOnTheKernelClock) {
  KernelClockSetManual(true);
  const uint32_t start = gVwHooks.tickCount();
  KernelClockAdvance(40);
  EXPECT_EQ(gVwHooks.tickCount() - start, 40u);
  KernelClockSetManual(false);
}

TEST_F(EngineHooksTest, DxfChooserAnswersTheTypedFileOrNothing) {
  const std::string drawing = dir_.file("part.dxf");
  testsupport::WriteFileBytes(drawing, "0\nEOF\n");
  const char filters[] = "Drawings\0*.dxf\0\0";
  Str255 title;
  title[0] = 6;
  std::memcpy(title + 1, "Import", 6);
  char path[260];
  TypeIntoFileDialog(drawing);
  ASSERT_EQ(gDxfHooks.chooseFile(title, filters, dir_.path().c_str(), path, sizeof path), 1);
  EXPECT_EQ(std::string(path), drawing);
  HeadlessKeyPress(VK_ESCAPE);
  EXPECT_EQ(gDxfHooks.chooseFile(title, filters, dir_.path().c_str(), path, sizeof path), 0);
  EXPECT_EQ(path[0], 0);
}

TEST_F(EngineHooksTest, StoppingARunningRenderAsksAlert176) {
  struct Case {
    int answer;
    int32_t stop;
  } cases[] = {{IDOK, 1}, {IDCANCEL, 0}};
  Str255 expected;
  TbGetString(176, expected);
  for (const Case& c : cases) {
    HeadlessClearMessageBoxes();
    HeadlessQueueMessageBoxAnswer(c.answer);
    EXPECT_EQ(gRenderHooks.confirmStopRender(), c.stop);
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, Text(expected));
  }
}

TEST_F(EngineHooksTest, RenderSettingsAndTheOutputFrameComeFromTheCurrentBlock) {
  ViewRenderBlock block;
  RsGetCurrentBlock(&block);
  block.rect[0] = 10;   // top
  block.rect[1] = 20;   // left
  block.rect[2] = 250;  // bottom
  block.rect[3] = 340;  // right
  RsSetCurrentBlock(&block);
  int16_t w = 0, h = 0;
  ASSERT_EQ(gRndViewHooks.outputSize(&w, &h), 1);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  // Without a document there is nothing to render.
  MovRenderSettings settings{};
  EXPECT_EQ(gRenderHooks.fetchRenderSettings(&settings), 0);
  ASSERT_EQ(DocFileMenu(kFileItemNew), 0);
  ASSERT_EQ(gRenderHooks.fetchRenderSettings(&settings), 1);
  EXPECT_EQ(settings.width, 320);
  EXPECT_EQ(settings.height, 240);
  // An empty output rectangle draws no output frame.
  block.rect[2] = block.rect[0];
  RsSetCurrentBlock(&block);
  EXPECT_EQ(gRndViewHooks.outputSize(&w, &h), 0);
}

}  // namespace
