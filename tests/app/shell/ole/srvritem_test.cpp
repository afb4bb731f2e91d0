// The scene's server item: native data after the document's (count and
// movie name) with the count checked, the picture and its extent, Copy on
// the clipboard, and the verbs with their exceptions.
#include "app/shell/srvritem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/shell/scenedoc.h"
#include "mac/appstate.h"
#include "mac/offscreen.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/globalmem.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/cdc.h"
#include "platform/mfc/memfile.h"
#include "platform/user/clipboard.h"
#include "platform/user/headless.h"
#include "scene/document.h"
#include "scene/rendercmd.h"
#include "tests/scene/render/fixture.h"
#include "tests/support/testsupport.h"

namespace {

// The hooks are lambdas without captures, so the answers they give and the calls they record live
// in this one global. SetUp replaces it with a fresh value, and the tests that loop over play and
// verb cases replace it again for each case.
struct Script {
  std::vector<int32_t> answers;  // alert 208's answers, in order (then Cancel)
  int32_t asked = 0;
  int32_t renders = 0;
  int32_t waitBegun = 0, waitEnded = 0;
  std::vector<std::string> played;
  std::string renderTo;  // the render's movie file; empty: the render fails
  // Null until MakePicture runs. The picture hook then answers null, and Copy puts no CF_DIB on
  // the clipboard.
  GrafPort* picture = nullptr;
};
Script gScript;
// The document that receives a movie name from the render's hook; null between tests, when the
// hook does nothing.
CSceneDoc* gMovieDoc = nullptr;
MovRenderSettings gSettings;

// Lowest byte first, built by shifts so that the machine's own byte order plays no part: 1025
// gives the bytes 01 04 00 00.
std::string Le32(uint32_t n) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += (char)(n >> (8 * i));
  return s;
}

