// The presentation exchange: clipboard formats, the presentation chosen and
// how it is drawn, extents, cache updates, the "HOLE" procedure, lock bytes
// over mmio files, and the conversions between presentations.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "bmx/bmxdevice.h"
#include "bmx/bmxreader.h"
#include "color/clreffect.h"
#include "color/clrmodel.h"
#include "gdiutils/gduclipregion.h"
#include "gdiutils/gdufill.h"
#include "platform/kernel/globalmem.h"
#include "platform/mmio/mmio.h"
#include "platform/ole/ole2.h"
#include "platform/registry/registry.h"
#include "platform/resource/libloader.h"
#include "platform/user/clipboard.h"
#include "players/oleconv.h"
#include "players/olecreate.h"
#include "players/olepres.h"
#include "suite/runtime/dib.h"
#include "suite/runtime/reslib.h"
#include "tests/platform/kernel/envguard.h"
#include "tests/players/ole/olerender.h"
#include "tests/support/testsupport.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxrecords.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxlens.h"
#include "udxutils/udxstream.h"

namespace {

// Records what reaches the back end.  It claims every capability, so no
// filter stands in front of it.
class Recorder : public UdxDevice {
 public:
  // Shared by the whole class because the back end maker hands out a new Recorder for each device,
  // and the fixture has no pointer to it. The fixture points this at its own vector in SetUp;
  // while it is null, calls are answered as usual and nothing is noted.
  static std::vector<std::string>* log;
  void Add(const std::string& s) {
    if (log) log->push_back(s);
  }
  int32_t QueryCapability(int32_t, const void*) override { return 1; }
  int32_t IsValid() override { return 1; }
  int32_t IsVisible(const RECT*) override { return 1; }
  // The text-metafile player registers itself as the procedure player.
  int32_t SetProcedurePlayer(const UdxProcedurePlayer*, UdxProcedurePlayer* old) override {
    // The caller gets an empty record as the previous player, so whatever it keeps in order to
    // restore later is defined data. The player passed in is dropped, as this device plays no
    // procedures.
    if (old) *old = UdxProcedurePlayer{};
    return 1;
  }
  int32_t GetDeviceType() override { return UDX_DEVICE_CALLBACK; }
  // Notes the points alone, as "path x,y x,y ...". Style, point types and the clip rectangle are
  // not in the line, and the output rectangle is left unwritten, so a test on this log can tell
  // where a path went but not how it was painted.
  int32_t DrawPath(const UdxStyle*, int32_t count, const POINT* p, const BYTE*, const RECT*, RECT*) override {
    std::string s = "path";
    for (int i = 0; i < count; ++i) s += " " + std::to_string(p[i].x) + "," + std::to_string(p[i].y);
    Add(s);
    return 0;
  }
  int32_t DrawBitmap(const UdxStyle*, ImageObject*, int32_t, const RECT* r, const XfMatrix*, const RECT*, int32_t,
                     int32_t) override {
    Add("bitmap");
    return 0;
  }
  // Gives "clip kind left,top,right,bottom mode m". The numbers are those received, before any
  // mapping, so a test compares them directly with its target rectangle.
  int32_t AddClipRegion(const UdxClipRegion* r, int32_t mode, int32_t) override {
    Add("clip " + std::to_string(r->kind) + " " + std::to_string(r->left) + "," + std::to_string(r->top) + "," +
        std::to_string(r->right) + "," + std::to_string(r->bottom) + " mode " + std::to_string(mode));
    return 0;
  }
  int32_t RemoveLastClipRegion() override {
    Add("unclip");
    return 0;
  }
  // Gives "map left,top,right,bottom -> x,y x,y": the source window, then the two target corners
  // in the order they were passed. Paths drawn after it are logged in source units, since this
  // device does not apply the mapping.
  int32_t PushMappingMode(const RECT* w, const POINT* c) override {
    Add("map " + std::to_string(w->left) + "," + std::to_string(w->top) + "," + std::to_string(w->right) + "," +
        std::to_string(w->bottom) + " -> " + std::to_string(c[0].x) + "," + std::to_string(c[0].y) + " " +
        std::to_string(c[1].x) + "," + std::to_string(c[1].y));
    return 0;
  }
  int32_t PopMappingMode() override {
    Add("unmap");
    return 0;
  }
};
std::vector<std::string>* Recorder::log = nullptr;

// The players the presentation code is given: they note their call and
// draw nothing (or fail).
int32_t g_playAnswer = 0;
// Plays nothing and answers g_playAnswer: 0 stands for success, and the tests set 2 to have a
// playback fail. The target rectangle goes into the log line because the clip test compares it
// with the clip around it.
int32_t RecordWmf(UdxDeviceHandle*, HMETAFILE, const RECT* t, int32_t keep) {
  if (Recorder::log)
    Recorder::log->push_back("wmf " + std::to_string(t->left) + "," + std::to_string(t->top) + "," +
                             std::to_string(t->right) + "," + std::to_string(t->bottom) + " keep " +
                             std::to_string(keep));
  return g_playAnswer;
}
// Logs just the name, which is enough for the test of the order of preference; the answer is
// shared with RecordWmf.
int32_t RecordEmf(UdxDeviceHandle*, HENHMETAFILE, const RECT*, int32_t) {
  if (Recorder::log) Recorder::log->push_back("emf");
  return g_playAnswer;
}
// Draws the target rectangle as a filled path, as a metafile filling it
// would.
int32_t FillTarget(UdxDeviceHandle* device, HMETAFILE, const RECT* t, int32_t) {
  // FillTarget has the signature of a WMF player, so it serves both as a player for
  // OleSetMetaPlayers and as the drawing step of MakeBmx. It ignores the metafile, which is why
  // MakeBmx can pass null for it.
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  ColourRecord black = ClrMakeRgb(0, 0, 0);
  ClrRecordStore(&black, fill.bytes + FILL_OFF_UNIFORM_COLOUR);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  // Four corners and the first one again: the closing flag in the last type needs a point of its
  // own to sit on.
  POINT p[5] = {{t->left, t->top}, {t->right, t->top}, {t->right, t->bottom}, {t->left, t->bottom}, {t->left, t->top}};
  BYTE types[5] = {0x08, 0x40, 0x40, 0x40, 0x48};  // closed as built paths are
  return UdxDrawPath(device, &style, 5, p, types, t, nullptr);
}

// Fixture for the tests that need devices, registry and resource texts. Devices of the callback
// type become Recorders writing to log_, metafiles go to the recording players, and the registry
// is read from a scratch directory. Tests that want real output from a metafile replace the
// players with FillTarget themselves.
class OlePresentation : public ::testing::Test {
 protected:
  static UdxDevice* Make(int32_t, UdxDeviceHandle*, void*) { return new Recorder; }
  void SetUp() override {
    // The members are constructed before SetUp runs, so env_ is already in place and this reload
    // reads the scratch directory's registry. The steps after it register formats and classes
    // there.
    RegistryReloadForTests();
    library_ = LoadLibraryA(testsupport::ResourceFile());
    // An assertion that stops SetUp: without the library the later texts, such as the name of the
    // native stream, could not be loaded.
    ASSERT_NE(library_, nullptr);
    RtSetResourceInstance(library_);
    // The former maker is kept so that TearDown can put it back; the table of back ends outlives
    // the fixture, and Make must not stay in it for other suites.
    old_ = UdxRegisterBackEnd(UDX_DEVICE_CALLBACK, &Make);
    olerender::Start();
    OleConvStartup();
    OleRegisterClipboardFormats();
    OleMetaPlayers players{&RecordWmf, &RecordEmf};
    OleSetMetaPlayers(&players);
    g_playAnswer = 0;
    Recorder::log = &log_;
  }
  void TearDown() override {
    // First, because log_ dies with the fixture: a Recorder still called during the rest of the
    // teardown then finds null and writes nothing.
    Recorder::log = nullptr;
    OleSetMetaPlayers(nullptr);
    UdxRegisterBackEnd(UDX_DEVICE_CALLBACK, old_);
    olerender::Stop();
    // The resource instance is cleared before the library is freed, so that no text is looked up
    // in an unloaded module.
    RtSetResourceInstance(nullptr);
    if (library_) FreeLibrary(library_);
    RegistryReloadForTests();
  }
  // The caller destroys the device. The check is an EXPECT because gtest's ASSERT macros return
  // without a value and cannot stand in a function that returns one.
  UdxDeviceHandle* Device() {
    UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_CALLBACK, nullptr);
    EXPECT_NE(h, nullptr);
    return h;
  }

