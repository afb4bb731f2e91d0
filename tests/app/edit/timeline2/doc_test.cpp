// The time line in the documents: listeners registered once, each open
// document keeping its rows, first row and key selection across switches,
// the events that reach it while a view is drawn, the stored rows of a
// saved scene, and the disposal of a record that is not current.
#include "tl2fixture.h"

#include "app/edit/vwmarks.h"
#include "mac/files.h"
#include "scene/dochooks.h"
#include "scene/stream.h"
#include "tests/support/testsupport.h"

namespace tl2 {
namespace {

class DocTest : public TimeLine2Test {
 protected:
  // A new current document with A (children A1, A2) and B, each keyed.
  SceneDoc NewDoc(const char* name) {
    Str255 n;
    n[0] = (unsigned char)std::strlen(name);
    std::memcpy(n + 1, name, n[0]);
    SceneDoc doc = DocNewRecord(n);
    EXPECT_NE(doc, nullptr);
    DocListAdd(doc);
    DocMakeCurrent(doc);
    SceneObject* a = Add(std::string(name) + "A");
    Add(std::string(name) + "A1", a);
    Add(std::string(name) + "A2", a);
    SceneObject* b = Add(std::string(name) + "B");
    Key(a, 1.0f, 0);
    Key(b, 2.0f, 1);
    // Objects made by hand announce nothing: the rows are built again.
    if (TlGetMacWindow()) TlRebuild();
    return doc;
  }
  static std::vector<std::string> Rows() {
    std::vector<std::string> out;
    int32_t n = 0;
    TlRowCount(&n);
    for (int32_t r = 0; r < n; ++r) {
      SceneObject* o = TlRowObject(r);
      out.push_back(o ? std::string((const char*)o->name + 1, o->name[0]) : "?");
    }
    return out;
  }
  static int32_t FreeSlots(int32_t event) {
    int32_t n = 0;
    while (NtfAddListener(event, [](int16_t, void*) { return 0; }) == 0) ++n;
    return n;
  }
};

using Names = std::vector<std::string>;

TEST_F(DocTest, ListenersAreRegisteredOncePerRun) {
  Open();
  TlCloseWindow();
  ASSERT_EQ(TlOpen(), 0);
  ASSERT_EQ(TlOpen(), 0);
  for (int32_t e : kTlDocEvents) EXPECT_EQ(FreeSlots(e), 3) << "event " << e;
  // 18 and 19 carry the corner's and the ruler's listeners.
  EXPECT_EQ(FreeSlots(kTlEventTimeChanged), 2);
  EXPECT_EQ(FreeSlots(kTlEventPlaybackFrame), 2);
}

TEST_F(DocTest, EachDocumentKeepsItsRowsFirstRowAndKeySelection) {
  SceneDoc one = NewDoc("x");
  Open();
  ASSERT_EQ(Rows(), (Names{"xA", "xB"}));
  TlExpandRow(0);
  SceneObject* xb = TlRowObject(3);
  ASSERT_NE(xb, nullptr);
  TlSelectKey(xb, xb->keys, 3);
  TlSetFirstRow(1);
  SceneDoc two = NewDoc("y");
  EXPECT_EQ(Rows(), (Names{"yA", "yB"}));
  EXPECT_EQ(TlGetSelection(), nullptr);
  EXPECT_EQ(TlGetFirstRow(), 0);
  SceneObject* yb = TlRowObject(1);
  TlSelectKey(yb, yb->keys, 1);
  DocMakeCurrent(one);
  EXPECT_EQ(Rows(), (Names{"xA", "xA1", "xA2", "xB"}));
  EXPECT_EQ(TlGetFirstRow(), 1);
  ASSERT_NE(TlGetSelection(), nullptr);
  EXPECT_EQ(TlGetSelection()->key, xb->keys);
  EXPECT_EQ(TlEntryCount(TlGetSelection()), 1);
  DocMakeCurrent(two);
  EXPECT_EQ(Rows(), (Names{"yA", "yB"}));
  ASSERT_NE(TlGetSelection(), nullptr);
  EXPECT_EQ(TlGetSelection()->key, yb->keys);
  // The same record made current again keeps its lists whole (its block
  // is refreshed from the live lists), also after a rebuild.
  TlRebuild();
  TlExpandRow(0);
  DocMakeCurrent(two);
  EXPECT_EQ(Rows(), (Names{"yA", "yA1", "yA2", "yB"}));
}

TEST_F(DocTest, DisposingARecordThatIsNotCurrentLeavesTheCurrentRows) {
  NewDoc("x");
  Open();
  SceneObject* xb = TlRowObject(1);
  TlSelectKey(xb, xb->keys, 1);
  // A record read but never made current (a failed open) goes away.
  Str255 name = {4, 'f', 'a', 'i', 'l'};
  SceneDoc failed = DocNewRecord(name);
  ASSERT_NE(failed, nullptr);
  DocDispose(failed);
  EXPECT_EQ(Rows(), (Names{"xA", "xB"}));
  ASSERT_NE(TlGetSelection(), nullptr);
  EXPECT_EQ(TlGetSelection()->key, xb->keys);
}

TEST_F(DocTest, AKeyDeletedWhileAViewIsDrawnLeavesTheSelection) {
  NewDoc("x");
  VwRegisterListeners();
  Open();
  SceneObject* xb = TlRowObject(1);
  TlSelectKey(xb, xb->keys, 1);
  TbSetModeFlags(MODE_VIEW_DRAWING, 1);
  KeyDeleteRecord r{xb, xb->keys, 2.0f};
  NtfBroadcast(16, &r);
  TbSetModeFlags(MODE_VIEW_DRAWING, 0);
  EXPECT_EQ(TlGetSelection(), nullptr);
  EXPECT_FALSE(EngKeyPicked(xb->keys));
}

TEST_F(DocTest, AnEmptySectionGivesNoRowsAndAnOlderStreamStartsCollapsed) {
  // No stored entries and no objects: no rows.
  Str255 n = {1, 'e'};
  SceneDoc empty = DocNewRecord(n);
  DocListAdd(empty);
  DocMakeCurrent(empty);
  Open();
  EXPECT_EQ(Rows(), Names{});
  // A scene without a stored section (before 252): parents collapsed.
  NewDoc("x");
  EXPECT_EQ(Rows(), (Names{"xA", "xB"}));
}

TEST_F(DocTest, SavedCollapsedRowsComeBackWithTheScene) {
  SceneDoc one = NewDoc("x");
  Open();
  TlExpandRow(0);
  ASSERT_EQ(Rows(), (Names{"xA", "xA1", "xA2", "xB"}));
  // The save refreshes the document's plain list through the documents'
  // hook and the stream writes it; reading the file gives the entries to
  // the new record.
  testsupport::ScratchDir dir;
  const std::string path = dir.file("rows.k3d");
  TbFileSpecSetPath(&(*one)->file, path.c_str());
  (*one)->hasFile = 1;
  gDocHooks.saveTimeLineState = TlSaveDocState;
  ASSERT_EQ(DocSaveCurrent(nullptr), 0);
  gDocHooks.saveTimeLineState = nullptr;
  ASSERT_EQ((*one)->timelineCount, 4);
  FileSpec location{};
  TbFileSpecSetPath(&location, path.c_str());
  SceneDoc back = nullptr;
  ASSERT_EQ(DocOpenScene(&location, &back), 0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ((*back)->timelineCount, 4);
  DocListAdd(back);
  DocMakeCurrent(back);
  EXPECT_EQ(Rows(), (Names{"xA", "xA1", "xA2", "xB"}));
  EXPECT_EQ((*back)->timelineEntries, nullptr);  // taken over by the rows
  // Collapsed again in the first document: that one is unchanged.
  TlCollapseRow(0);
  DocMakeCurrent(one);
  EXPECT_EQ(Rows(), (Names{"xA", "xA1", "xA2", "xB"}));
}

}  // namespace
}  // namespace tl2

namespace tl2 {
namespace {

class DocShutdownTest : public TimeLine2Test {};

TEST_F(DocShutdownTest, DocumentsClosedAfterTheShutDownBuildNoRows) {
  Str255 a = {1, 'a'}, b = {1, 'b'};
  SceneDoc one = DocNewRecord(a);
  DocListAdd(one);
  DocMakeCurrent(one);
  Add("x");
  Open();
  SceneDoc two = DocNewRecord(b);
  DocListAdd(two);
  DocMakeCurrent(two);
  EXPECT_NE(TlDocState(one), nullptr);
  TlShutdown();
  EXPECT_EQ(TlDocState(one), nullptr);
  EXPECT_EQ(TlDocState(two), nullptr);
  // Closing makes the first one current again: nothing is built for it.
  DocCloseCurrent();
  EXPECT_EQ(TlGetObjectList(), nullptr);
  EXPECT_EQ(TlDocState(one), nullptr);
}

}  // namespace
}  // namespace tl2