// Gives each test a current scene record, a shell document over it and hooks that answer from
// gScript. The dialog, the player and the wait cursor are faked, while the render hook runs the
// real MovRender, so a rendered movie is a file on disk.
class SrvrItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserResetState();
    KernelClockSetManual(true);
    scene_ = new rendertest::Scene();
    TbInitObjectRegistry();
    gScript = Script{};
    gSrvrItemHooks = SrvrItemHooks{};
    gSrvrItemHooks.picture = [] { return gScript.picture; };
    gSrvrItemHooks.askNoMovie = [] {
      // The number of earlier asks picks the answer, and past the end of the list the answer is 0,
      // Cancel. A verb that asks again after a failed render therefore comes to an end: with {1}
      // the first ask gets 1 and the second gets 0.
      const size_t k = (size_t)gScript.asked++;
      return k < gScript.answers.size() ? gScript.answers[k] : 0;
    };
    gSrvrItemHooks.renderMovie = [] {
      ++gScript.renders;
      // With no file name nothing is rendered and no movie name reaches the document, which is how
      // a test plays out a failed render.
      if (!gScript.renderTo.empty()) MovRender(gScript.renderTo.c_str(), nullptr, 0);
    };
    gSrvrItemHooks.play = [](const char* movie) {
      gScript.played.push_back(movie);
      return 1;
    };
    gSrvrItemHooks.beginWaitCursor = [] { ++gScript.waitBegun; };
    gSrvrItemHooks.endWaitCursor = [] { ++gScript.waitEnded; };
    gSceneDocHooks = SceneDocHooks{};
    gSettings = MovRenderSettings{};
    gSettings.width = 8;
    gSettings.height = 4;
    gSettings.framesPerSecond = 10;
    gSettings.end1 = 5.0f;
    gSettings.end2 = 0.1f;
    gSettings.qualityCode = 5;
    gSettings.flagB = 1;
    gSettings.outputKind = 4;
    gSettings.outputScale = 1.0f;
    gSettings.mode = 3;
    gSettings.depth = 24;
    gRenderHooks.fetchRenderSettings = [](MovRenderSettings* out) {
      *out = gSettings;
      return (int32_t)1;
    };
    MovSetRangeMode(3);
    MovSetStartTime(0.0f);
    MovSetEndTime(0.1f);
    // The way a finished movie's path gets into the shell document, from which the item then takes
    // it. The check for null covers calls outside a test's lifetime.
    gMovieHooks.setDocumentMovieName = [](const char* path) {
      if (gMovieDoc) gMovieDoc->SetMovieName(path);
    };
    // A Pascal string: the length byte comes first and no zero ends it.
    Str255 name;
    name[0] = 5;
    std::memcpy(name + 1, "Scene", 5);
    record_ = DocNewRecord(name);
    ASSERT_NE(record_, nullptr);
    // The record has to be listed and current, with the no-document flag cleared, before the shell
    // document is made, so that scene code called by the tests finds an open scene.
    DocListAdd(record_);
    DocSetCurrent(record_);
    TbSetModeFlags(MODE_NO_DOCUMENT, 0);
    doc_ = new CSceneDoc();
    gMovieDoc = doc_;
  }
  void TearDown() override {
    // Cleared before the delete, so the movie name hook can't reach a deleted document.
    gMovieDoc = nullptr;
    delete doc_;
    if (picture_) DisposeGWorld(picture_);
    // 0xFFFF is the answer for a record that is not in the list; such a record is not disposed of
    // here.
    if (DocIndexOf(record_) != 0xFFFF) {
      DocListRemove(record_);
      SceneDocRecord& r = **record_;
      // The links are cleared before DocDispose, which then has no scene objects to reach through
      // this record. The scene fixture itself is deleted further down.
      r.sceneRoot = nullptr;
      r.lights = nullptr;
      r.views = nullptr;
      r.selected = nullptr;
      r.surfaces = nullptr;
      r.newObjectSurface = nullptr;
      r.outlines = nullptr;
      r.bookmarks = nullptr;
      DocDispose(record_);
    }
    DocListReset();
    gSceneDocHooks = SceneDocHooks{};
    gSrvrItemHooks = SrvrItemHooks{};
    TbFreeObjectRegistry();
    delete scene_;
    UserResetState();
    KernelClockSetManual(false);
  }

  // A picture of w x h whose pixel (x, y) has the colour Colour(x, y).
  void MakePicture(int w, int h) {
    // Overwrites picture_, so a test that makes several pictures must dispose of the former one
    // first. A failed assertion here leaves only this helper; the calling test goes on.
    RECT r{0, 0, w, h};
    ASSERT_EQ(NewGWorld(&picture_, 24, &r, nullptr, nullptr, 0), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) SetPixel(picture_->dc, x, y, Colour(x, y));
    // GDI may batch the SetPixel calls; the flush gets them into the picture's memory before
    // anything reads its bits directly.
    GdiFlush();
    // Handed to the hook last, once the pixels are there. A test that replaces gScript afterwards
    // loses this link.
    gScript.picture = picture_;
  }
  // Red follows x, green follows y and blue mixes both, so a shifted, mirrored or swapped picture
  // gives wrong colours. Pixel (255, 100) is red 255, green 100, blue (1785 + 300) % 256 = 37. The
  // pattern repeats every 256 pixels in either direction.
  static COLORREF Colour(int x, int y) { return RGB(x % 256, y % 256, (x * 7 + y * 3) % 256); }

  // The item's Serialize into memory; the bytes.
  static std::string Store(CVexaSrvrItem* item) {
    CMemFile memory(1024);
    {
      // With bNoFlushOnDelete the destructor writes nothing, so the explicit Close is what moves
      // the last buffered bytes into memory. If Serialize throws, the half-filled buffer is
      // dropped rather than written while unwinding.
      CArchive ar(&memory, CArchive::store | CArchive::bNoFlushOnDelete, 512);
      item->Serialize(ar);
      ar.Close();
    }
    std::string bytes(memory.GetLength(), '\0');
    // Writing left the file position at the end; without the seek the read would get nothing.
    memory.SeekToBegin();
    if (!bytes.empty()) memory.Read(bytes.data(), (UINT)bytes.size());
    return bytes;
  }
  // Loads the bytes into the item; false when the archive exception came.
  static bool Load(CVexaSrvrItem* item, const std::string& bytes) {
    // The file works directly on the string's buffer, without a copy, so the string must outlive
    // it. Loading only reads, which is why the const can be cast away.
    CMemFile memory((BYTE*)bytes.data(), (UINT)bytes.size());
    try {
      CArchive ar(&memory, CArchive::load);
      item->Serialize(ar);
      ar.Close();
      return true;
    } catch (CArchiveException* e) {
      // The exception is caught by pointer and has to be released with Delete. Other exception
      // types are not caught and fail the test.
      e->Delete();
      return false;
    }
  }

  rendertest::Scene* scene_ = nullptr;
  SceneDoc record_ = nullptr;
  CSceneDoc* doc_ = nullptr;
  GWorldPtr picture_ = nullptr;
  testsupport::ScratchDir dir_;
};