  // Must be declared before env_, whose initialiser takes this directory's path; members are built
  // in the order of declaration and destroyed in reverse, so the directory also outlives the
  // variable pointing to it.
  testsupport::ScratchDir config_;
  EnvGuard env_{"KINRA3D_CONFIG", config_.path().c_str()};
  HMODULE library_ = nullptr;
  UdxBackEndMaker old_ = nullptr;
  std::vector<std::string> log_;
};

// A 32- or 16-bit BMX block holding one filled rectangle.
HGLOBAL MakeBmx(const RECT& box, bool is32 = true) {
  // The stream is opened without a block and allocates its own; FALSE opens it for writing, while
  // the tests that read a block back pass TRUE. The caller owns the block returned, until it hands
  // it to Offer.
  ByteStream s{};
  if (!ByteStreamOpen(nullptr, BYTESTREAM_MEMORY, FALSE, &s)) return nullptr;
  BmxWriterOptions options{};
  options.is32 = is32;
  UdxBmxParams params{&s, nullptr, &options};
  UdxDeviceHandle* d = UdxCreateDevice(UDX_DEVICE_BMX, &params);
  if (!d) return nullptr;
  RECT bounds = box;
  UdxBeginPage(d);
  RECT t = box;
  FillTarget(d, nullptr, &t, 0);
  UdxEndPage(d);
  (void)bounds;
  // The device is closed before the stream, since it writes through the stream it was given by
  // address. s.memory stays valid after ByteStreamClose, so the block can be returned, or freed
  // when closing reported an error.
  int32_t r = UdxCloseDevice(d);
  ByteStreamClose(&s);
  if (r != 0) {
    GlobalFree(s.memory);
    return nullptr;
  }
  return s.memory;
}

// The block holds the characters without a terminating zero, so whatever parses it has to stop at
// the size of the block.
HGLOBAL TextBlock(const std::string& text) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size());
  std::memcpy(GlobalLock(h), text.data(), text.size());
  GlobalUnlock(h);
  return h;
}

// Builds a METAFILEPICT with the extent in hundredths of a millimetre, as MM_ANISOTROPIC has it:
// 2540 by 1270 is one inch by half an inch. The block owns a metafile besides its own memory, so
// the tests release it through ReleaseStgMedium with TYMED_MFPICT or give it to a cache;
// GlobalFree would leave the metafile behind.
HGLOBAL PictBlock(LONG x, LONG y) {
  HDC dc = CreateMetaFileA(nullptr);
  Rectangle(dc, 0, 0, 10, 10);
  HMETAFILE mf = CloseMetaFile(dc);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
  METAFILEPICT* p = static_cast<METAFILEPICT*>(GlobalLock(h));
  p->mm = MM_ANISOTROPIC;
  p->xExt = x;
  p->yExt = y;
  p->hMF = mf;
  GlobalUnlock(h);
  return h;
}

// Puts data into a stand-in object's cache (the object takes it).
void Offer(IOleObject* object, UINT cf, DWORD tymed, HGLOBAL data) {
  // The TRUE in SetData passes ownership to the cache, so callers must not free data afterwards.
  // An ASSERT that fails here leaves this function but not the calling test.
  IOleCache* cache = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IOleCache, reinterpret_cast<void**>(&cache)), S_OK);
  FORMATETC f{CLIPFORMAT(cf), nullptr, DVASPECT_CONTENT, -1, tymed};
  STGMEDIUM m{};
  m.tymed = tymed;
  m.hGlobal = data;
  ASSERT_EQ(cache->SetData(&f, &m, TRUE), S_OK);
  cache->Release();
}

// QueryGetData asks whether the format could be delivered without fetching it, so the check
// creates no medium to release and leaves the cache as it was.
bool Cached(IOleObject* object, UINT cf, DWORD tymed) {
  IDataObject* data = nullptr;
  object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data));
  FORMATETC f{CLIPFORMAT(cf), nullptr, DVASPECT_CONTENT, -1, tymed};
  bool yes = data->QueryGetData(&f) == S_OK;
  data->Release();
  return yes;
}

// The y axis points up, so top is greater than bottom. The target is 4000 wide and 8000 high,
// deliberately unlike the square drawings, so a swapped axis or a kept aspect ratio would show in
// the logged numbers.
const RECT kTarget{1000, 9000, 5000, 1000};

TEST_F(OlePresentation, FormatsRegisterOnce) {
  // SetUp has registered the formats already; without this reset the first call below would answer
  // 0 instead of 9. The answer counts the formats newly registered, hence 0 for the second call.
  OleResetFormatsForTests();
  EXPECT_EQ(OleRegisterClipboardFormats(), 9);
  EXPECT_EQ(OleRegisterClipboardFormats(), 0);
  const OleFormats& f = OleGetFormats();
  const UINT numbers[] = {f.textMetafile, f.bmx32,      f.bmx16,           f.embedSource, f.embeddedObject,
                          f.fileName,     f.linkSource, f.objectDescriptor, f.ownerLink};
  const char* names[] = {"HalvoMetafile", "Halvo 32-bit Presentation Exchange Data",
                         "Halvo Presentation Exchange Data", "Embed Source", "Embedded Object", "FileName",
                         "Link Source", "Object Descriptor", "OwnerLink"};
  for (int i = 0; i < 9; ++i) {
    // Registered clipboard formats have numbers from 0xC000 up. Registering a name again gives its
    // existing number, so the next check ties each field to its name, and the inner loop rules out
    // two fields sharing a number.
    EXPECT_GE(numbers[i], 0xC000u) << names[i];
    EXPECT_EQ(numbers[i], RegisterClipboardFormatA(names[i])) << names[i];
    for (int j = 0; j < i; ++j) EXPECT_NE(numbers[i], numbers[j]);
  }
}

TEST_F(OlePresentation, TextsAreInTheResourceLibrary) {
  // Several of these are relied on by later tests: 26220 is the name of the native stream in a
  // storage, and 26182 the user type given for a class that the registry does not know.
  for (UINT id : {26112u, 26131u, 26182u, 26192u, 26219u, 26220u, 26221u, 26222u, 26223u, 26229u}) {
    char buf[256];
    OleLoadText(id, buf, sizeof buf);
    EXPECT_GT(std::strlen(buf), 0u) << id;
  }
  CLSID own{};
  EXPECT_TRUE(OleOwnClassId(&own));
  // A class identifier in braces takes 38 characters and a zero, so 40 is enough. The round trip
  // checks that OleIsOwnClass accepts the form StringFromGUID2 writes.
  char text[40];
  StringFromGUID2(own, text, sizeof text);
  EXPECT_TRUE(OleIsOwnClass(text));
}

TEST(MetaGrowRect, WidensAndHoldsTheRange) {
  // With y pointing up, growing raises top and lowers bottom: {0, 100, 200, 0} by 15 gives {-15,
  // 115, 215, -15}. The other two cases start at the ends of the 32-bit range, where adding or
  // subtracting 15 would overflow; those sides have to stay at the limit while the rest still
  // move.
  struct Case {
    RECT in;
    int32_t m;
    RECT out;
  } cases[] = {
      {{0, 100, 200, 0}, 15, {-15, 115, 215, -15}},
      {{INT32_MIN, 10, 10, INT32_MIN}, 15, {INT32_MIN, 25, 25, INT32_MIN}},
      {{0, INT32_MAX, INT32_MAX, 0}, 15, {-15, INT32_MAX, INT32_MAX, -15}},
  };
  for (const Case& c : cases) {
    RECT r = MetaGrowRect(c.in, c.m);
    EXPECT_EQ(r.left, c.out.left);
    EXPECT_EQ(r.top, c.out.top);
    EXPECT_EQ(r.right, c.out.right);
    EXPECT_EQ(r.bottom, c.out.bottom);
  }
}

