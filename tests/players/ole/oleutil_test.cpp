// The OleStd helpers: task memory, the display aspect of cached objects,
// container advises, data copies, storages and streams, storage class
// conversion, metafile pictures of views, FORMATETC matching, target
// devices, the failures of monikers and file storages, and the stub of
// unimplemented slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/globalmem.h"
#include "platform/ole/ole2.h"
#include "platform/registry/registry.h"
#include "platform/resource/libloader.h"
#include "platform/user/clipboard.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "players/olepres.h"
#include "players/oleutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/tmpfile.h"
#include "tests/platform/kernel/envguard.h"
#include "tests/support/testsupport.h"

namespace {

// The two ids differ only in their last byte, 10 against 11, so a comparison that stopped early
// would take them for one class.
const CLSID kClassA = {0x1234abcd, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
const CLSID kClassB = {0x1234abcd, 1, 2, {3, 4, 5, 6, 7, 8, 9, 11}};

// Gives each test a freshly loaded registry, the resource library the helpers read their texts
// from, the registered clipboard formats and an empty list of message boxes. Tests that need none
// of this use plain TEST further down.
class OleUtil : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistryReloadForTests();
    library_ = LoadLibraryA(testsupport::ResourceFile());
    // A fatal failure here skips the test body, yet TearDown still runs; that is why the library
    // handle is tested before it is freed there.
    ASSERT_NE(library_, nullptr);
    RtSetResourceInstance(library_);
    OleRegisterClipboardFormats();
    HeadlessClearMessageBoxes();
  }
  // The resource instance is cleared before the library is freed, so the runtime is not left with
  // the handle of an unloaded module. The members outlive this call, so the registry reload still
  // happens with the environment guard in place.
  void TearDown() override {
    RtSetResourceInstance(nullptr);
    if (library_) FreeLibrary(library_);
    RegistryReloadForTests();
  }
  // Declared before env_ because the initializer of env_ reads its path. Members are destroyed in
  // reverse, so the guard goes before the directory it points to. Both exist before SetUp first
  // reloads the registry.
  testsupport::ScratchDir config_;
  EnvGuard env_{"KINRA3D_CONFIG", config_.path().c_str()};
  HMODULE library_ = nullptr;
};

// The block holds exactly the bytes of the string, with no terminator added. The caller owns it
// until it is handed to Put, which passes it on to the cache.
HGLOBAL Block(const std::string& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

// Reads the whole block by its size, so a text comparison with the result also checks that a copy
// has neither grown nor shrunk. An empty block is not locked at all.
std::string Bytes(HGLOBAL h) {
  std::string s(GlobalSize(h), '\0');
  if (!s.empty()) {
    std::memcpy(&s[0], GlobalLock(h), s.size());
    GlobalUnlock(h);
  }
  return s;
}

// Builds a metafile picture made of two things to free: the block and the metafile whose handle is
// stored in it. FreePict releases both; a plain GlobalFree would lose the metafile.
HGLOBAL Pict() {
  HDC dc = CreateMetaFileA(nullptr);
  Rectangle(dc, 0, 0, 10, 10);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
  auto* p = static_cast<METAFILEPICT*>(GlobalLock(h));
  *p = METAFILEPICT{MM_ANISOTROPIC, 100, 100, CloseMetaFile(dc)};
  GlobalUnlock(h);
  return h;
}

void FreePict(HGLOBAL h) {
  // The metafile handle can only be read from the locked block, so it is deleted before the block
  // goes.
  auto* p = static_cast<METAFILEPICT*>(GlobalLock(h));
  DeleteMetaFile(p->hMF);
  GlobalUnlock(h);
  GlobalFree(h);
}

// The caller gets the single reference. Several tests end by expecting Release to answer 0, which
// shows that the helpers they called left no reference behind.
IOleObject* StandIn(IStorage* storage = nullptr) {
  IOleObject* o = nullptr;
  EXPECT_EQ(OleCreateStandInObject(kClassA, storage, &o), S_OK);
  return o;
}

// Fills one cache node of the object. The last argument of SetData gives the data to the cache, so
// the caller must not free it afterwards. A failed ASSERT leaves only this function, not the test
// that called it.
void Put(IUnknown* object, CLIPFORMAT cf, DWORD aspect, DWORD tymed, HGLOBAL data) {
  // The returned IUnknown pointer is already the pointer of the interface asked for; the step
  // through void* changes its type and leaves the address alone.
  IOleCache* cache = static_cast<IOleCache*>(static_cast<void*>(OleStdQueryInterface(object, IID_IOleCache)));
  ASSERT_NE(cache, nullptr);
  FORMATETC f{cf, nullptr, aspect, -1, tymed};
  STGMEDIUM m{};
  m.tymed = tymed;
  // The handles of a STGMEDIUM share one union, so this assignment also serves TYMED_MFPICT.
  m.hGlobal = data;
  ASSERT_EQ(cache->SetData(&f, &m, TRUE), S_OK);
  cache->Release();
}

// The cache nodes (aspect, format, flags) in their order.
std::vector<std::string> Nodes(IUnknown* object) {
  // Each node becomes a text such as "1/3/0": content aspect, CF_METAFILEPICT, no flags. An object
  // without a cache, or one that cannot enumerate it, gives an empty list.
  std::vector<std::string> out;
  IOleCache* cache = static_cast<IOleCache*>(static_cast<void*>(OleStdQueryInterface(object, IID_IOleCache)));
  IEnumSTATDATA* e = nullptr;
  if (cache && cache->EnumCache(&e) == S_OK) {
    STATDATA d;
    while (e->Next(1, &d, nullptr) == S_OK)
      out.push_back(std::to_string(d.formatetc.dwAspect) + "/" + std::to_string(d.formatetc.cfFormat) + "/" +
                    std::to_string(d.advf));
    EXPECT_EQ(e->Release(), 0u);
  }
  if (cache) cache->Release();
  return out;
}

TEST_F(OleUtil, TaskMemoryKnowsItsSizesAndCopiesTexts) {
  void* p = OleStdMalloc(40);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(OleStdGetSize(p), 40u);
  p = OleStdRealloc(p, 1000);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(OleStdGetSize(p), 1000u);
  CoTaskMemFree(p);  // the same task memory
  void* q = CoTaskMemAlloc(7);
  EXPECT_EQ(OleStdGetSize(q), 7u);
  OleStdFree(q);
  EXPECT_EQ(OleStdGetSize(nullptr), 0u);
  char* copy = OleStdCopyString("Halvo");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "Halvo");
  // Five letters and the terminator.
  EXPECT_EQ(OleStdGetSize(copy), 6u);
  OleStdFree(copy);
  EXPECT_EQ(OleStdCopyString(nullptr), nullptr);
  char expected[256];
  // The expected text is loaded by a second route, and the check that it is not empty keeps two
  // failed loads from comparing as equal.
  OleLoadText(26229, expected, sizeof expected);
  ASSERT_NE(expected[0], 0);
  char* text = OleStdLoadString(26229);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, expected);
  OleStdFree(text);
  EXPECT_EQ(OleStdLoadString(26259), nullptr);  // no such text
  IMalloc* m = nullptr;
  // Only the task memory context, 1, is a valid argument of CoGetMalloc.
  EXPECT_EQ(CoGetMalloc(2, &m), E_INVALIDARG);
  EXPECT_EQ(m, nullptr);
}