// --- Native data -------------------------------------------------------------------------------

TEST_F(SrvrItemTest, EmbeddedItemIsMadeOnceAndGoesWithItsDocument) {
  CVexaSrvrItem* item = SceneDocEmbeddedItem(doc_);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(SceneDocEmbeddedItem(doc_), item);
  EXPECT_TRUE(item->IsEmbeddedItem());
  EXPECT_EQ(item->GetDocument(), doc_);
  // Released for good, it deletes itself; the next ask makes another.
  item->ExternalAddRef();
  // The item has deleted itself once this returns 0, so the pointer must not be used below.
  EXPECT_EQ(item->ExternalRelease(), 0u);
  EXPECT_EQ(doc_->PeekEmbeddedItem(), nullptr);
  EXPECT_EQ(doc_->GetItemCount(), 0);
  CVexaSrvrItem* again = SceneDocEmbeddedItem(doc_);
  ASSERT_NE(again, nullptr);
  // A second item of the same document is not the embedded one.
  CVexaSrvrItem* other = new CVexaSrvrItem(doc_);
  EXPECT_FALSE(other->IsEmbeddedItem());
  EXPECT_EQ(doc_->GetItemCount(), 2);
  // Both go with the document (the leak check sees it).
}

TEST_F(SrvrItemTest, EmbeddedItemWritesTheDocumentThenCountAndNameAndReadsBack) {
  // Four different bytes, so a wrong byte order or a truncated word would show.
  doc_->SetFileWord(0xA1B2C3D4u);
  doc_->SetMovieName("/movies/scene.avi");
  CVexaSrvrItem* item = SceneDocEmbeddedItem(doc_);
  const std::string bytes = Store(item);
  // The document's native data opens the block, its item count still 0.
  SceneNativeHeader header;
  ASSERT_EQ(SceneParseNative((const uint8_t*)bytes.data(), bytes.size(), &header), 0);
  EXPECT_EQ(header.fileWord, 0xA1B2C3D4u);
  EXPECT_EQ(header.itemCount, 0u);
  // The item's part closes it: the name's length + 1, the name and its zero.
  const std::string name = "/movies/scene.avi";
  // For this name of 17 characters the count is 18 and the whole tail is 4 + 17 + 1 = 22 bytes.
  const std::string tail = Le32((uint32_t)name.size() + 1) + name + std::string(1, '\0');
  // Without this check a short result would make the subtraction below wrap to a huge offset.
  ASSERT_GT(bytes.size(), tail.size());
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);

  CSceneDoc other;
  CVexaSrvrItem* read = SceneDocEmbeddedItem(&other);
  ASSERT_TRUE(Load(read, bytes));
  EXPECT_EQ(std::string(read->GetMovieName()), name);
  EXPECT_EQ(other.GetFileWord(), 0xA1B2C3D4u);
  EXPECT_EQ(std::string(other.GetMovieName()), name);
  EXPECT_NE(other.GetPendingRecord(), nullptr);
}

TEST_F(SrvrItemTest, EmptyNameWritesCountOneAndLoadsWithTheDocumentsMovieName) {
  // Neither a movie nor a path: count 1 and no name bytes.
  CVexaSrvrItem item(doc_);
  EXPECT_EQ(Store(&item), Le32(1));

  doc_->SetMovieName("/m/last.avi");
  CVexaSrvrItem read(doc_);
  // A count of 1 stands for a name of no characters, and the item then takes the document's movie
  // name.
  ASSERT_TRUE(Load(&read, Le32(1)));
  EXPECT_EQ(std::string(read.GetMovieName()), "/m/last.avi");

  // An embedded scene that never rendered loads back with its document's
  // movie name too (here the one its native data holds).
  CVexaSrvrItem* embedded = SceneDocEmbeddedItem(doc_);
  doc_->SetMovieName("");
  const std::string bytes = Store(embedded);
  EXPECT_EQ(bytes.substr(bytes.size() - 4), Le32(1));
  CSceneDoc other;
  other.SetMovieName("ignored: the native data sets it");
  CVexaSrvrItem* back = SceneDocEmbeddedItem(&other);
  ASSERT_TRUE(Load(back, bytes));
  EXPECT_EQ(std::string(back->GetMovieName()), std::string(other.GetMovieName()));
  // Taking the pending record passes it to the caller, so the test has to dispose of it.
  if (SceneDoc made = other.TakePendingRecord()) DocDispose(made);
}