TEST_F(OlePresentation, InterchangeToMetafilePictWidensAndTruncates) {
  // Drawings are measured in units of which 254000 make an inch, a hundred to each unit of the
  // METAFILEPICT extent. So 254000 by 127000 must come out as 2540 by 1270.
  HGLOBAL bmx = MakeBmx(RECT{0, 127000, 254000, 0});
  ASSERT_NE(bmx, nullptr);
  HGLOBAL pict = OleBmxBlockToMetafilePict(bmx);
  ASSERT_NE(pict, nullptr);
  METAFILEPICT* p = static_cast<METAFILEPICT*>(GlobalLock(pict));
  EXPECT_EQ(p->mm, MM_ANISOTROPIC);
  EXPECT_EQ(p->xExt, 2540);
  EXPECT_EQ(p->yExt, 1270);
  EXPECT_NE(p->hMF, nullptr);
  GlobalUnlock(pict);
  STGMEDIUM m{};
  // ReleaseStgMedium deletes the metafile along with the block that refers to it. The interchange
  // block is plain memory, which the conversion left with the test, so GlobalFree does for it.
  m.tymed = TYMED_MFPICT;
  m.hMetaFilePict = pict;
  ReleaseStgMedium(&m);
  GlobalFree(bmx);
  EXPECT_EQ(OleBmxBlockToMetafilePict(nullptr), nullptr);
  HGLOBAL junk = TextBlock("not a drawing at all");
  EXPECT_EQ(OleBmxBlockToMetafilePict(junk), nullptr);
  GlobalFree(junk);
}

TEST_F(OlePresentation, MetafilePictBecomesInterchangeDataFillingItsExtent) {
  // The recording player draws nothing, so the page would have no content to measure. FillTarget
  // paints the whole rectangle it is given, which makes the page bounds show the rectangle the
  // conversion chose: 2540 * 100 = 254000 and 1270 * 100 = 127000.
  OleMetaPlayers fill{&FillTarget, nullptr};
  OleSetMetaPlayers(&fill);
  HGLOBAL pict = PictBlock(2540, 1270);
  HGLOBAL bmx = OleMetafilePictToBmx(pict);
  ASSERT_NE(bmx, nullptr);
  ByteStream s{};
  ASSERT_TRUE(ByteStreamOpen(bmx, BYTESTREAM_MEMORY, TRUE, &s));
  BmxReader* r = BmxReaderOpen(&s);
  ASSERT_NE(r, nullptr);
  RECT box{};
  EXPECT_EQ(BmxReaderGetPageBounds(r, 0, &box), 0);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 127000);
  EXPECT_EQ(box.right, 254000);
  EXPECT_EQ(box.bottom, 0);
  BmxReaderClose(r);
  ByteStreamClose(&s);
  GlobalFree(bmx);
  // A failed playback is passed on: no block.
  OleMetaPlayers failing{&RecordWmf, nullptr};
  OleSetMetaPlayers(&failing);
  // A nonzero answer from the player is a failure. Both conversions must report it,
  // OleMetafilePictToDib with 0 and an untouched null handle, and pict still belongs to the test
  // afterwards.
  g_playAnswer = 2;
  EXPECT_EQ(OleMetafilePictToBmx(pict), nullptr);
  HGLOBAL dib = nullptr;
  EXPECT_EQ(OleMetafilePictToDib(&dib, pict, 24, 96), 0);
  EXPECT_EQ(dib, nullptr);
  STGMEDIUM m{};
  m.tymed = TYMED_MFPICT;
  m.hMetaFilePict = pict;
  ReleaseStgMedium(&m);
  // A block without a metafile gives none.
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
  // The block is zeroed, so its hMF is null; that has to be noticed before a player is called with
  // it.
  EXPECT_EQ(OleMetafilePictToBmx(empty), nullptr);
  GlobalFree(empty);
}

TEST_F(OlePresentation, InterchangeToDibAtTheResolution) {
  // One inch square, so at 96 dots per inch the DIB is 96 by 96 pixels. A depth of 13 bits is not
  // one a DIB can have, and the last case expects it to fall back to 1 bit.
  HGLOBAL bmx = MakeBmx(RECT{0, 254000, 254000, 0});
  ASSERT_NE(bmx, nullptr);
  struct Case {
    int bits, expectBits;
  } cases[] = {{24, 24}, {8, 8}, {1, 1}, {13, 1}};
  for (const Case& c : cases) {
    HGLOBAL dib = nullptr;
    ASSERT_EQ(OleBmxBlockToDib(&dib, bmx, c.bits, 96), 1) << c.bits;
    ASSERT_NE(dib, nullptr);
    const BITMAPINFOHEADER* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    EXPECT_EQ(h->biWidth, 96);
    // A negative biHeight marks a DIB stored from the top row down; either direction is accepted
    // here.
    EXPECT_EQ(std::abs(h->biHeight), 96);
    EXPECT_EQ(h->biBitCount, c.expectBits);
    GlobalUnlock(dib);
    GlobalFree(dib);
  }
  GlobalFree(bmx);
}