TEST_F(OleUtil, QueriesAndLinks) {
  IOleObject* o = StandIn();
  IUnknown* data = OleStdQueryInterface(o, IID_IDataObject);
  EXPECT_NE(data, nullptr);
  if (data) data->Release();
  EXPECT_EQ(OleStdQueryInterface(o, IID_IOleLink), nullptr);
  EXPECT_FALSE(OleStdIsOleLink(o));
  EXPECT_EQ(OleStdQueryInterface(nullptr, IID_IUnknown), nullptr);
  EXPECT_EQ(o->Release(), 0u);
}

TEST_F(OleUtil, SwitchingToTheIconCachesItAndDropsTheOldAspect) {
  IOleObject* o = StandIn();
  Put(o, CF_METAFILEPICT, DVASPECT_CONTENT, TYMED_MFPICT, Pict());
  Put(o, CF_DIB, DVASPECT_CONTENT, TYMED_HGLOBAL, Block("dib"));
  // The sink is only the address of an int, with no method table behind it. This works as long as
  // the object stores and compares the pointer; a call through it, even AddRef, would be
  // undefined.
  int sinkStandIn = 0;
  IAdviseSink* sink = reinterpret_cast<IAdviseSink*>(&sinkStandIn);
  HGLOBAL icon = Pict();
  // The aspect is both input and output. Starting mustUpdate at TRUE makes the later FALSE prove
  // that the call wrote it: with an icon supplied there is nothing left to fetch.
  DWORD aspect = DVASPECT_CONTENT;
  BOOL mustUpdate = TRUE;
  ASSERT_EQ(OleStdSwitchDisplayAspect(o, &aspect, DVASPECT_ICON, icon, TRUE, TRUE, sink, &mustUpdate), S_OK);
  EXPECT_EQ(aspect, DWORD(DVASPECT_ICON));
  EXPECT_FALSE(mustUpdate);
  // The icon node carries no-data and holds the icon (a copy); the content
  // nodes are gone.
  EXPECT_EQ(Nodes(o), (std::vector<std::string>{"4/0/1", "4/3/0"}));
  IDataObject* data = static_cast<IDataObject*>(static_cast<void*>(OleStdQueryInterface(o, IID_IDataObject)));
  FORMATETC f{CF_METAFILEPICT, nullptr, DVASPECT_ICON, -1, TYMED_MFPICT};
  STGMEDIUM m{};
  ASSERT_EQ(data->GetData(&f, &m), S_OK);
  // A handle different from the one passed in means the cache kept a copy, so the test still owns
  // its icon and frees it with FreePict below.
  EXPECT_NE(m.hMetaFilePict, icon);
  ReleaseStgMedium(&m);
  data->Release();
  FreePict(icon);
  OleStandInHost host{};
  ASSERT_TRUE(OleStandInGetHost(o, &host));
  EXPECT_EQ(host.adviseAspects, DWORD(DVASPECT_ICON));
  EXPECT_EQ(host.adviseSink, sink);
  // Back to the content: primed on first use, so it must be updated; the
  // icon nodes stay when the old aspect is kept.
  ASSERT_EQ(OleStdSwitchDisplayAspect(o, &aspect, DVASPECT_CONTENT, nullptr, FALSE, FALSE, nullptr, &mustUpdate), S_OK);
  EXPECT_EQ(aspect, DWORD(DVASPECT_CONTENT));
  EXPECT_TRUE(mustUpdate);
  // The third node reads as content aspect, format 0, ADVF_PRIMEFIRST (2). The first two are the
  // icon nodes from the earlier switch: 4 is DVASPECT_ICON and 1 is ADVF_NODATA.
  EXPECT_EQ(Nodes(o), (std::vector<std::string>{"4/0/1", "4/3/0", "1/0/2"}));
  EXPECT_EQ(o->Release(), 0u);
  // Without a cache nothing changes.
  IDataObject* plain = nullptr;
  // This object answers no IOleCache, so the switch fails before it touches the caller's aspect.
  ASSERT_EQ(OleCreateDataObject(&plain), S_OK);
  DWORD unchanged = DVASPECT_CONTENT;
  EXPECT_EQ(OleStdSwitchDisplayAspect(plain, &unchanged, DVASPECT_ICON, nullptr, TRUE, FALSE, nullptr, nullptr),
            E_NOINTERFACE);
  EXPECT_EQ(unchanged, DWORD(DVASPECT_CONTENT));
  plain->Release();
}