TEST_F(SrvrItemTest, StoredNameFallsBackToTheMovieThenThePath) {
  // The item's own name wins, then the document's movie, then its path. The second case has only
  // the path, so "/s/b.k3d" is stored with count 8 + 1 = 9.
  struct Case {
    const char* movie;
    const char* path;
    const char* own;
    const char* stored;
  } cases[] = {
      {"/m/a.avi", "/s/a.k3d", "", "/m/a.avi"},
      {"", "/s/b.k3d", "", "/s/b.k3d"},
      {"/m/c.avi", "/s/c.k3d", "/own.avi", "/own.avi"},
  };
  for (const Case& c : cases) {
    CSceneDoc doc;
    doc.SetMovieName(c.movie);
    // FALSE keeps the path out of the recent file list.
    doc.SetPathName(c.path, FALSE);
    CVexaSrvrItem item(&doc);
    item.SetMovieName(c.own);
    const std::string name = c.stored;
    EXPECT_EQ(Store(&item), Le32((uint32_t)name.size() + 1) + name + std::string(1, '\0')) << c.stored;
    // Storing has a side effect: the name that was chosen stays in the item.
    EXPECT_EQ(std::string(item.GetMovieName()), name);
  }
}

TEST_F(SrvrItemTest, ItemPartReaderChecksItsCount) {
  // 1023 characters and the zero make 1024, the largest count that is accepted.
  const std::string name1023(1023, 'n');
  // The count includes the ending zero and must be covered by the bytes after it. The last counted
  // byte is dropped whatever it is, so count 4 with "abcd" gives "abc". The huge count matters
  // because 0xFFFFFFF0 read as a signed number is -16, which would pass a plain upper limit.
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
    std::string name;  // when it loads
  } cases[] = {
      {"count 0", Le32(0), true, "/doc/movie.avi"},
      {"count 1", Le32(1), true, "/doc/movie.avi"},
      {"name with its zero", Le32(4) + std::string("abc\0", 4), true, "abc"},
      {"name without its zero ends at n - 1", Le32(4) + "abcd", true, "abc"},
      {"an early zero ends the name", Le32(5) + std::string("ab\0cd", 5), true, "ab"},
      {"count 1024", Le32(1024) + name1023 + std::string(1, '\0'), true, name1023},
      {"count 1025", Le32(1025) + std::string(1025, 'x'), false, ""},
      {"count above the data", Le32(10) + "short", false, ""},
      {"a huge count", Le32(0xFFFFFFF0u) + "x", false, ""},
      {"no count", std::string("\1\0", 2), false, ""},
      {"nothing", std::string(), false, ""},
  };
  doc_->SetMovieName("/doc/movie.avi");
  for (const Case& c : cases) {
    CVexaSrvrItem item(doc_);
    // A marker: a refused load must leave it, while counts 0 and 1 must replace it with the
    // document's movie name.
    item.SetMovieName("before");
    EXPECT_EQ(Load(&item, c.bytes), c.loads) << c.what;
    EXPECT_EQ(std::string(item.GetMovieName()), c.loads ? c.name : std::string("before")) << c.what;
    // The raw reader answers the same.
    std::string name;
    size_t used = 0;
    // 0 means the bytes were accepted. Only acceptance is compared, because the movie name that
    // stands in for counts 0 and 1 comes from the document, not from these bytes.
    EXPECT_EQ(SrvrItemParseName((const uint8_t*)c.bytes.data(), c.bytes.size(), &name, &used) == 0, c.loads)
        << c.what;
  }
}