// A drawing copied as a picture shows its lenses: a colour lens over a
// filled shape inverts the shape's colour under it and paints its paper
// beyond it in the DIB made from the interchange block.
TEST_F(OlePresentation, InterchangeToDibShowsALensOverAShape) {
  ByteStream s{};
  ASSERT_TRUE(ByteStreamOpen(nullptr, BYTESTREAM_MEMORY, FALSE, &s));
  BmxWriterOptions options{};
  options.is32 = 1;
  UdxBmxParams params{&s, nullptr, &options};
  UdxDeviceHandle* d = UdxCreateDevice(UDX_DEVICE_BMX, &params);
  ASSERT_NE(d, nullptr);
  FillRecord red{};
  FillSetI16(&red, FILL_OFF_TYPE, FILL_UNIFORM);
  ColourRecord redColour = ClrMakeRgb(255, 0, 0);
  ClrRecordStore(&redColour, red.bytes + FILL_OFF_UNIFORM_COLOUR);
  UdxLens lens{};
  lens.kind = UDX_LENS_COLOUR;
  lens.identifier = 9;
  lens.effectKind = CLR_FX_INVERT;
  lens.strength = 1000;
  lens.firstColour = ClrMakeRgb(0, 0, 0);
  lens.secondColour = lens.firstColour;
  // The shape has a fill and no lens, the glass a lens and no fill. The lens works on what lies
  // under it, so the shape has to be drawn first.
  UdxStyle shape{&red, nullptr, nullptr, 0, 0}, glass{nullptr, nullptr, &lens, 0, 0};
  auto rect = [&](const UdxStyle* style, const RECT& r) {
    POINT p[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
    BYTE types[5] = {0x08, 0x40, 0x40, 0x40, 0x48};
    return UdxDrawPath(d, style, 5, p, types, &r, nullptr);
  };
  // A square inch of red, the lens over its right half and half an inch
  // beyond.
  UdxBeginPage(d);
  ASSERT_EQ(rect(&shape, RECT{0, 254000, 254000, 0}), 0);
  ASSERT_EQ(rect(&glass, RECT{127000, 190500, 381000, 63500}), 0);
  UdxEndPage(d);
  ASSERT_EQ(UdxCloseDevice(d), 0);
  ByteStreamClose(&s);
  // The block is picked up after the device and the stream are closed, when the drawing is
  // complete.
  HGLOBAL bmx = s.memory;
  ASSERT_NE(bmx, nullptr);
  HGLOBAL dib = nullptr;
  ASSERT_EQ(OleBmxBlockToDib(&dib, bmx, 24, 96), 1);
  const BITMAPINFOHEADER* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
  // The drawing runs from 0 to 381000 across, an inch and a half, since the lens sticks out past
  // the square: 1.5 * 96 = 144 pixels. The height stays that of the square, 96.
  ASSERT_EQ(h->biWidth, 144);
  ASSERT_EQ(std::abs(h->biHeight), 96);
  // A 24-bit DIB has no colour table, so the pixels follow the header directly. Rows are padded to
  // four bytes; here 144 * 3 = 432 is a multiple of four already.
  const uint8_t* bits = reinterpret_cast<const uint8_t*>(h) + h->biSize;
  const int stride = (h->biWidth * 3 + 3) & ~3;
  // Along the middle row: BGR.
  auto at = [&](int x) {
    // Row 48 is the middle of 96, so it passes through both shape and lens whichever way up the
    // rows are stored. Across, the shape covers pixels 0 to 95 and the lens 48 to 143: 24 lies in
    // the shape alone, 72 in both and 120 in the lens alone. The bytes are put together as
    // 0xRRGGBB.
    const uint8_t* px = bits + 48 * stride + 3 * x;
    return (uint32_t(px[2]) << 16) | (uint32_t(px[1]) << 8) | px[0];
  };
  EXPECT_EQ(at(24), 0xFF0000u);    // the shape outside the lens
  EXPECT_EQ(at(72), 0x00FFFFu);    // the shape through the lens: inverted
  EXPECT_EQ(at(120), 0x000000u);   // the lens's paper: white inverted
  GlobalUnlock(dib);
  GlobalFree(dib);
  GlobalFree(bmx);
}

TEST_F(OlePresentation, MetafilePictToDibSizesFromTheExtent) {
  OleMetaPlayers fill{&FillTarget, nullptr};
  OleSetMetaPlayers(&fill);
  // An inch by half an inch at 96 dots per inch gives 96 by 48 pixels. The size comes from the
  // extent, as the metafile itself holds a rectangle of 10 by 10.
  HGLOBAL pict = PictBlock(2540, 1270);
  HGLOBAL dib = nullptr;
  ASSERT_EQ(OleMetafilePictToDib(&dib, pict, 24, 96), 1);
  const BITMAPINFOHEADER* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
  EXPECT_EQ(h->biWidth, 96);
  EXPECT_EQ(std::abs(h->biHeight), 48);
  GlobalUnlock(dib);
  GlobalFree(dib);
  STGMEDIUM m{};
  m.tymed = TYMED_MFPICT;
  m.hMetaFilePict = pict;
  ReleaseStgMedium(&m);
}

TEST_F(OlePresentation, TextMetafileRoundTripKeepsThePath) {
  // The box starts away from the origin so that a lost offset would show. Its sides are multiples
  // of 254, one unit of the text metafile: 25400 is 100 such units, 127000 is 500, 228600 is 900
  // and 12700 is 50.
  const RECT box{25400, 127000, 228600, 12700};
  HGLOBAL bmx = MakeBmx(box);
  ASSERT_NE(bmx, nullptr);
  HGLOBAL text = OleBmxBlockToTextMetafile(bmx, FALSE, FALSE, FALSE);
  ASSERT_NE(text, nullptr);
  {
    const char* t = static_cast<const char*>(GlobalLock(text));
    EXPECT_EQ(std::strncmp(t, "@HalvoMF", 8), 0);
    GlobalUnlock(text);
  }
  // With KEEP_BMF set to a file name, the intermediate text is written there for inspection. The
  // length comes from GlobalSize, not from a terminating zero.
  if (const char* keep = getenv("KEEP_BMF")) {
    std::string t(static_cast<const char*>(GlobalLock(text)), GlobalSize(text));
    GlobalUnlock(text);
    testsupport::WriteFileBytes(keep, t);
  }
  HGLOBAL back = OleTextMetafileToBmx(text);
  ASSERT_NE(back, nullptr);
  ByteStream s{};
  ASSERT_TRUE(ByteStreamOpen(back, BYTESTREAM_MEMORY, TRUE, &s));
  BmxReader* r = BmxReaderOpen(&s);
  ASSERT_NE(r, nullptr);
  UdxDeviceHandle* d = Device();
  EXPECT_EQ(BmxReaderPlayPage(r, 1, d), 0);
  UdxDestroyDevice(d);
  BmxReaderClose(r);
  ByteStreamClose(&s);
  // The one path, every corner within 254 units.
  std::vector<std::string> paths;
  // The log also holds mapping and clip lines from the playback, so the path lines are picked out
  // before counting.
  for (const auto& l : log_)
    if (l.rfind("path", 0) == 0) paths.push_back(l);
  ASSERT_EQ(paths.size(), 1u);
  std::vector<long> v;
  // Skips the word "path"; strtol passes over the blank before the first number. Each turn takes
  // one number and the comma or blank after it, so x stands at even and y at odd positions of v.
  const char* at = paths[0].c_str() + 4;
  while (*at) {
    char* end = nullptr;
    v.push_back(std::strtol(at, &end, 10));
    at = end;
    if (*at == ',' || *at == ' ') ++at;
  }
  ASSERT_GE(v.size(), 8u);
  // The corners are in the order FillTarget draws them. A tolerance of 254 is a thousandth of an
  // inch, one unit of the text format, which leaves room for rounding in either conversion.
  const long corners[4][2] = {{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_LE(std::labs(v[2 * i] - corners[i][0]), 254) << i;
    EXPECT_LE(std::labs(v[2 * i + 1] - corners[i][1]), 254) << i;
  }
  GlobalFree(back);
  GlobalFree(text);
  GlobalFree(bmx);
}

TEST_F(OlePresentation, SixteenBitCopyReadsBackTheSameBox) {
  // Two inches by one. Neither side fits into 16 bits in these units, yet the copy must report the
  // same box exactly, with no tolerance.
  HGLOBAL bmx = MakeBmx(RECT{0, 254000, 508000, 0});
  HGLOBAL copy = OleBmxBlockTo16(bmx);
  ASSERT_NE(copy, nullptr);
  ByteStream s{};
  ASSERT_TRUE(ByteStreamOpen(copy, BYTESTREAM_MEMORY, TRUE, &s));
  BmxReader* r = BmxReaderOpen(&s);
  ASSERT_NE(r, nullptr);
  RECT box{};
  BmxReaderGetPageBounds(r, 0, &box);
  EXPECT_EQ(box.right, 508000);
  EXPECT_EQ(box.top, 254000);
  BmxReaderClose(r);
  ByteStreamClose(&s);
  GlobalFree(copy);
  GlobalFree(bmx);
}

// Which presentation an object offering several is drawn with.
TEST_F(OlePresentation, DrawPrefersInterchangeThenTextMetafileThenPictures) {
  // Each case drops the format preferred in the one before, so the next in rank has to be drawn.
  // The formats are offered with the least preferred first, so taking the first one offered would
  // fail.
  const OleFormats& f = OleGetFormats();
  struct Case {
    std::vector<UINT> offered;
    std::string first;  // the first log line that tells the presentation
  } cases[] = {
      {{CF_DIB, CF_ENHMETAFILE, CF_METAFILEPICT, f.textMetafile, f.bmx16, f.bmx32}, "path 0,254000"},
      {{CF_DIB, CF_ENHMETAFILE, CF_METAFILEPICT, f.textMetafile, f.bmx16}, "path 0,508000"},
      {{CF_DIB, CF_ENHMETAFILE, CF_METAFILEPICT, f.textMetafile}, "path"},
      {{CF_DIB, CF_ENHMETAFILE, CF_METAFILEPICT}, "wmf"},
      {{CF_DIB, CF_ENHMETAFILE}, "emf"},
      {{CF_DIB}, "bitmap"},
  };
  for (const Case& c : cases) {
    IOleObject* o = nullptr;
    ASSERT_EQ(OleCreateStandInObject(CLSID_NULL, nullptr, &o), S_OK);
    for (UINT cf : c.offered) {
      // The two interchange blocks hold boxes of different size, so the first logged point tells
      // them apart: 0,254000 for the 32-bit data and 0,508000 for the 16-bit data.
      if (cf == f.bmx32) Offer(o, cf, TYMED_HGLOBAL, MakeBmx(RECT{0, 254000, 254000, 0}));
      else if (cf == f.bmx16) Offer(o, cf, TYMED_HGLOBAL, MakeBmx(RECT{0, 508000, 508000, 0}, false));
      else if (cf == f.textMetafile) {
        // The conversion leaves its source with the caller, so b is freed here, while the text
        // block made from it goes to the cache.
        HGLOBAL b = MakeBmx(RECT{0, 254000, 254000, 0});
        Offer(o, cf, TYMED_HGLOBAL, OleBmxBlockToTextMetafile(b, FALSE, FALSE, FALSE));
        GlobalFree(b);
      } else if (cf == CF_METAFILEPICT) Offer(o, cf, TYMED_MFPICT, PictBlock(100, 100));
      else if (cf == CF_ENHMETAFILE) {
        HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
        // The handles of an STGMEDIUM share one union, so the enhanced metafile can travel through
        // Offer's HGLOBAL parameter; tymed tells the cache what it really is.
        Offer(o, cf, TYMED_ENHMF, reinterpret_cast<HGLOBAL>(CloseEnhMetaFile(dc)));
      } else if (cf == CF_DIB) Offer(o, cf, TYMED_HGLOBAL, DibCreate(4, 4, 24));
    }
    log_.clear();
    UdxDeviceHandle* d = Device();
    EXPECT_EQ(OleDrawObject(o, &kTarget, d, DVASPECT_CONTENT), S_OK);
    UdxDestroyDevice(d);
    std::string found;
    // Mapping and clip lines may come before the drawing itself, so the search passes over them to
    // the first line that names a presentation.
    for (const auto& l : log_)
      if (l.rfind("path", 0) == 0 || l.rfind("wmf", 0) == 0 || l.rfind("emf", 0) == 0 || l == "bitmap") {
        found = l;
        break;
      }
    // Compares just the beginning, since the expected text is the start of a longer line. The
    // number of formats in the message tells which case failed.
    EXPECT_EQ(found.substr(0, c.first.size()), c.first) << c.offered.size() << " formats: " << found;
    o->Release();
  }
}

TEST_F(OlePresentation, MetafilePictIsClippedToTheTargetPlusTwo) {
  IOleObject* o = nullptr;
  OleCreateStandInObject(CLSID_NULL, nullptr, &o);
  Offer(o, CF_METAFILEPICT, TYMED_MFPICT, PictBlock(100, 100));
  UdxDeviceHandle* d = Device();
  EXPECT_EQ(OleDrawObject(o, &kTarget, d, DVASPECT_CONTENT), S_OK);
  // The clip is the target widened by 2 on each side: 1000 - 2 = 998, 9000 + 2 = 9002, 5000 + 2 =
  // 5002 and 1000 - 2 = 998. The player still gets the target itself, and the whole log is
  // compared, so an extra call would fail the test.
  std::vector<std::string> expected = {"clip 3 998,9002,5002,998 mode 1", "wmf 1000,9000,5000,1000 keep 0", "unclip"};
  EXPECT_EQ(log_, expected);
  // A playback that fails gives E_OUTOFMEMORY, and the clip comes off.
  log_.clear();
  g_playAnswer = 2;
  EXPECT_EQ(OleDrawObject(o, &kTarget, d, DVASPECT_CONTENT), E_OUTOFMEMORY);
  ASSERT_FALSE(log_.empty());
  EXPECT_EQ(log_.back(), "unclip");
  UdxDestroyDevice(d);
  o->Release();
}

TEST_F(OlePresentation, InterchangeIsMappedOntoTheTarget) {
  IOleObject* o = nullptr;
  OleCreateStandInObject(CLSID_NULL, nullptr, &o);
  // The block's box, one inch square, becomes the source window, and the corners of the target
  // follow unchanged. The square is stretched to 4000 by 8000.
  Offer(o, OleGetFormats().bmx32, TYMED_HGLOBAL, MakeBmx(RECT{0, 254000, 254000, 0}));
  UdxDeviceHandle* d = Device();
  EXPECT_EQ(OleDrawObject(o, &kTarget, d, DVASPECT_CONTENT), S_OK);
  ASSERT_FALSE(log_.empty());
  // First and last line of the log: the mapping has to enclose whatever is drawn, and be taken off
  // again, or later drawing on the device would be displaced.
  EXPECT_EQ(log_.front(), "map 0,254000,254000,0 -> 1000,9000 5000,1000");
  EXPECT_EQ(log_.back(), "unmap");
  UdxDestroyDevice(d);
  o->Release();
}

TEST_F(OlePresentation, NothingToDrawAnswersZero) {
  IOleObject* o = nullptr;
  OleCreateStandInObject(CLSID_NULL, nullptr, &o);
  UdxDeviceHandle* d = Device();
  // An object with an empty cache is no error. The log must stay empty, so not even a clip or a
  // mapping is set up for it.
  EXPECT_EQ(OleDrawObject(o, &kTarget, d, DVASPECT_CONTENT), S_OK);
  EXPECT_TRUE(log_.empty());
  // Not up to date: the cache is updated first on devices other than the
  // display's.
  OleStandInSetUpToDate(o, FALSE);
  OleDrawObject(o, &kTarget, d, DVASPECT_CONTENT);
  EXPECT_EQ(OleStandInUpdateCount(o), 1);
  UdxDestroyDevice(d);
  o->Release();
}

TEST_F(OlePresentation, ExtentOfTheTextMetafileSkipsTheVersion) {
  IOleObject* o = nullptr;
  OleCreateStandInObject(CLSID_NULL, nullptr, &o);
  // The 2 after the signature is the version; reading it as part of the box would shift the four
  // numbers. The box is 1100 - 100 = 1000 wide and 700 - 200 = 500 high in thousandths of an inch,
  // which makes 2540 and 1270 hundredths of a millimetre.
  Offer(o, OleGetFormats().textMetafile, TYMED_HGLOBAL, TextBlock("@HalvoMF 2 100 200 1100 700\n{\n}\n"));
  SIZE size{};
  EXPECT_EQ(OleGetObjectExtent(o, &size, nullptr), S_OK);
  EXPECT_EQ(size.cx, 2540);
  EXPECT_EQ(size.cy, 1270);
  // The object's own answer comes first.
  SIZE own{77, 88};
  OleStandInSetExtent(o, &own);
  EXPECT_EQ(OleGetObjectExtent(o, &size, nullptr), S_OK);
  EXPECT_EQ(size.cx, 77);
  o->Release();
}

TEST_F(OlePresentation, ExtentOfInterchangeData) {
  IOleObject* o = nullptr;
  OleCreateStandInObject(CLSID_NULL, nullptr, &o);
  // The extent is the box divided by 100, the same scale as in the conversion to a METAFILEPICT.
  Offer(o, OleGetFormats().bmx32, TYMED_HGLOBAL, MakeBmx(RECT{0, 127000, 254000, 0}));
  SIZE size{};
  EXPECT_EQ(OleGetObjectExtent(o, &size, nullptr), S_OK);
  EXPECT_EQ(size.cx, 2540);
  EXPECT_EQ(size.cy, 1270);
  o->Release();
}

TEST_F(OlePresentation, UpdatePresentationsCachesTheConversion) {
  const OleFormats& f = OleGetFormats();
  IOleObject* o = nullptr;
  OleCreateStandInObject(CLSID_NULL, nullptr, &o);
  Offer(o, f.bmx32, TYMED_HGLOBAL, MakeBmx(RECT{0, 127000, 254000, 0}));
  // The second argument picks the presentation to make from the cached 32-bit data: here 0 gives a
  // METAFILEPICT, 4 the text metafile and 5 the 16-bit data, while 6 makes nothing and answers 0.
  EXPECT_EQ(OleUpdatePresentations(o, 0, FALSE, nullptr, nullptr), 1);
  EXPECT_TRUE(Cached(o, CF_METAFILEPICT, TYMED_MFPICT));
  EXPECT_EQ(OleUpdatePresentations(o, 4, FALSE, nullptr, nullptr), 1);
  EXPECT_TRUE(Cached(o, f.textMetafile, TYMED_HGLOBAL));
  HGLOBAL native = nullptr;
  // With TRUE and a place for the handle, the call also takes the 32-bit data out of the cache and
  // gives it to the caller. It is handed back through OleStoreNativeData below, which is why the
  // test does not free it.
  EXPECT_EQ(OleUpdatePresentations(o, 5, TRUE, &native, nullptr), 1);
  EXPECT_TRUE(Cached(o, f.bmx16, TYMED_HGLOBAL));
  // The 32-bit data came back and left the cache.
  ASSERT_NE(native, nullptr);
  EXPECT_FALSE(Cached(o, f.bmx32, TYMED_HGLOBAL));
  EXPECT_EQ(OleUpdatePresentations(o, 6, FALSE, nullptr, nullptr), 0);
  // Storing native data removes the other presentations.
  EXPECT_EQ(OleStoreNativeData(o, native), S_OK);
  EXPECT_TRUE(Cached(o, f.bmx32, TYMED_HGLOBAL));
  EXPECT_FALSE(Cached(o, CF_METAFILEPICT, TYMED_MFPICT));
  EXPECT_FALSE(Cached(o, f.textMetafile, TYMED_HGLOBAL));
  EXPECT_FALSE(Cached(o, f.bmx16, TYMED_HGLOBAL));
  o->Release();
}

TEST_F(OlePresentation, CacheFromTextMetafile) {
  const OleFormats& f = OleGetFormats();
  IOleObject* o = nullptr;
  OleCreateStandInObject(CLSID_NULL, nullptr, &o);
  HGLOBAL b = MakeBmx(RECT{0, 254000, 254000, 0});
  Offer(o, f.textMetafile, TYMED_HGLOBAL, OleBmxBlockToTextMetafile(b, FALSE, FALSE, FALSE));
  GlobalFree(b);
  // The conversion replaces its source: the object ends up with 32-bit interchange data and
  // without the text it was made from.
  EXPECT_EQ(OleCacheFromTextMetafile(o), S_OK);
  EXPECT_TRUE(Cached(o, f.bmx32, TYMED_HGLOBAL));
  EXPECT_FALSE(Cached(o, f.textMetafile, TYMED_HGLOBAL));
  o->Release();
}

TEST_F(OlePresentation, OwnStorageDrawsItsNativeStream) {
  CLSID own{};
  ASSERT_TRUE(OleOwnClassId(&own));
  ILockBytes* lb = nullptr;
  // A storage in memory: TRUE frees the memory with the last reference to the lock bytes. The
  // storage keeps a reference of its own, so the test can release lb as soon as the storage
  // exists.
  CreateILockBytesOnHGlobal(nullptr, TRUE, &lb);
  IStorage* stg = nullptr;
  ASSERT_EQ(StgCreateDocfileOnILockBytes(lb, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg), S_OK);
  lb->Release();
  // The class identifier and the stream named by text 26220 are what the test supplies to make
  // this a storage of the suite's own; nothing is offered to the object's cache, so the drawing
  // has to come from the stream.
  WriteClassStg(stg, own);
  char name[64];
  OleLoadText(26220, name, sizeof name);
  IStream* s = nullptr;
  ASSERT_EQ(stg->CreateStream(name, STGM_CREATE | STGM_READWRITE, 0, 0, &s), S_OK);
  HGLOBAL bmx = MakeBmx(RECT{0, 254000, 254000, 0});
  s->Write(GlobalLock(bmx), ULONG(GlobalSize(bmx)), nullptr);
  GlobalUnlock(bmx);
  GlobalFree(bmx);
  s->Release();
  EXPECT_TRUE(OleIsOwnStorage(stg));
  IOleObject* o = nullptr;
  OleCreateStandInObject(own, stg, &o);
  UdxDeviceHandle* d = Device();
  EXPECT_EQ(OleDrawObjectEx(o, &kTarget, d, DVASPECT_CONTENT, stg), S_OK);
  ASSERT_FALSE(log_.empty());
  EXPECT_EQ(log_.front(), "map 0,254000,254000,0 -> 1000,9000 5000,1000");
  // Whatever drawing installed to read the stream must have been removed again; a count above zero
  // would mean an install without its removal.
  EXPECT_EQ(HoleInstallCount(), 0);
  SIZE size{};
  EXPECT_EQ(OleGetObjectExtent(o, &size, stg), S_OK);
  EXPECT_EQ(size.cx, 2540);
  // A 16-bit copy goes back into the native stream.
  EXPECT_EQ(OleUpdatePresentations(o, 5, FALSE, nullptr, stg), 1);
  UdxDestroyDevice(d);
  o->Release();
  stg->Release();
}

TEST_F(OlePresentation, LoadFileObjectStartsNothing) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, ".kzq", &k), ERROR_SUCCESS);
  // The extension is tied to a server name, 13 characters long, for which nothing else is
  // registered. Both the known and the unknown extension have to end in null.
  RegSetValueA(HKEY_CLASSES_ROOT, ".kzq", REG_SZ, "Some.Server.1", 13);
  RegCloseKey(k);
  EXPECT_EQ(OleLoadFileObject("/tmp/picture.kzq"), nullptr);
  EXPECT_EQ(OleLoadFileObject("/tmp/unregistered.qqq"), nullptr);
  char key[64];
  // The extension runs from the last dot, so the one in "a.b" is passed over, and it is put in
  // capitals. A name without a dot comes back unchanged.
  OleKeyForExtension("a.b/c.pat", key, sizeof key);
  EXPECT_STREQ(key, ".PAT");
  OleKeyForExtension("noext", key, sizeof key);
  EXPECT_STREQ(key, "noext");
  RegDeleteKeyA(HKEY_CLASSES_ROOT, ".kzq");
}