TEST_F(OleUtil, AdvisesTellTheObjectItsContainer) {
  IOleObject* o = StandIn();
  int sinkStandIn = 0;
  IAdviseSink* sink = reinterpret_cast<IAdviseSink*>(&sinkStandIn);
  // Both passes use the same object. The second expects flags of 0, so the setup has to replace
  // the ADVF_PRIMEFIRST of the first pass and not add to it.
  for (BOOL prime : {TRUE, FALSE}) {
    ASSERT_EQ(OleStdSetupAdvises(o, DVASPECT_CONTENT, "Halvo KINRA 3D", "Title 1", sink, prime), S_OK);
    OleStandInHost host{};
    ASSERT_TRUE(OleStandInGetHost(o, &host));
    EXPECT_EQ(host.adviseAspects, DWORD(DVASPECT_CONTENT));
    EXPECT_EQ(host.adviseFlags, prime ? DWORD(ADVF_PRIMEFIRST) : 0u);
    EXPECT_EQ(host.adviseSink, sink);
    EXPECT_STREQ(host.container, "Halvo KINRA 3D");
    EXPECT_STREQ(host.object, "Title 1");
    EXPECT_TRUE(host.contained);
  }
  o->Release();
  IDataObject* plain = nullptr;
  ASSERT_EQ(OleCreateDataObject(&plain), S_OK);
  EXPECT_EQ(OleStdSetupAdvises(plain, DVASPECT_CONTENT, "a", "b", sink, TRUE), E_NOINTERFACE);
  plain->Release();
}

TEST_F(OleUtil, GetDataHandsOutACopyTheCallerOwns) {
  IOleObject* o = StandIn();
  HGLOBAL original = Block("native bytes");
  // From here on the cache owns the block; the test keeps the handle only to compare it with the
  // copy.
  Put(o, CF_TEXT, DVASPECT_CONTENT, TYMED_HGLOBAL, original);
  Put(o, CF_METAFILEPICT, DVASPECT_CONTENT, TYMED_MFPICT, Pict());
  IDataObject* data = static_cast<IDataObject*>(static_cast<void*>(OleStdQueryInterface(o, IID_IDataObject)));
  STGMEDIUM m{};
  HGLOBAL copy = OleStdGetData(data, CF_TEXT, nullptr, DVASPECT_CONTENT, &m);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, original);
  EXPECT_EQ(Bytes(copy), "native bytes");
  EXPECT_EQ(m.tymed, DWORD(TYMED_HGLOBAL));
  EXPECT_EQ(m.hGlobal, copy);
  // With no releasing object in the medium, the receiver frees the handle itself, as the next step
  // does.
  EXPECT_EQ(m.pUnkForRelease, nullptr);
  GlobalFree(copy);
  // METAFILEPICT is asked as TYMED_MFPICT and comes with its own metafile.
  HGLOBAL pict = OleStdGetData(data, CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, &m);
  ASSERT_NE(pict, nullptr);
  EXPECT_EQ(m.tymed, DWORD(TYMED_MFPICT));
  FreePict(pict);
  // CF_DIB was not cached. The medium still says TYMED_MFPICT from the call before, so TYMED_NULL
  // shows that a failure resets it.
  EXPECT_EQ(OleStdGetData(data, CF_DIB, nullptr, DVASPECT_CONTENT, &m), nullptr);
  EXPECT_EQ(m.tymed, DWORD(TYMED_NULL));
  // The text is cached for the content aspect only, so asking for the icon finds nothing. The
  // medium argument may be null.
  EXPECT_EQ(OleStdGetData(data, CF_TEXT, nullptr, DVASPECT_ICON, nullptr), nullptr);
  data->Release();
  EXPECT_EQ(o->Release(), 0u);
  EXPECT_EQ(OleStdMediumOfFormat(CF_BITMAP), DWORD(TYMED_GDI));
  EXPECT_EQ(OleStdMediumOfFormat(CF_METAFILEPICT), DWORD(TYMED_MFPICT));
  EXPECT_EQ(OleStdMediumOfFormat(CF_DIB), DWORD(TYMED_HGLOBAL));
}

std::string ReadStream(IStorage* storage, const char* name) {
  IStream* s = OleStdOpenStream(storage, name);
  if (!s) return "<none>";
  char buf[64] = {};
  ULONG got = 0;
  s->Read(buf, sizeof buf, &got);
  s->Release();
  return std::string(buf, got);
}