TEST_F(SrvrItemTest, RefusedCountAfterTheDocumentsPartLoadsNothing) {
  doc_->SetFileWord(77);
  doc_->SetMovieName("/m/x.avi");
  std::string bytes = Store(SceneDocEmbeddedItem(doc_));
  // The count made larger than what follows it, then one above 1024.
  const std::string tail = Le32(9) + "/m/x.avi" + std::string(1, '\0');
  ASSERT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
  for (uint32_t count : {10u, 1025u}) {
    // Only the four count bytes change; the document's part in front stays valid. Nine bytes
    // follow the count, so 10 asks for one too many, and 1025 breaks the upper limit. The refusal
    // thus comes after a good document part, and the checks below show that none of that part was
    // applied.
    std::string bad = bytes.substr(0, bytes.size() - tail.size()) + Le32(count) + tail.substr(4);
    CSceneDoc other;
    other.SetFileWord(5);
    other.SetMovieName("kept.avi");
    CVexaSrvrItem* item = SceneDocEmbeddedItem(&other);
    EXPECT_FALSE(Load(item, bad)) << count;
    EXPECT_EQ(other.GetPendingRecord(), nullptr) << count;
    EXPECT_EQ(other.GetFileWord(), 5u) << count;
    EXPECT_EQ(std::string(other.GetMovieName()), "kept.avi") << count;
    EXPECT_EQ(std::string(item->GetMovieName()), "") << count;
  }
}

TEST_F(SrvrItemTest, CopyIsNoSave) {
  // A modified scene without a file stays modified and without a file:
  // the close still asks, and Save still asks for a name.
  DocMarkModified();
  ASSERT_EQ((*record_)->hasFile, 0);
  ASSERT_TRUE(SceneDocEmbeddedItem(doc_)->CopyToClipboard());
  EXPECT_TRUE(doc_->IsModified());
  EXPECT_EQ((*record_)->modified, 1);
  EXPECT_EQ((*record_)->hasFile, 0);
  // The other direction: copying an unchanged scene must not mark it as changed.
  DocClearModified();
  ASSERT_TRUE(SceneDocEmbeddedItem(doc_)->CopyToClipboard());
  EXPECT_FALSE(doc_->IsModified());
}

TEST_F(SrvrItemTest, SceneFileWrittenAfterACopyOpensAgain) {
  doc_->SetMovieName("/m/copied.avi");
  // The copy makes the embedded item, so the document owns an item when the file is written. The
  // file must still be one that OnOpenDocument accepts.
  ASSERT_TRUE(SceneDocEmbeddedItem(doc_)->CopyToClipboard());
  const std::string path = dir_.file("after.k3d");
  ASSERT_TRUE(doc_->SaveMovieFile(path.c_str()));
  CSceneDoc other;
  ASSERT_TRUE(other.OnOpenDocument(path.c_str()));
  if (SceneDoc made = other.TakePendingRecord()) DocDispose(made);
}

// --- The picture ---------------------------------------------------------------------------------

TEST_F(SrvrItemTest, ExtentIsPixelsTimes2500OverPixelsPerInch) {
  HDC screen = GetDC(nullptr);
  // The expected extents below are worked out for 96 pixels per inch, so another resolution has to
  // stop the test here.
  ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  ReleaseDC(nullptr, screen);
  // The division drops the fraction: 400 * 2500 / 96 is 10416.67 and gives 10416, 300 gives 7812
  // from 7812.5, and 2 gives 52 from 52.08.
  struct Case {
    int w, h;
    LONG cx, cy;
  } cases[] = {{400, 300, 10416, 7812}, {96, 48, 2500, 1250}, {2, 2, 52, 52}};
  for (const Case& c : cases) {
    if (picture_) DisposeGWorld(picture_);
    // Cleared so that TearDown doesn't dispose of the old picture a second time if making the next
    // one fails.
    picture_ = nullptr;
    MakePicture(c.w, c.h);
    CVexaSrvrItem item(doc_);
    CSize size;
    EXPECT_TRUE(item.OnGetExtent(DVASPECT_CONTENT, size));
    EXPECT_EQ(size.cx, c.cx) << c.w;
    EXPECT_EQ(size.cy, c.cy) << c.h;
    // Other aspects are the base's: none.
    EXPECT_FALSE(item.OnGetExtent(DVASPECT_ICON, size));
  }
}