TEST(OleHole, TenBytesWrittenReadBackAndSeekEndGivesTheLength) {
  ILockBytes* lb = nullptr;
  CreateILockBytesOnHGlobal(nullptr, TRUE, &lb);
  IStorage* stg = nullptr;
  ASSERT_EQ(StgCreateDocfileOnILockBytes(lb, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg), S_OK);
  lb->Release();
  // Needed before HoleOpenStream can be used; HoleRemove undoes it, and the count checked at the
  // end shows that the pair balanced. This test runs without the fixture, so nothing else would
  // clean up.
  HoleInstall();
  const char bytes[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  HMMIO w = HoleOpenStream(stg, "data", MMIO_CREATE | MMIO_WRITE | MMIO_EXCLUSIVE);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(mmioWrite(w, bytes, 10), 10);
  // The stream was opened exclusively, so it has to be closed before it is opened again for
  // reading.
  mmioClose(w, 0);
  HMMIO r = HoleOpenStream(stg, "data", MMIO_READ | MMIO_EXCLUSIVE);
  ASSERT_NE(r, nullptr);
  char back[10] = {};
  EXPECT_EQ(mmioRead(r, back, 10), 10);
  EXPECT_EQ(std::memcmp(back, bytes, 10), 0);
  // mmioSeek answers the new position from the start, so going to the end gives the length.
  EXPECT_EQ(mmioSeek(r, 0, SEEK_END), 10);
  mmioClose(r, 0);
  EXPECT_EQ(HoleOpenStream(stg, "missing", MMIO_READ), nullptr);
  HoleRemove();
  EXPECT_EQ(HoleInstallCount(), 0);
  stg->Release();
}

// An empty file in memory. With FOURCC_MEM, the first word of adwInfo is the number of bytes by
// which the buffer may grow, without which writing would stop at the buffer's end. mmioClose frees
// it.
HMMIO MemoryFile() {
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.adwInfo[0] = 1024;
  return mmioOpenA(nullptr, &info, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF);
}

TEST(MmioLockBytes, OffsetsCountFromWhereItWasMade) {
  HMMIO f = MemoryFile();
  ASSERT_NE(f, nullptr);
  char fill[100];
  std::memset(fill, 'x', sizeof fill);
  ASSERT_EQ(mmioWrite(f, fill, 100), 100);
  // The file stands at 100 after the write above, and that becomes offset 0 of the lock bytes.
  // Creating them earlier would move the base and break the check at 100 further down.
  ILockBytes* lb = MmioLockBytesCreate(f);
  ASSERT_NE(lb, nullptr);
  ULONG n = 0;
  EXPECT_EQ(lb->WriteAt(ULARGE_INTEGER{0}, "abcdef", 6, &n), S_OK);
  EXPECT_EQ(n, 6u);
  char back[3] = {};
  EXPECT_EQ(lb->ReadAt(ULARGE_INTEGER{2}, back, 3, &n), S_OK);
  EXPECT_EQ(std::memcmp(back, "cde", 3), 0);
  // The file itself holds the bytes at 100.
  mmioSeek(f, 100, SEEK_SET);
  char file[6] = {};
  mmioRead(f, file, 6);
  EXPECT_EQ(std::memcmp(file, "abcdef", 6), 0);
  STATSTG st{};
  EXPECT_EQ(lb->Stat(&st, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(st.type, DWORD(STGTY_LOCKBYTES));
  // The size counts from the base as well: the file ends at 106, and 106 - 100 = 6.
  EXPECT_EQ(st.cbSize.QuadPart, 6u);
  EXPECT_EQ(st.grfLocksSupported, DWORD(LOCK_WRITE));
  IUnknown* u = nullptr;
  // This adds a second reference to the same object, and the refused IID_IStorage adds none. That
  // is why lb is released twice below.
  EXPECT_EQ(lb->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u)), S_OK);
  EXPECT_EQ(lb->QueryInterface(IID_IStorage, reinterpret_cast<void**>(&u)), E_NOINTERFACE);
  lb->Release();
  // Moves the file away from the end between the two releases. The last release must set it to the
  // end of the data, 100 + 6 = 106, so that the owner of the file can go on writing behind it.
  mmioSeek(f, 0, SEEK_SET);
  lb->Release();
  EXPECT_EQ(mmioSeek(f, 0, SEEK_CUR), 106);
  mmioClose(f, 0);
}

TEST(MmioLockBytes, StorageSavedAndLoadedInTheMiddleOfAFile) {
  ILockBytes* lb = nullptr;
  CreateILockBytesOnHGlobal(nullptr, TRUE, &lb);
  IStorage* stg = nullptr;
  StgCreateDocfileOnILockBytes(lb, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg);
  lb->Release();
  IStream* s = nullptr;
  stg->CreateStream("part", STGM_CREATE | STGM_READWRITE, 0, 0, &s);
  s->Write("hello", 5, nullptr);
  s->Release();
  HMMIO f = MemoryFile();
  // Four bytes in front, so the storage is saved at position 4 and has to be found there again.
  mmioWrite(f, "head", 4);
  ASSERT_EQ(OleSaveToLockBytes(stg, f), 1);
  // Saving must leave the file behind the storage's data; "tail" written at that point then
  // follows it instead of overwriting it.
  LONG end = mmioSeek(f, 0, SEEK_CUR);
  EXPECT_GT(end, 4);
  mmioWrite(f, "tail", 4);
  stg->Release();
  // Read it back from position 4.
  CreateILockBytesOnHGlobal(nullptr, TRUE, &lb);
  StgCreateDocfileOnILockBytes(lb, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg);
  lb->Release();
  // Loading starts at the file's current position, so this has to be the place where saving began.
  // The bytes after the storage must not disturb it.
  mmioSeek(f, 4, SEEK_SET);
  ASSERT_EQ(OleLoadFromLockBytes(f, stg), 1);
  ASSERT_EQ(stg->OpenStream("part", nullptr, STGM_READ, 0, &s), S_OK);
  char back[5] = {};
  ULONG n = 0;
  s->Read(back, 5, &n);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(std::memcmp(back, "hello", 5), 0);
  s->Release();
  stg->Release();
  // Garbage is no storage.
  mmioSeek(f, 0, SEEK_SET);
  CreateILockBytesOnHGlobal(nullptr, TRUE, &lb);
  StgCreateDocfileOnILockBytes(lb, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg);
  lb->Release();
  // From position 0 the data starts with "head", which is not the beginning of a storage, so
  // loading answers 0.
  EXPECT_EQ(OleLoadFromLockBytes(f, stg), 0);
  stg->Release();
  mmioClose(f, 0);
}

TEST(OleRegistry, ParseIntAndClassFormats) {
  struct Case {
    const char* text;
    // Leading blanks and a minus sign are accepted, and 0x or 0X switches to base 16. Reading
    // stops at the first character that is no digit: "0X10z" gives 0x10 = 16. Text without digits
    // gives 0, so the result does not tell an error from a zero.
    LONG value;
  } cases[] = {{"  42", 42}, {"-7", -7}, {"0x1F", 31}, {"0X10z", 16}, {"", 0}, {"abc", 0}};
  for (const Case& c : cases) EXPECT_EQ(OleParseInt(c.text), c.value) << c.text;
}

// The emulation of an unregistered class: its key is written with the
// user type first, then the emulation is recorded; a registered class
// keeps its own user type.
TEST_F(OlePresentation, TreatAsRegistersAMissingClassFirst) {
  CLSID oldClass{}, newClass{}, got{};
  ASSERT_EQ(CLSIDFromString("{22222222-2222-3333-4444-555555555555}", &oldClass), S_OK);
  ASSERT_EQ(CLSIDFromString("{33333333-2222-3333-4444-555555555555}", &newClass), S_OK);
  // Clears what an earlier run may have left, so that the class is really missing. The subkey goes
  // first, as RegDeleteKey can refuse a key that still has subkeys.
  RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{22222222-2222-3333-4444-555555555555}\\TreatAs");
  RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{22222222-2222-3333-4444-555555555555}");
  ASSERT_EQ(CoTreatAsClass(oldClass, newClass), REGDB_E_CLASSNOTREG);  // not registered yet
  EXPECT_EQ(OleRegTreatAs(oldClass, newClass, "Old Drawing"), S_OK);
  EXPECT_EQ(CoGetTreatAsClass(oldClass, &got), S_OK);
  EXPECT_TRUE(got == newClass);
  char buf[256];
  OleRegGetUserType("{22222222-2222-3333-4444-555555555555}", buf, sizeof buf);
  EXPECT_STREQ(buf, "Old Drawing");
  // Registered already: the first call succeeds and the user type stays.
  EXPECT_EQ(OleRegTreatAs(oldClass, CLSID_NULL, "Another Name"), S_OK);
  EXPECT_EQ(CoGetTreatAsClass(oldClass, &got), S_FALSE);
  OleRegGetUserType("{22222222-2222-3333-4444-555555555555}", buf, sizeof buf);
  EXPECT_STREQ(buf, "Old Drawing");
  RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{22222222-2222-3333-4444-555555555555}");
}

TEST_F(OlePresentation, RegistrationsReadAndWriteTheClassesBranch) {
  const char* clsid = "{11111111-2222-3333-4444-555555555555}";
  // The last argument decides whether the suite's formats are listed for the class. With TRUE, the
  // lookup below answers 1 and gives the 32-bit interchange format; with FALSE it answers 0.
  ASSERT_TRUE(OleRegServer(clsid, "Kinra.TestDrawing.1", "Test Drawing", "/opt/kinra/k3d", ".ktd", TRUE));
  char buf[256];
  EXPECT_GT(OleRegGetUserType(clsid, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "Test Drawing");
  CLSID c{};
  EXPECT_EQ(CLSIDFromProgID("Kinra.TestDrawing.1", &c), S_OK);
  char back[40];
  StringFromGUID2(c, back, sizeof back);
  EXPECT_STREQ(back, clsid);
  UINT format = 0;
  EXPECT_EQ(OleClassPresentationFormat(clsid, &format), 1);
  EXPECT_EQ(format, OleGetFormats().bmx32);
  // Registered without the suite's formats, the class lists none.
  const char* other = "{11111111-2222-3333-4444-666666666666}";
  ASSERT_TRUE(OleRegServer(other, "Kinra.Other.1", "Other", "/opt/kinra/k3d", nullptr, FALSE));
  EXPECT_EQ(OleClassPresentationFormat(other, &format), 0);
  // The default user type when the registry has none.
  OleRegGetUserType("{99999999-2222-3333-4444-555555555555}", buf, sizeof buf);
  char fallback[256];
  OleLoadText(26182, fallback, sizeof fallback);
  EXPECT_STREQ(buf, fallback);
  // Extensions: without a dot, a dot and the first three characters.
  EXPECT_TRUE(OleRegSetExtension("abcd", "Kinra.Other.1"));
  // In and out: the size of the buffer going in, the length of the value coming back.
  LONG size = sizeof buf;
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".abc", buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "Kinra.Other.1");
  EXPECT_FALSE(OleRegSetExtension("", "Kinra.Other.1"));
  CLSID own{};
  OleOwnClassId(&own);
  StringFromGUID2(own, back, sizeof back);
  // The suite's own class is told apart from one that merely lists the formats: 2 instead of 1.
  EXPECT_EQ(OleClassPresentationFormat(back, &format), 2);
}

// An empty storage in memory that belongs to the caller; it holds the last reference to its lock
// bytes, so releasing it frees the memory too.
IStorage* NewStorage() {
  ILockBytes* lb = nullptr;
  CreateILockBytesOnHGlobal(nullptr, TRUE, &lb);
  IStorage* s = nullptr;
  StgCreateDocfileOnILockBytes(lb, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &s);
  lb->Release();
  return s;
}

// A stream that cannot be opened counts as 0, the same as an empty one, so a result above 0 proves
// both that the stream exists and that it has content.
ULONG StreamSize(IStorage* s, const char* name) {
  IStream* st = nullptr;
  if (FAILED(s->OpenStream(name, nullptr, STGM_READ, 0, &st))) return 0;
  STATSTG info{};
  st->Stat(&info, STATFLAG_NONAME);
  st->Release();
  return ULONG(info.cbSize.QuadPart);
}

TEST_F(OlePresentation, StaticObjectsFromDataObjects) {
  const OleFormats& f = OleGetFormats();
  char native[64];
  OleLoadText(26220, native, sizeof native);
  CLSID own{};
  ASSERT_TRUE(OleOwnClassId(&own));
  // Interchange data: an own object whose native stream holds it.
  {
    IOleObject* src = nullptr;
    OleCreateStandInObject(CLSID_NULL, nullptr, &src);
    HGLOBAL bmx = MakeBmx(RECT{0, 254000, 254000, 0});
    // Taken before Offer, because the block belongs to the cache after that and must not be
    // touched here.
    SIZE_T size = GlobalSize(bmx);
    Offer(src, f.bmx32, TYMED_HGLOBAL, bmx);
    IDataObject* data = nullptr;
    src->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data));
    DWORD render = 0;
    FORMATETC chosen{};
    // Without a format asked for, the choice falls on the interchange data, and the drawing mode
    // comes back as OLERENDER_FORMAT with the format filled in.
    EXPECT_EQ(OleChooseRenderFormat(data, nullptr, &render, &chosen), S_OK);
    EXPECT_EQ(render, DWORD(OLERENDER_FORMAT));
    EXPECT_EQ(chosen.cfFormat, f.bmx32);
    IStorage* stg = NewStorage();
    void* made = nullptr;
    ASSERT_EQ(OleCreateFromDataObject(data, TRUE, IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr, stg, &made), S_OK);
    EXPECT_TRUE(OleIsOwnStorage(stg));
    // The native stream has exactly the size of the block offered, with no header or padding
    // added.
    EXPECT_EQ(StreamSize(stg, native), size);
    static_cast<IOleObject*>(made)->Release();
    // Not static: another program's creation, refused.
    EXPECT_EQ(OleCreateFromDataObject(data, FALSE, IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr, stg, &made), E_FAIL);
    // The pointer still held the object released above; a refused creation has to clear it, so
    // that a caller cannot use it by mistake.
    EXPECT_EQ(made, nullptr);
    stg->Release();
    data->Release();
    src->Release();
  }
  // A METAFILEPICT is converted first.
  {
    // The conversion plays the metafile, so a player that really draws is needed here. The
    // converted size is not known beforehand, hence the check below for any content at all.
    OleMetaPlayers fill{&FillTarget, nullptr};
    OleSetMetaPlayers(&fill);
    IOleObject* src = nullptr;
    OleCreateStandInObject(CLSID_NULL, nullptr, &src);
    Offer(src, CF_METAFILEPICT, TYMED_MFPICT, PictBlock(2540, 1270));
    IDataObject* data = nullptr;
    src->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data));
    IStorage* stg = NewStorage();
    void* made = nullptr;
    ASSERT_EQ(OleCreateFromDataObject(data, TRUE, IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr, stg, &made), S_OK);
    EXPECT_GT(StreamSize(stg, native), 0u);
    static_cast<IOleObject*>(made)->Release();
    stg->Release();
    data->Release();
    src->Release();
  }
  // Nothing usable: E_FAIL.
  {
    IDataObject* data = nullptr;
    // A data object to which nothing was added. Asked to draw, the creation finds no usable
    // format; asked for a DIB by name, it fails at fetching it, which gives a different error.
    OleCreateDataObject(&data);
    IStorage* stg = NewStorage();
    void* made = nullptr;
    EXPECT_EQ(OleCreateFromDataObject(data, TRUE, IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr, stg, &made), E_FAIL);
    // A format asked for that the object does not have: unreadable.
    FORMATETC fe{CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(OleCreateFromDataObject(data, TRUE, IID_IOleObject, OLERENDER_FORMAT, &fe, nullptr, stg, &made),
              E_OUTOFMEMORY);
    stg->Release();
    data->Release();
  }
}