TEST_F(OleUtil, EmbeddingsGoIntoStoragesAndStreams) {
  IStorage* own = OleStdCreateStorageOnHGlobal();
  ASSERT_NE(own, nullptr);
  IStream* s = OleStdCreateStream(own, "Contents");
  ASSERT_NE(s, nullptr);
  // Seven bytes without the terminator, to match the string ReadStream builds from the count it
  // read.
  ASSERT_EQ(s->Write("drawing", 7, nullptr), S_OK);
  s->Release();
  IStorage* child = OleStdCreateChildStorage(own, "Child");
  ASSERT_NE(child, nullptr);
  child->Release();
  // The creating reference is released first, so this has to find the child by its name. A missing
  // child or stream must give null and must not be created on the way.
  child = OleStdOpenChildStorage(own, "Child", STGM_READWRITE);
  EXPECT_NE(child, nullptr);
  if (child) child->Release();
  EXPECT_EQ(OleStdOpenChildStorage(own, "Missing", STGM_READWRITE), nullptr);
  EXPECT_EQ(OleStdOpenStream(own, "Missing"), nullptr);
  // The object is built over the storage that now holds "Contents"; the data requests below have
  // to carry that stream along.
  IOleObject* o = StandIn(own);
  IPersistStorage* persist =
      static_cast<IPersistStorage*>(static_cast<void*>(OleStdQueryInterface(o, IID_IPersistStorage)));
  ASSERT_NE(persist, nullptr);
  // Into a new storage.
  FORMATETC f{CLIPFORMAT(OleGetFormats().embedSource), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE};
  STGMEDIUM m{};
  ASSERT_EQ(OleStdGetOleObjectData(persist, &f, &m), S_OK);
  ASSERT_EQ(m.tymed, DWORD(TYMED_ISTORAGE));
  EXPECT_EQ(ReadStream(m.pstg, "Contents"), "drawing");
  ReleaseStgMedium(&m);
  // Into a stream: the bytes of a storage holding the same.
  f.tymed = TYMED_ISTREAM;
  m = STGMEDIUM{};
  ASSERT_EQ(OleStdGetOleObjectData(persist, &f, &m), S_OK);
  ASSERT_EQ(m.tymed, DWORD(TYMED_ISTREAM));
  HGLOBAL bytes = nullptr;
  ASSERT_EQ(GetHGlobalFromStream(m.pstm, &bytes), S_OK);
  ReleaseStgMedium(&m);
  ILockBytes* lb = nullptr;
  ASSERT_EQ(CreateILockBytesOnHGlobal(bytes, TRUE, &lb), S_OK);
  GlobalFree(bytes);
  IStorage* back = nullptr;
  ASSERT_EQ(StgOpenStorageOnILockBytes(lb, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &back), S_OK);
  EXPECT_EQ(ReadStream(back, "Contents"), "drawing");
  back->Release();
  lb->Release();
  f.tymed = TYMED_HGLOBAL;
  m = STGMEDIUM{};
  // The clipboard format is unchanged and only the medium differs, so this refusal comes from the
  // medium: the helper is shown to serve a storage and a stream, not plain global memory.
  EXPECT_EQ(OleStdGetOleObjectData(persist, &f, &m), DV_E_FORMATETC);
  persist->Release();
  o->Release();
  own->Release();
  // A storage over a temporary file works the same way.
  ASSERT_TRUE(TmpInit());
  // The temporary file service must be started before this call and is stopped only after the
  // storage has been released.
  IStorage* temp = OleStdCreateTempStorage();
  ASSERT_NE(temp, nullptr);
  IStream* ts = OleStdCreateStream(temp, "Contents");
  ASSERT_NE(ts, nullptr);
  ts->Write("temp", 4, nullptr);
  ts->Release();
  EXPECT_TRUE(OleStdCommitStorage(temp, nullptr));
  EXPECT_EQ(ReadStream(temp, "Contents"), "temp");
  temp->Release();
  TmpExit();
}

// A storage whose first commits find the medium full.
class FullStorage final : public IStorage {
 public:
  // The argument is the number of commits that fail before one succeeds.
  explicit FullStorage(int fullCommits) : full_(fullCommits) {}
  HRESULT QueryInterface(REFIID, void** o) override {
    *o = nullptr;
    return E_NOINTERFACE;
  }
  // The object lives on the stack of the test, so the count is constant and Release must not
  // delete it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT CreateStream(const char*, DWORD, DWORD, DWORD, IStream**) override { return E_NOTIMPL; }
  HRESULT OpenStream(const char*, void*, DWORD, DWORD, IStream**) override { return E_NOTIMPL; }
  HRESULT CreateStorage(const char*, DWORD, DWORD, DWORD, IStorage**) override { return E_NOTIMPL; }
  HRESULT OpenStorage(const char*, IStorage*, DWORD, SNB, DWORD, IStorage**) override { return E_NOTIMPL; }
  HRESULT CopyTo(DWORD, const IID*, SNB, IStorage*) override { return E_NOTIMPL; }
  HRESULT MoveElementTo(const char*, IStorage*, const char*, DWORD) override { return E_NOTIMPL; }
  HRESULT Commit(DWORD) override {
    // Counts attempts, failed ones included. The counter is compared before it is lowered: with a
    // start of 1 the first commit sees 1 and fails, the second sees 0 and succeeds.
    ++commits;
    return full_-- > 0 ? STG_E_MEDIUMFULL : S_OK;
  }
  HRESULT Revert() override { return S_OK; }
  HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG**) override { return E_NOTIMPL; }
  HRESULT DestroyElement(const char*) override { return E_NOTIMPL; }
  HRESULT RenameElement(const char*, const char*) override { return E_NOTIMPL; }
  HRESULT SetElementTimes(const char*, const OLE_FILETIME*, const OLE_FILETIME*, const OLE_FILETIME*) override {
    return E_NOTIMPL;
  }
  HRESULT SetClass(REFCLSID) override { return E_NOTIMPL; }
  HRESULT SetStateBits(DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  int commits = 0;

 private:
  int full_;
};