TEST_F(SrvrItemTest, DrawIntoAContextOfThePicturesSizeReproducesIt) {
  MakePicture(400, 300);
  HDC memory = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  // The negative height makes the bitmap top-down. Its size equals the picture's, so drawing needs
  // no scaling and pixels can be compared one to one.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 400, -300, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  // Kept to be selected back at the end, since a bitmap can't be deleted while a context still
  // holds it.
  HGDIOBJ former = SelectObject(memory, bitmap);
  // Gives the stretch mode a known value for the check after drawing.
  SetStretchBltMode(memory, BLACKONWHITE);
  CVexaSrvrItem item(doc_);
  CSize size;
  {
    CDC dc;
    dc.Attach(memory);
    // The size is a result here: it goes in unset and comes back as the picture's extent.
    EXPECT_TRUE(item.OnDraw(&dc, size));
    // The CDC would delete an attached context in its destructor; detaching keeps it for the pixel
    // and mode checks below.
    dc.Detach();
  }
  EXPECT_EQ(size.cx, 10416);
  EXPECT_EQ(size.cy, 7812);
  // The four corners catch a picture that is shifted, flipped or scaled; the other two points
  // check the inside.
  for (POINT p : {POINT{0, 0}, POINT{399, 0}, POINT{0, 299}, POINT{399, 299}, POINT{123, 217}, POINT{255, 100}})
    EXPECT_EQ(GetPixel(memory, p.x, p.y), Colour(p.x, p.y)) << p.x << "," << p.y;
  // The context's modes are given back.
  EXPECT_EQ(GetMapMode(memory), MM_TEXT);
  EXPECT_EQ(GetStretchBltMode(memory), BLACKONWHITE);
  SelectObject(memory, former);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

TEST_F(SrvrItemTest, CopyPutsNativeDataPictureAndExtentOnTheClipboard) {
  MakePicture(40, 30);
  doc_->SetMovieName("/m/clip.avi");
  // Something there before goes.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The clipboard takes moveable global memory. The three bytes are "hi" and its zero.
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 3);
  std::memcpy(GlobalLock(text), "hi", 3);
  GlobalUnlock(text);
  // From here on the clipboard owns the block, so the test doesn't free it.
  SetClipboardData(CF_TEXT, text);
  CloseClipboard();

  CVexaSrvrItem* item = SceneDocEmbeddedItem(doc_);
  ASSERT_TRUE(item->CopyToClipboard());
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  // Native: what the item's Serialize writes.
  HGLOBAL native = GetClipboardData(AfxOleNativeFormat());
  ASSERT_NE(native, nullptr);
  const std::string bytes((const char*)GlobalLock(native), GlobalSize(native));
  GlobalUnlock(native);
  // The item is serialised afresh for this comparison, so it also shows that copying left the
  // stored data as it was.
  EXPECT_EQ(bytes, SrvrItemNativeBytes(doc_));
  SceneNativeHeader header;
  EXPECT_EQ(SceneParseNative((const uint8_t*)bytes.data(), bytes.size(), &header), 0);
  // The picture: a bottom-up 24-bit DIB of its pixels.
  HGLOBAL dib = GetClipboardData(CF_DIB);
  ASSERT_NE(dib, nullptr);
  const auto* head = (const BITMAPINFOHEADER*)GlobalLock(dib);
  // A row is 40 * 3 = 120 bytes, already a multiple of 4, so the rows have no padding and the
  // pixels take 120 * 30 = 3600 bytes.
  ASSERT_GE(GlobalSize(dib), sizeof(BITMAPINFOHEADER) + 120u * 30);
  EXPECT_EQ(head->biWidth, 40);
  EXPECT_EQ(head->biHeight, 30);
  EXPECT_EQ(head->biBitCount, 24);
  const uint8_t* px = (const uint8_t*)(head + 1);
  for (POINT p : {POINT{0, 0}, POINT{39, 29}, POINT{17, 5}}) {
    // The bottom row comes first in memory, so row y is found at 29 - y: point (17, 5) lies at 24
    // * 120 + 51 = 2931. Each pixel is stored as blue, green, red, which is why the indexes run
    // backwards in the check.
    const uint8_t* at = px + (size_t)(29 - p.y) * 120 + (size_t)p.x * 3;
    EXPECT_EQ(RGB(at[2], at[1], at[0]), Colour(p.x, p.y)) << p.x << "," << p.y;
  }
  GlobalUnlock(dib);
  // Its extent in 0.01 mm.
  HGLOBAL extent = GetClipboardData(AfxOleExtentFormat());
  ASSERT_NE(extent, nullptr);
  const auto* e = (const OleItemExtent*)GlobalLock(extent);
  // 1041 and 781, with the fractions dropped as in OnGetExtent.
  EXPECT_EQ(e->cx, 40 * 2500 / 96);
  EXPECT_EQ(e->cy, 30 * 2500 / 96);
  GlobalUnlock(extent);
  CloseClipboard();
}