TEST_F(OlePresentation, ObjectsFromFileNames) {
  testsupport::ScratchDir dir;
  // The mixed case checks that the extension is compared without regard to case. "a.bmx.txt" below
  // shows that the last extension counts, not one further inside the name.
  std::string bmxFile = dir.file("drawing.BmX");
  HGLOBAL bmx = MakeBmx(RECT{0, 254000, 254000, 0});
  std::string bytes(static_cast<const char*>(GlobalLock(bmx)), GlobalSize(bmx));
  GlobalUnlock(bmx);
  GlobalFree(bmx);
  testsupport::WriteFileBytes(bmxFile, bytes);
  EXPECT_TRUE(OleIsBmxFile(bmxFile.c_str()));
  EXPECT_FALSE(OleIsBmxFile("a.bmx.txt"));
  IStorage* stg = NewStorage();
  void* made = nullptr;
  ASSERT_EQ(OleCreateFromFileName(bmxFile.c_str(), FALSE, IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr, stg, &made),
            S_OK);
  char native[64];
  OleLoadText(26220, native, sizeof native);
  // The file's bytes go into the native stream in full, and the extent is then read from there:
  // 254000 / 100 = 2540.
  EXPECT_EQ(StreamSize(stg, native), bytes.size());
  SIZE size{};
  EXPECT_EQ(OleGetObjectExtent(static_cast<IOleObject*>(made), &size, stg), S_OK);
  EXPECT_EQ(size.cx, 2540);
  static_cast<IOleObject*>(made)->Release();
  // Another file needs its server.
  EXPECT_EQ(OleCreateFromFileName("/tmp/letter.doc", FALSE, IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr, stg, &made),
            E_FAIL);
  EXPECT_EQ(OleCreateFromFileName("/tmp/letter.doc", TRUE, IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr, stg, &made),
            E_FAIL);
  CLSID foreign{};
  CLSIDFromString("{0BADF00D-0000-0000-0000-000000000001}", &foreign);
  // A class that is neither registered nor the suite's own has nothing to create it, and this is
  // reported with its own code rather than E_FAIL.
  EXPECT_EQ(OleCreateFromClass(foreign, IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr, stg, &made),
            REGDB_E_CLASSNOTREG);
  stg->Release();
}

}  // namespace