TEST_F(OleUtil, CommitRetriesOnceAfterAFullMediumWithAWarning) {
  // The box must show this same resource text, so the test does not depend on its wording.
  char warning[256];
  OleLoadText(26229, warning, sizeof warning);
  struct Row {
    int fullCommits;
    BOOL committed;
    int commits;
    size_t boxes;
  };
  // No failure: one commit, no box. One failure: a box, then a second commit that succeeds. Two
  // failures: the second attempt is the last, so the answer is FALSE after two commits and still
  // only one box.
  for (const Row& r : {Row{0, TRUE, 1, 0}, Row{1, TRUE, 2, 1}, Row{2, FALSE, 2, 1}}) {
    HeadlessClearMessageBoxes();
    FullStorage storage(r.fullCommits);
    EXPECT_EQ(OleStdCommitStorage(&storage, nullptr), r.committed) << r.fullCommits;
    EXPECT_EQ(storage.commits, r.commits) << r.fullCommits;
    ASSERT_EQ(HeadlessMessageBoxes().size(), r.boxes) << r.fullCommits;
    if (r.boxes) EXPECT_EQ(HeadlessMessageBoxes().back().text, warning);
  }
  IStorage* s = OleStdCreateStorageOnHGlobal();
  // This helper reports that it is not implemented, even for a valid storage.
  EXPECT_EQ(OleStdDestroyAllElements(s), E_NOTIMPL);
  s->Release();
}

TEST_F(OleUtil, FileStoragesWarnAndAnswerNone) {
  char create[256], open[256];
  // Both texts are format strings that take the file name, so the expected messages are built from
  // them in the same way.
  OleLoadText(26227, create, sizeof create);
  OleLoadText(26228, open, sizeof open);
  char expectCreate[600], expectOpen[600];
  std::snprintf(expectCreate, sizeof expectCreate, create, "a.stg");
  std::snprintf(expectOpen, sizeof expectOpen, open, "b.stg");
  EXPECT_EQ(OleStdCreateRootStorage("a.stg", STGM_READWRITE, nullptr), nullptr);
  EXPECT_EQ(OleStdOpenRootStorage("b.stg", STGM_READWRITE, nullptr), nullptr);
  // The combined call warns once, with the text for creating and not the one for opening, so three
  // calls leave three boxes.
  EXPECT_EQ(OleStdOpenOrCreateRootStorage("a.stg", STGM_READWRITE, nullptr), nullptr);
  const auto& boxes = HeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, expectCreate);
  EXPECT_EQ(boxes[1].text, expectOpen);
  EXPECT_EQ(boxes[2].text, expectCreate);
  // Makes sure the resource text really took in the name; without this an empty text could match
  // an empty box.
  EXPECT_NE(std::string(expectCreate).find("a.stg"), std::string::npos);
}

TEST_F(OleUtil, ConvertingAStorageWritesTheNewClassAndTheConvertBit) {
  char textB[40];
  StringFromGUID2(kClassB, textB, sizeof textB);
  // The class must be registered before the conversion, which takes the new user type, "Converted
  // Drawing", from the registry.
  ASSERT_TRUE(OleRegServer(textB, "Kinra.ConvertTarget.1", "Converted Drawing", "/opt/kinra/k3d", nullptr, FALSE));
  IStorage* s = OleStdCreateStorageOnHGlobal();
  ASSERT_EQ(WriteClassStg(s, kClassA), S_OK);
  ASSERT_EQ(WriteFmtUserTypeStg(s, CLIPFORMAT(OleGetFormats().bmx32), "Old Drawing"), S_OK);
  // S_FALSE means that the convert bit is clear; after the conversion the same call must answer
  // S_OK.
  EXPECT_EQ(GetConvertStg(s), S_FALSE);
  // Asking for the format of a storage of the excluded class or of none.
  CLIPFORMAT format = 1;
  // The format starts at 1 so that the 0 expected after the failure proves it was reset. The class
  // passed in is the one to exclude: kClassA is the storage's own class and fails, while
  // CLSID_NULL excludes nothing here.
  char* type = nullptr;
  EXPECT_EQ(OleStdGetFormatAndUserType(s, kClassA, &format, &type), E_FAIL);
  EXPECT_EQ(format, 0);
  EXPECT_EQ(type, nullptr);
  ASSERT_EQ(OleStdGetFormatAndUserType(s, CLSID_NULL, &format, &type), S_OK);
  EXPECT_EQ(format, CLIPFORMAT(OleGetFormats().bmx32));
  EXPECT_STREQ(type, "Old Drawing");
  // The returned type name is task memory and belongs to the caller.
  CoTaskMemFree(type);

  ASSERT_EQ(OleStdDoConvert(s, kClassB), S_OK);
  CLSID now{};
  ASSERT_EQ(ReadClassStg(s, &now), S_OK);
  EXPECT_TRUE(now == kClassB);
  ASSERT_EQ(ReadFmtUserTypeStg(s, &format, &type), S_OK);
  EXPECT_EQ(format, CLIPFORMAT(OleGetFormats().bmx32));  // the old format stays
  EXPECT_STREQ(type, "Converted Drawing");
  CoTaskMemFree(type);
  EXPECT_EQ(GetConvertStg(s), S_OK);
  s->Release();
  // A storage of no class is not converted.
  IStorage* empty = OleStdCreateStorageOnHGlobal();
  // Nothing has been written to this storage, so there is no format to report and the query fails
  // although kClassA is not its class.
  EXPECT_EQ(OleStdGetFormatAndUserType(empty, kClassA, &format, &type), E_FAIL);
  empty->Release();
}