TEST_F(SrvrItemTest, CopyWithoutAPictureStillPutsTheItemOnTheClipboard) {
  CVexaSrvrItem* item = SceneDocEmbeddedItem(doc_);
  ASSERT_TRUE(item->CopyToClipboard());
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(IsClipboardFormatAvailable(AfxOleNativeFormat()));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  CloseClipboard();
}

TEST_F(SrvrItemTest, CopyThatCannotWriteItsDataLeavesTheClipboard) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 3);
  std::memcpy(GlobalLock(text), "hi", 3);
  GlobalUnlock(text);
  SetClipboardData(CF_TEXT, text);
  CloseClipboard();
  // A name the reader would refuse is not written.
  CVexaSrvrItem item(doc_);
  // 1024 characters need a count of 1025, one above the limit. The copy has to find this out
  // before it empties the clipboard, or the text put there above would be lost.
  item.SetMovieName(std::string(1024, 'x').c_str());
  EXPECT_FALSE(item.CopyToClipboard());
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(AfxOleNativeFormat()));
  CloseClipboard();
}

// --- Verbs ---------------------------------------------------------------------------------------

TEST_F(SrvrItemTest, PlayOnANeverRenderedSceneAsksThenRendersAndPlays) {
  // In the last case the first answer starts a render that yields no movie, so the verb asks a
  // second time and gets Cancel: two asks, one render, nothing played.
  struct Case {
    const char* what;
    std::vector<int32_t> answers;
    bool renderWorks;
    int32_t asked, renders;
    bool plays;
  } cases[] = {
      {"OK renders, then plays", {1}, true, 1, 1, true},
      {"Cancel plays nothing", {0}, true, 1, 0, false},
      {"a failed render asks again", {1, 0}, false, 2, 1, false},
  };
  for (const Case& c : cases) {
    gScript = Script{};
    gScript.answers = c.answers;
    const std::string movie = dir_.file("rendered.avi");
    if (c.renderWorks) gScript.renderTo = movie;
    doc_->SetMovieName("");
    // The path is set to show that it doesn't count as a movie for the embedded item: the verb
    // still asks. An item that isn't embedded does play the path, as the next test shows.
    doc_->SetPathName(dir_.file("scene.k3d").c_str(), FALSE);
    CVexaSrvrItem* item = SceneDocEmbeddedItem(doc_);
    // The cases share one embedded item, and the first leaves the rendered movie's name in it.
    // Without clearing the names here and in the document, the later cases would have a movie to
    // play and would not ask.
    item->SetMovieName("");
    // Starts at 1 so that the 0 afterwards shows the play verb ended the run, which it does on
    // Cancel too.
    AppSetRunning(1);
    item->OnDoVerb(kVerbPlay);
    EXPECT_EQ(AppGetRunning(), 0) << c.what;
    EXPECT_EQ(gScript.asked, c.asked) << c.what;
    EXPECT_EQ(gScript.renders, c.renders) << c.what;
    if (c.plays) {
      ASSERT_EQ(gScript.played.size(), 1u) << c.what;
      EXPECT_EQ(gScript.played[0], movie) << c.what;
      EXPECT_EQ(GetFileAttributesA(movie.c_str()) != INVALID_FILE_ATTRIBUTES, true) << c.what;
    } else {
      EXPECT_TRUE(gScript.played.empty()) << c.what;
    }
  }
}

TEST_F(SrvrItemTest, PlayTakesTheMovieThenThePathOfANonEmbeddedItem) {
  doc_->SetPathName("/s/scene.k3d", FALSE);
  CVexaSrvrItem item(doc_);
  item.OnDoVerb(kVerbPlay);
  EXPECT_EQ(gScript.asked, 0);
  EXPECT_EQ(gScript.played, (std::vector<std::string>{"/s/scene.k3d"}));
  doc_->SetMovieName("/m/new.avi");
  // A new item is needed because playing leaves the chosen name in the item, as the last step of
  // this test shows.
  CVexaSrvrItem second(doc_);
  second.OnDoVerb(kVerbPlay);
  EXPECT_EQ(gScript.played.back(), "/m/new.avi");
  // A name the item holds stays its own.
  doc_->SetMovieName("/m/newer.avi");
  second.OnDoVerb(kVerbPlay);
  EXPECT_EQ(gScript.played.back(), "/m/new.avi");
}