// A view that draws one rectangle over the bounds it is given.
class RectangleView final : public IViewObject2 {
 public:
  // Answers only the view interfaces and IUnknown. It hands out the pointer without counting,
  // since the view is a local of the test and the count is constant.
  HRESULT QueryInterface(REFIID riid, void** o) override {
    *o = nullptr;
    if (riid != IID_IUnknown && riid != IID_IViewObject && riid != IID_IViewObject2) return E_NOINTERFACE;
    *o = static_cast<IViewObject2*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, const RECTL* bounds, const RECTL*,
               BOOL (*)(ULONG_PTR), ULONG_PTR) override {
    // The aspect and bounds are recorded so the test can compare the rectangle the helper asked
    // for with the extent it stored in the picture. Bounds must not be null.
    drawnAspect = aspect;
    drawn = *bounds;
    return Rectangle(dc, bounds->left, bounds->top, bounds->right, bounds->bottom) ? S_OK : E_FAIL;
  }
  HRESULT GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, void**) override { return S_FALSE; }
  HRESULT Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT Unfreeze(DWORD) override { return E_NOTIMPL; }
  HRESULT SetAdvise(DWORD, DWORD, IAdviseSink*) override { return S_OK; }
  HRESULT GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return S_OK; }
  HRESULT GetExtent(DWORD, LONG, DVTARGETDEVICE*, SIZE* size) override {
    // A width of zero plays a blank view, which lets the test make the extent query fail.
    if (!extent.cx) return OLE_E_BLANK;
    *size = extent;
    return S_OK;
  }
  // In HIMETRIC units, hundredths of a millimetre, this is one inch by half an inch.
  SIZE extent{2540, 1270};
  DWORD drawnAspect = 0;
  RECTL drawn{};
};

TEST_F(OleUtil, MetafilePictOfTheViewHasItsExtent) {
  RectangleView view;
  const SIZE chosen{300, 200};
  // With no size given the helper must ask the view for its extent, 2540 by 1270; a given size is
  // used as it is. The cast gives both list entries the same type, which the loop needs to deduce
  // the list.
  for (const SIZE* given : {static_cast<const SIZE*>(nullptr), &chosen}) {
    const SIZE want = given ? *given : view.extent;
    HGLOBAL h = OleStdGetMetafilePictFromOleObject(&view, DVASPECT_CONTENT, given, nullptr);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<METAFILEPICT*>(GlobalLock(h));
    EXPECT_EQ(p->mm, MM_ANISOTROPIC);
    EXPECT_EQ(p->xExt, want.cx);
    EXPECT_EQ(p->yExt, want.cy);
    EXPECT_EQ(view.drawn.right, want.cx);
    EXPECT_EQ(view.drawn.bottom, want.cy);
    // The metafile holds the window and the rectangle.
    std::vector<uint8_t> bits(GetMetaFileBitsEx(p->hMF, 0, nullptr));
    // A metafile starts with a header of 18 bytes; more than that means it has records.
    ASSERT_GT(bits.size(), 18u);
    GetMetaFileBitsEx(p->hMF, UINT(bits.size()), bits.data());
    bool rectangle = false;
    // Walks the records. Each starts with its size in 16-bit words (4 bytes) and its function
    // number (2 bytes), so at least 6 bytes must remain. A rectangle record has 7 words, three of
    // header and four coordinates, and moves the position by 14 bytes.
    for (size_t at = 18; at + 6 <= bits.size();) {
      uint32_t words;
      std::memcpy(&words, &bits[at], 4);
      const uint16_t function = uint16_t(bits[at + 4] | bits[at + 5] << 8);
      // 0x041B is the function number of a rectangle record.
      rectangle = rectangle || function == 0x041B;
      // Three words are the smallest possible record. A smaller size would be broken data, and a
      // size of 0 would keep the loop at the same place for ever.
      if (words < 3) break;
      at += size_t(words) * 2;
    }
    EXPECT_TRUE(rectangle);
    // FreePict locks the block again by itself, so this lock is given back first.
    GlobalUnlock(h);
    FreePict(h);
  }
  // Now the view answers OLE_E_BLANK, and with no size given there is nothing to fall back on.
  view.extent = SIZE{0, 0};
  EXPECT_EQ(OleStdGetMetafilePictFromOleObject(&view, DVASPECT_CONTENT, nullptr, nullptr), nullptr);
  // The stand-in has no view to draw.
  IOleObject* o = StandIn();
  const SIZE size{100, 100};
  EXPECT_EQ(OleStdGetMetafilePictFromOleObject(o, DVASPECT_CONTENT, &size, nullptr), nullptr);
  o->Release();
}

TEST_F(OleUtil, MonikersAndTheRunningObjectTableAnswerFailure) {
  // A nonzero start shows that the failing call clears the cookie; it is set again below so that
  // revoking is checked in the same way.
  DWORD cookie = 7;
  EXPECT_EQ(OleStdRegisterAsRunning(nullptr, nullptr, &cookie), MK_E_UNAVAILABLE);
  EXPECT_EQ(cookie, 0u);
  cookie = 7;
  EXPECT_EQ(OleStdRevokeAsRunning(&cookie), MK_E_UNAVAILABLE);
  EXPECT_EQ(cookie, 0u);
  UINT counter = 0;
  EXPECT_EQ(OleStdCreateTempFileMoniker("tmp", &counter), nullptr);
  EXPECT_EQ(OleStdCreateOle1LinkMoniker("Kinra.Drawing.1", "Page1"), nullptr);
  EXPECT_EQ(OleStdGetFirstMoniker(nullptr), nullptr);
  EXPECT_EQ(OleStdGetLenFilePrefixOfMoniker(nullptr), 0u);
  EXPECT_EQ(OleStdGetLinkSourceData(nullptr, nullptr, nullptr, nullptr), MK_E_UNAVAILABLE);
  char* name = OleStdOle1LinkName("Kinra.Drawing.1", "Page1");
  ASSERT_NE(name, nullptr);
  // The name is built as "@", the class, "!" and the item. Without a class there is no name.
  EXPECT_STREQ(name, "@Kinra.Drawing.1!Page1");
  OleStdFree(name);
  EXPECT_EQ(OleStdOle1LinkName(nullptr, "x"), nullptr);
}

TEST(OleUtilNames, DisplayNamesSplitAtTheirDelimiters) {
  struct Row {
    const char* name;
    std::vector<int> starts;
  };
  // A delimiter starts a new part and belongs to it. In the path row the colon is at 1, the
  // backslashes at 2 and 7, "!" at 13 and "/" at 19, each a start besides 0. A delimiter at the
  // very beginning adds no second part, and two in a row give a part of one character.
  const Row rows[] = {
      {"", {}},
      {"file", {0}},
      {"C:\\docs\\a.ktd!Page1/Item", {0, 1, 2, 7, 13, 19}},
      {"!Item", {0}},
      {"a::b", {0, 1, 2}},
  };
  for (const Row& r : rows) {
    int starts[8] = {};
    const int n = OleStdSplitDisplayName(r.name, starts, 8);
    // The count may exceed the room, so the copy is limited to the eight slots that exist.
    EXPECT_EQ(std::vector<int>(starts, starts + std::min(n, 8)), r.starts) << r.name;
    EXPECT_EQ(n, int(r.starts.size())) << r.name;
  }
  // More parts than room: the count is still all of them.
  int one[1];
  // The parts are "a", "!b" and "!c". Only the first start is stored, and nothing may be written
  // past the one slot.
  EXPECT_EQ(OleStdSplitDisplayName("a!b!c", one, 1), 3);
  EXPECT_EQ(one[0], 0);
}

// A target device of the given names (no mode).
std::vector<uint8_t> TargetBytes(const std::string& driver, const std::string& device) {
  // The fixed part is 12 bytes: the size, then four 16-bit offsets for driver, device, port and
  // mode. The mode offset at 10 stays 0. For "drv" and "Printer A" the names start at 12, 16 and
  // 26, and the whole is 27 bytes.
  std::vector<uint8_t> b(12, 0);
  auto put = [&](const std::string& s, size_t offsetAt) {
    // The offset is the current end of the buffer, so it has to be taken before the name is
    // appended.
    const WORD at = WORD(b.size());
    std::memcpy(&b[offsetAt], &at, 2);
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
  };
  put(driver, 4);
  put(device, 6);
  put("", 8);
  // The size can only be written once the last name is in.
  const DWORD size = DWORD(b.size());
  std::memcpy(&b[0], &size, 4);
  return b;
}

TEST(OleUtilFormats, FormatEtcsAndTargetDevicesCompare) {
  // The first two have equal bytes in separate buffers, so they match by content and not by
  // address. The vectors must not change size while the pointers below are in use.
  std::vector<uint8_t> a = TargetBytes("drv", "Printer A"), a2 = a, b = TargetBytes("drv", "Printer B");
  auto* tda = reinterpret_cast<DVTARGETDEVICE*>(a.data());
  auto* tda2 = reinterpret_cast<DVTARGETDEVICE*>(a2.data());
  auto* tdb = reinterpret_cast<DVTARGETDEVICE*>(b.data());
  EXPECT_TRUE(OleStdCompareTargetDevice(nullptr, nullptr));
  EXPECT_TRUE(OleStdCompareTargetDevice(tda, tda2));
  EXPECT_FALSE(OleStdCompareTargetDevice(tda, tdb));
  EXPECT_FALSE(OleStdCompareTargetDevice(tda, nullptr));
  struct Row {
    FORMATETC a, b;
    int expected;
  };
  // 0 is an exact match, 1 none, and -1 a partial one in which the left side offers more than the
  // right asks for: aspects 5 against 4 and media 33 against 32. Swapping the aspects gives 1, so
  // the order of the arguments matters. Target devices are compared by content.
  const Row rows[] = {
      {{CF_DIB, nullptr, 1, -1, 1}, {CF_DIB, nullptr, 1, -1, 1}, 0},
      {{CF_DIB, tda, 1, -1, 1}, {CF_DIB, tda2, 1, -1, 1}, 0},
      {{CF_DIB, tda, 1, -1, 1}, {CF_DIB, tdb, 1, -1, 1}, 1},
      {{CF_DIB, nullptr, 1, -1, 1}, {CF_TEXT, nullptr, 1, -1, 1}, 1},
      {{CF_DIB, nullptr, 1 | 4, -1, 1 | 32}, {CF_DIB, nullptr, 4, -1, 32}, -1},
      {{CF_DIB, nullptr, 4, -1, 32}, {CF_DIB, nullptr, 1 | 4, -1, 32}, 1},
      {{CF_DIB, nullptr, 1, -1, 1}, {CF_DIB, nullptr, 1, -1, 32}, 1},
  };
  // The row index is printed on failure.
  for (const Row& r : rows) EXPECT_EQ(OleStdCompareFormatEtc(&r.a, &r.b), r.expected) << &r - rows;
}