TEST_F(SrvrItemTest, VerbsAndTheirExceptions) {
  // Unknown negative verbs raise E_NOTIMPL and do nothing else. Unknown positive ones, 3 and 40,
  // first play as the primary verb 0 does and then raise OLEOBJ_S_INVALIDVERB. Hide (-3) and
  // render (2) leave the run state alone, while -2, -1 and 1 set it to 1.
  struct Case {
    LONG verb;
    SCODE raised;  // 0: none
    size_t plays;
    int32_t renders;
    int32_t running;  // run state after the verb
  } cases[] = {
      {-4, E_NOTIMPL, 0, 0, 7},
      {-7, E_NOTIMPL, 0, 0, 7},
      {-3, 0, 0, 0, 7},
      {-2, 0, 0, 0, 1},
      {-1, 0, 0, 0, 1},
      {0, 0, 1, 0, 0},
      {1, 0, 0, 0, 1},
      {2, 0, 0, 1, 7},
      {3, OLEOBJ_S_INVALIDVERB, 1, 0, 0},
      {40, OLEOBJ_S_INVALIDVERB, 1, 0, 0},
  };
  for (const Case& c : cases) {
    gScript = Script{};
    CVexaSrvrItem item(doc_);
    // With a name of its own the item can play without asking, so the play counts depend on the
    // verb alone.
    item.SetMovieName("/m/v.avi");
    // 7 is a value none of the verbs sets, so finding it afterwards means the run state wasn't
    // touched.
    AppSetRunning(7);
    SCODE raised = 0;
    try {
      item.OnDoVerb(c.verb);
    } catch (COleException* e) {
      raised = e->m_sc;
      e->Delete();
    }
    EXPECT_EQ(raised, c.raised) << c.verb;
    EXPECT_EQ(gScript.played.size(), c.plays) << c.verb;
    EXPECT_EQ(gScript.renders, c.renders) << c.verb;
    EXPECT_EQ(AppGetRunning(), c.running) << c.verb;
  }
  // Pins the numeric codes. OLEOBJ_S_INVALIDVERB has its top bit clear, so it counts as a success
  // code although it is raised as an exception here.
  EXPECT_EQ((uint32_t)E_NOTIMPL, 0x80004001u);
  EXPECT_EQ((uint32_t)OLEOBJ_S_INVALIDVERB, 0x40180u);
}

TEST_F(SrvrItemTest, RenderVerbTakesTheNewMovieUnderTheWaitCursorAndUpdates) {
  gScript.renderTo = dir_.file("verb.avi");
  CVexaSrvrItem* item = SceneDocEmbeddedItem(doc_);
  // The render verb has to replace this name. That differs from play, where a name the item
  // already holds stays.
  item->SetMovieName("/m/old.avi");
  DocClearModified();
  // Taken before the verb, so the check below measures only what the verb adds.
  const LONG updates = item->UpdateCount();
  item->OnDoVerb(kVerbRender);
  EXPECT_EQ(gScript.renders, 1);
  EXPECT_EQ(std::string(item->GetMovieName()), gScript.renderTo);
  EXPECT_EQ(gScript.waitBegun, 1);
  EXPECT_EQ(gScript.waitEnded, 1);
  // The update ran once, and the container update marked the scene.
  EXPECT_EQ(item->UpdateCount(), updates + 1);
  EXPECT_TRUE(doc_->IsModified());
}

TEST_F(SrvrItemTest, UpdateOfOneItemUpdatesEachItemOnce) {
  CVexaSrvrItem* first = SceneDocEmbeddedItem(doc_);
  // Not the embedded item, yet an update started on the first one must reach it through the
  // document's item list.
  CVexaSrvrItem* second = new CVexaSrvrItem(doc_);
  first->OnUpdateItems();
  EXPECT_EQ(first->UpdateCount(), 1);
  EXPECT_EQ(second->UpdateCount(), 1);
}

}  // namespace