TEST_F(OleUtil, OfferedFormatsAreMarkedAndTheFirstPicked) {
  IOleObject* o = StandIn();
  // The bitmap is cached before the text, but the wanted list below names the text first.
  Put(o, CF_DIB, DVASPECT_CONTENT, TYMED_HGLOBAL, Block("dib"));
  Put(o, CF_TEXT, DVASPECT_CONTENT, TYMED_HGLOBAL, Block("text"));
  IDataObject* data = static_cast<IDataObject*>(static_cast<void*>(OleStdQueryInterface(o, IID_IDataObject)));
  const FORMATETC formats[] = {{CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT},
                               {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
                               {CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
                               {CF_DIB, nullptr, DVASPECT_ICON, -1, TYMED_HGLOBAL}};
  // Each entry starts at the opposite of its expected value, so all four must be written.
  BOOL offered[4] = {TRUE, FALSE, FALSE, TRUE};
  // The result is the index of the first offered format in the caller's order: the text at 1,
  // although the bitmap was cached first. The last entry fails because the bitmap is cached for
  // the content aspect only.
  EXPECT_EQ(OleStdMarkOfferedFormats(data, formats, 4, offered), 1);
  EXPECT_EQ(std::vector<BOOL>(offered, offered + 4), (std::vector<BOOL>{FALSE, TRUE, TRUE, FALSE}));
  // The picture alone is not offered, so there is no index to return. The array of marks may be
  // null.
  EXPECT_EQ(OleStdMarkOfferedFormats(data, formats, 1, nullptr), -1);
  data->Release();
  o->Release();
}

TEST(OleUtilDevices, TargetDevicesFromPrintDialogBlocks) {
  // Eight bytes are kept free for the DEVNAMES structure. The names follow it at 8, 16 (after 7
  // letters and a terminator) and 31 (after 14 characters and a terminator), which are the offsets
  // filled in below.
  const std::string names = std::string(8, '\0') + "kinraps" + '\0' + "Office Printer" + '\0' + "lp0" + '\0';
  HGLOBAL devNames = GlobalAlloc(GMEM_MOVEABLE, names.size());
  char* p = static_cast<char*>(GlobalLock(devNames));
  std::memcpy(p, names.data(), names.size());
  const DEVNAMES dn{8, 16, 31, 1};
  std::memcpy(p, &dn, sizeof dn);
  GlobalUnlock(devNames);
  HGLOBAL devMode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
  auto* mode = static_cast<DEVMODEA*>(GlobalLock(devMode));
  std::strcpy(mode->dmDeviceName, "Office Printer");
  mode->dmSize = sizeof(DEVMODEA);
  // Landscape; a value other than zero, so that finding it again proves the mode itself was
  // copied.
  mode->dmOrientation = 2;
  GlobalUnlock(devMode);

  DVTARGETDEVICE* td = OleStdCreateTargetDevice(devNames, devMode);
  ASSERT_NE(td, nullptr);
  const char* base = reinterpret_cast<const char*>(td);
  EXPECT_STREQ(base + td->tdDriverNameOffset, "kinraps");
  EXPECT_STREQ(base + td->tdDeviceNameOffset, "Office Printer");
  EXPECT_STREQ(base + td->tdPortNameOffset, "lp0");
  ASSERT_NE(td->tdExtDevmodeOffset, 0);
  // The mode follows names of any length and may lie at an unaligned address, so it is copied out
  // before a field is read.
  DEVMODEA copied;
  std::memcpy(&copied, base + td->tdExtDevmodeOffset, sizeof copied);
  EXPECT_EQ(copied.dmOrientation, 2);
  EXPECT_EQ(td->tdSize, OleStdGetSize(td));
  // The mode is the last part of the block, with no driver data after it: dmDriverExtra is 0 from
  // the zeroed allocation.
  EXPECT_EQ(td->tdSize, DWORD(td->tdExtDevmodeOffset + sizeof(DEVMODEA)));
  DVTARGETDEVICE* copy = OleStdCopyTargetDevice(td);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, td);
  EXPECT_TRUE(OleStdCompareTargetDevice(td, copy));
  OleStdFreeTargetDevice(copy);
  OleStdFreeTargetDevice(td);
  // Without a mode: names only.
  td = OleStdCreateTargetDevice(devNames, nullptr);
  ASSERT_NE(td, nullptr);
  EXPECT_EQ(td->tdExtDevmodeOffset, 0);
  OleStdFreeTargetDevice(td);
  // The helper only read the two dialog blocks, so they still belong to the test.
  GlobalFree(devNames);
  GlobalFree(devMode);
  EXPECT_EQ(OleStdCopyTargetDevice(nullptr), nullptr);
  // Freeing null must do nothing.
  OleStdFreeTargetDevice(nullptr);
  // No target device is the display.
  HDC ic = OleStdCreateIC(nullptr);
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, TECHNOLOGY), DT_RASDISPLAY);
  DeleteDC(ic);
}

// Stands for a filled slot in the method tables below.
HRESULT Implemented() { return S_OK; }

TEST(OleUtilSlots, TheStubShowsItsBoxAndTheCheckFindsIt) {
  // This test does not use the fixture, so boxes left by earlier tests have to be cleared before
  // counting.
  HeadlessClearMessageBoxes();
  EXPECT_EQ(OleStdNullMethod(), E_NOTIMPL);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "ERROR: INTERFACE METHOD NOT IMPLEMENTED!\r\n");
  EXPECT_TRUE(HeadlessMessageBoxes()[0].type & MB_SYSTEMMODAL);
  const OleStdMethod full[] = {&Implemented, &Implemented};
  const OleStdMethod stubbed[] = {&Implemented, &OleStdNullMethod};
  const OleStdMethod empty[] = {&Implemented, nullptr};
  EXPECT_TRUE(OleStdCheckVtbl(full, 2));
  // A slot counts as missing if it holds the stub or null. With a count of 1 the check below does
  // not reach the stub in the second slot and passes. A null table fails even with a count of 0.
  EXPECT_FALSE(OleStdCheckVtbl(stubbed, 2));
  EXPECT_FALSE(OleStdCheckVtbl(empty, 2));
  EXPECT_TRUE(OleStdCheckVtbl(stubbed, 1));
  EXPECT_FALSE(OleStdCheckVtbl(nullptr, 0));
}

}  // namespace
