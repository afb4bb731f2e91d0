// The in-process stand-ins: streams, lock bytes and storages in memory,
// class strings, the stand-in object's cache and data, and the calls that
// would need another program answering failure.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/globalmem.h"
#include "platform/ole/ole2.h"
#include "platform/registry/registry.h"
#include "platform/user/clipboard.h"

namespace {

// The block holds exactly the text's bytes with no closing zero, so "abc" gives a GlobalSize of 3.
// The caller owns the handle and frees it.
HGLOBAL Block(const char* text) {
  size_t n = std::strlen(text);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  std::memcpy(GlobalLock(h), text, n);
  GlobalUnlock(h);
  return h;
}

// With bytesOut the caller receives the lock bytes' reference and must release it. Without it that
// reference is dropped here, so the returned storage has to keep the lock bytes alive by itself.
// The checks are EXPECT because gtest's ASSERT macros return without a value and so do not compile
// in a function that returns one.
IStorage* NewStorage(ILockBytes** bytesOut = nullptr) {
  ILockBytes* lb = nullptr;
  EXPECT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, &lb), S_OK);
  IStorage* s = nullptr;
  EXPECT_EQ(StgCreateDocfileOnILockBytes(lb, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &s), S_OK);
  if (bytesOut) *bytesOut = lb;
  else lb->Release();
  return s;
}

TEST(OleStream, ReadWriteSeekAndStat) {
  IStream* s = nullptr;
  HGLOBAL initial = Block("abc");
  ASSERT_EQ(CreateStreamOnHGlobal(initial, TRUE, &s), S_OK);
  // The caller's block is freed before the first read, so the reads below depend on the stream
  // having its own copy of the three bytes.
  GlobalFree(initial);
  char buf[8] = {};
  ULONG n = 0;
  // A short read is still S_OK: 8 bytes are asked for, 3 exist, and the count alone tells how much
  // of buf is valid.
  EXPECT_EQ(s->Read(buf, 8, &n), S_OK);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(s->Write("defg", 4, &n), S_OK);
  ULARGE_INTEGER pos{};
  // The read left the position at 3, so the write extended the data to the 7 bytes "abcdefg". Two
  // back from the end is position 5, with "fg" left to read.
  EXPECT_EQ(s->Seek(LARGE_INTEGER{-2}, STREAM_SEEK_END, &pos), S_OK);
  EXPECT_EQ(pos.QuadPart, 5u);
  EXPECT_EQ(s->Read(buf, 8, &n), S_OK);
  // The string is built from n because buf still holds the "c" of the first read behind "fg".
  EXPECT_EQ(std::string(buf, n), "fg");
  // A seek to before the first byte is refused with an error, not clamped to 0.
  EXPECT_EQ(s->Seek(LARGE_INTEGER{-1}, STREAM_SEEK_SET, &pos), STG_E_INVALIDFUNCTION);
  STATSTG st{};
  EXPECT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(st.type, DWORD(STGTY_STREAM));
  EXPECT_EQ(st.cbSize.QuadPart, 7u);
  HGLOBAL copy = nullptr;
  // The handle received here is freed by the test while the stream is still alive, and the
  // stream's last release must still work after that.
  EXPECT_EQ(GetHGlobalFromStream(s, &copy), S_OK);
  EXPECT_EQ(GlobalSize(copy), 7u);
  GlobalFree(copy);
  EXPECT_EQ(s->Release(), 0u);
}

TEST(OleStorage, StreamsSubstoragesAndClassSurviveTheLockBytes) {
  ILockBytes* lb = nullptr;
  // The lock bytes are kept because the second half of the test reopens them after the first
  // storage is gone.
  IStorage* s = NewStorage(&lb);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromString("{01234567-89AB-CDEF-0123-456789ABCDEF}", &clsid), S_OK);
  WriteClassStg(s, clsid);
  IStream* st = nullptr;
  ASSERT_EQ(s->CreateStream("Contents", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &st), S_OK);
  st->Write("payload", 7, nullptr);
  st->Release();
  IStorage* sub = nullptr;
  ASSERT_EQ(s->CreateStorage("Inner", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &sub), S_OK);
  // The st variable is reused for one stream after another, so each stream is released before the
  // next is opened into it.
  sub->CreateStream("x", STGM_CREATE | STGM_READWRITE, 0, 0, &st);
  st->Write("1", 1, nullptr);
  st->Release();
  sub->Release();
  // A second stream of the same name needs STGM_CREATE.
  EXPECT_EQ(s->CreateStream("contents", STGM_READWRITE, 0, 0, &st), STG_E_FILEALREADYEXISTS);
  // The storage opened below is given nothing but lb, so the class, the stream and the substorage
  // must all have reached the bytes by the time s is released.
  EXPECT_EQ(s->Commit(STGC_DEFAULT), S_OK);
  s->Release();
  // Opened again from the bytes.
  IStorage* back = nullptr;
  ASSERT_EQ(StgOpenStorageOnILockBytes(lb, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &back), S_OK);
  CLSID read{};
  EXPECT_EQ(ReadClassStg(back, &read), S_OK);
  EXPECT_TRUE(read == clsid);
  // Stream names match without regard to case: "Contents" was created, "contents" collided with
  // it, and "CONTENTS" opens it.
  ASSERT_EQ(back->OpenStream("CONTENTS", nullptr, STGM_READ, 0, &st), S_OK);
  char buf[16] = {};
  ULONG n = 0;
  st->Read(buf, sizeof buf, &n);
  EXPECT_EQ(std::string(buf, n), "payload");
  // The access mode given to OpenStream is enforced on the stream itself, so a write through an
  // STGM_READ stream fails.
  EXPECT_EQ(st->Write("no", 2, &n), STG_E_ACCESSDENIED);
  st->Release();
  ASSERT_EQ(back->OpenStorage("Inner", nullptr, STGM_READ, nullptr, 0, &sub), S_OK);
  EXPECT_EQ(sub->OpenStream("x", nullptr, STGM_READ, 0, &st), S_OK);
  st->Release();
  sub->Release();
  // A well-formed name that does not exist and an empty name fail with different codes, and
  // callers can tell the two apart.
  EXPECT_EQ(back->OpenStream("missing", nullptr, STGM_READ, 0, &st), STG_E_FILENOTFOUND);
  EXPECT_EQ(back->OpenStream("", nullptr, STGM_READ, 0, &st), STG_E_INVALIDNAME);
  back->Release();
  lb->Release();
}

TEST(OleStorage, DamagedBytesAreRefused) {
  struct Case {
    const char* bytes;
    // The size is stated because the data contains zero bytes: strlen would stop after 5 of the 8
    // bytes in the third case.
    size_t size;
    HRESULT expected;
  } cases[] = {{"", 0, STG_E_FILENOTFOUND},
               {"NOTASTORAGE!", 12, STG_E_INVALIDHEADER},
               {"KSTG\x40\0\0\0", 8, STG_E_READFAULT},
               {"KSTG\x04\0\0\0abcd", 12, STG_E_INVALIDHEADER}};
  for (const Case& c : cases) {
    ILockBytes* lb = nullptr;
    CreateILockBytesOnHGlobal(nullptr, TRUE, &lb);
    ULONG n = 0;
    // The empty case skips the write, so the open meets lock bytes to which nothing was ever
    // written.
    if (c.size) lb->WriteAt(ULARGE_INTEGER{0}, c.bytes, ULONG(c.size), &n);
    IStorage* s = nullptr;
    EXPECT_EQ(StgOpenStorageOnILockBytes(lb, nullptr, STGM_READ, nullptr, 0, &s), c.expected) << c.size;
    // A refused open must hand out no storage, since a caller that releases any non-null pointer
    // would otherwise touch a bad one.
    EXPECT_EQ(s, nullptr);
    lb->Release();
  }
}

TEST(OleClassStrings, RoundTripAndRefuseMalformed) {
  CLSID c{};
  ASSERT_EQ(CLSIDFromString("{6A1C0D52-3E9B-4C1F-9A2D-7B5E0C4F8A31}", &c), S_OK);
  char text[40];
  // The count includes the closing zero: 2 braces, 32 hex digits and 4 hyphens make 38 characters,
  // plus 1 is 39.
  EXPECT_EQ(StringFromGUID2(c, text, sizeof text), 39);
  EXPECT_STREQ(text, "{6A1C0D52-3E9B-4C1F-9A2D-7B5E0C4F8A31}");
  // The malformed strings are an empty one, one with a digit too few, one with a plus sign for a
  // hyphen, one with a G among the hex digits and one without braces.
  for (const char* bad : {"", "{6A1C0D52-3E9B-4C1F-9A2D-7B5E0C4F8A3}", "{6A1C0D52+3E9B-4C1F-9A2D-7B5E0C4F8A31}",
                          "{6A1C0D52-3E9B-4C1F-9A2D-7B5E0C4F8A3G}", "6A1C0D52-3E9B-4C1F-9A2D-7B5E0C4F8A31"})
    EXPECT_EQ(CLSIDFromString(bad, &c), CO_E_CLASSSTRING) << bad;
  // A buffer that cannot hold all 39 bytes gives 0, so callers can test the result for zero
  // instead of expecting a shortened string.
  EXPECT_EQ(StringFromGUID2(c, text, 20), 0);
}

TEST(OleStandIn, CacheIsAMapOfFormats) {
  IOleObject* o = nullptr;
  ASSERT_EQ(OleCreateStandInObject(CLSID_NULL, nullptr, &o), S_OK);
  IOleCache2* cache = nullptr;
  ASSERT_EQ(o->QueryInterface(IID_IOleCache2, reinterpret_cast<void**>(&cache)), S_OK);
  IDataObject* data = nullptr;
  ASSERT_EQ(o->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data)), S_OK);
  FORMATETC f{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  DWORD first = 0, again = 0;
  EXPECT_EQ(cache->Cache(&f, 0, &first), S_OK);
  // Caching a format that already has a node adds none: the call returns a success code other than
  // S_OK and the connection number of the existing node.
  EXPECT_EQ(cache->Cache(&f, 0, &again), CACHE_S_SAMECACHE);
  EXPECT_EQ(again, first);
  // A node without data delivers nothing.
  STGMEDIUM m{};
  EXPECT_EQ(data->GetData(&f, &m), DV_E_FORMATETC);
  HGLOBAL text = Block("hello");
  STGMEDIUM in{};
  in.tymed = TYMED_HGLOBAL;
  in.hGlobal = text;
  EXPECT_EQ(cache->SetData(&f, &in, FALSE), S_OK);  // copied: ours to free
  GlobalFree(text);
  ASSERT_EQ(data->GetData(&f, &m), S_OK);
  EXPECT_NE(m.pUnkForRelease, nullptr);  // the object keeps the data
  EXPECT_EQ(std::memcmp(GlobalLock(m.hGlobal), "hello", 5), 0);
  GlobalUnlock(m.hGlobal);
  // With pUnkForRelease set, ReleaseStgMedium releases that object and leaves the memory handle
  // alone, so the cache's copy stays valid.
  ReleaseStgMedium(&m);
  // Another aspect or medium is another format.
  FORMATETC icon = f;
  // One field is changed from a format that does have data, so a refusal can come only from the
  // aspect being part of the match.
  icon.dwAspect = DVASPECT_ICON;
  EXPECT_EQ(data->QueryGetData(&icon), DV_E_FORMATETC);
  FORMATETC pict = f;
  pict.tymed = TYMED_MFPICT;
  EXPECT_EQ(data->QueryGetData(&pict), DV_E_FORMATETC);
  // A node is removed by its connection number, and its data goes with it: afterwards the number
  // is unknown and the format is no longer offered.
  EXPECT_EQ(cache->Uncache(first), S_OK);
  EXPECT_EQ(cache->Uncache(first), OLE_E_NOCONNECTION);
  EXPECT_EQ(data->QueryGetData(&f), DV_E_FORMATETC);
  // A data object offers no object interfaces.
  IDataObject* plain = nullptr;
  OleCreateDataObject(&plain);
  IOleObject* none = nullptr;
  EXPECT_EQ(plain->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
  plain->Release();
  cache->Release();
  data->Release();
  EXPECT_EQ(o->Release(), 0u);
}

TEST(OleStandIn, NothingStartsAnotherProgram) {
  CLSID foreign{};
  CLSIDFromString("{01234567-89AB-CDEF-0123-456789ABCDEF}", &foreign);
  // The pointer starts as a non-null dummy so that the null check after the call proves that a
  // failing CoCreateInstance clears it.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(foreign, nullptr, CLSCTX_LOCAL_SERVER, IID_IOleObject, &p), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(OleCreate(foreign, IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr, nullptr, &p), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(OleCreateFromFile(CLSID_NULL, "/tmp/x.doc", IID_IOleObject, 0, nullptr, nullptr, nullptr, &p), E_FAIL);
  EXPECT_EQ(OleCreateLinkToFile("/tmp/x.doc", IID_IOleObject, 0, nullptr, nullptr, nullptr, &p), E_FAIL);
  EXPECT_EQ(OleCreateFromData(nullptr, IID_IOleObject, 0, nullptr, nullptr, nullptr, &p), E_FAIL);
  IMoniker* m = nullptr;
  EXPECT_EQ(CreateFileMoniker("/tmp/x", &m), MK_E_UNAVAILABLE);
  // A stand-in class is made in process.
  OleRegisterStandInClass(foreign);
  IStorage* s = NewStorage();
  ASSERT_EQ(OleCreate(foreign, IID_IOleObject, OLERENDER_NONE, nullptr, nullptr, s, &p), S_OK);
  CLSID written{};
  ReadClassStg(s, &written);
  EXPECT_TRUE(written == foreign);
  EXPECT_EQ(OleRun(static_cast<IOleObject*>(p)), S_OK);
  static_cast<IOleObject*>(p)->Release();
  s->Release();
  // The registration belongs to the process and not to this test, so it is undone here; otherwise
  // a later test could create the foreign class.
  OleResetStandInClassesForTests();
}

// Emulation is kept under the old class's key: refused for a class
// without one, read back, and removed by the null class.
TEST(OleTreatAs, KeptUnderTheOldClassKey) {
  RegistryReloadForTests();
  CLSID oldClass{}, newClass{}, got{};
  ASSERT_EQ(CLSIDFromString("{0A0B0C0D-1111-2222-3333-444455556666}", &oldClass), S_OK);
  ASSERT_EQ(CLSIDFromString("{0A0B0C0D-1111-2222-3333-777788889999}", &newClass), S_OK);
  // No registration of the old class left from an earlier run.
  RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{0A0B0C0D-1111-2222-3333-444455556666}\\TreatAs");
  // The TreatAs subkey is deleted before this key because RegDeleteKeyA refuses a key that still
  // has subkeys. The results are ignored, as neither key need exist.
  RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{0A0B0C0D-1111-2222-3333-444455556666}");
  EXPECT_EQ(CoTreatAsClass(oldClass, newClass), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoGetTreatAsClass(oldClass, &got), S_FALSE);
  // Even with S_FALSE the output is filled with the class asked about, so a caller can use it
  // without looking at the result.
  EXPECT_TRUE(got == oldClass);
  const char* key = "CLSID\\{0A0B0C0D-1111-2222-3333-444455556666}";
  // This gives the old class a key of its own, which is what makes the same CoTreatAsClass call
  // succeed now. The length 11 is "Old Drawing" without its closing zero.
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key, REG_SZ, "Old Drawing", 11), ERROR_SUCCESS);
  EXPECT_EQ(CoTreatAsClass(oldClass, newClass), S_OK);
  char text[64];
  // The size is both input and output: the query replaces it with the length it found, so it is
  // set to the full buffer again before the second query.
  LONG size = sizeof text;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, (std::string(key) + "\\TreatAs").c_str(), text, &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "{0A0B0C0D-1111-2222-3333-777788889999}");
  EXPECT_EQ(CoGetTreatAsClass(oldClass, &got), S_OK);
  EXPECT_TRUE(got == newClass);
  // The user type stays the class's own value.
  size = sizeof text;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, key, text, &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "Old Drawing");
  EXPECT_EQ(CoTreatAsClass(oldClass, CLSID_NULL), S_OK);
  EXPECT_EQ(CoGetTreatAsClass(oldClass, &got), S_FALSE);
  EXPECT_TRUE(got == oldClass);
  EXPECT_EQ(CoTreatAsClass(oldClass, CLSID_NULL), S_OK);  // nothing left to remove
  RegDeleteKeyA(HKEY_CLASSES_ROOT, key);
  RegistryReloadForTests();
}

TEST(OleMedia, DuplicateAndRelease) {
  HGLOBAL text = Block("abc");
  HGLOBAL copy = static_cast<HGLOBAL>(OleDuplicateData(text, CF_TEXT, 0));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, text);
  EXPECT_EQ(GlobalSize(copy), 3u);
  GlobalFree(copy);
  GlobalFree(text);
  // A METAFILEPICT with a written metafile copies its metafile.
  HDC dc = CreateMetaFileA(nullptr);
  Rectangle(dc, 0, 0, 5, 5);
  HGLOBAL pict = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
  METAFILEPICT* p = static_cast<METAFILEPICT*>(GlobalLock(pict));
  p->mm = MM_ANISOTROPIC;
  // CloseMetaFile ends the recording and yields the metafile handle, which from here on belongs to
  // the picture block.
  p->hMF = CloseMetaFile(dc);
  GlobalUnlock(pict);
  HGLOBAL dup = static_cast<HGLOBAL>(OleDuplicateData(pict, CF_METAFILEPICT, 0));
  ASSERT_NE(dup, nullptr);
  const METAFILEPICT* q = static_cast<const METAFILEPICT*>(GlobalLock(dup));
  EXPECT_NE(q->hMF, nullptr);
  EXPECT_EQ(GetMetaFileBitsEx(q->hMF, 0, nullptr), GetMetaFileBitsEx(p->hMF, 0, nullptr));
  GlobalUnlock(dup);
  // The media have no pUnkForRelease, so ReleaseStgMedium frees the picture block together with
  // the metafile inside it. Releasing both in turn works only if the duplicate has a metafile of
  // its own.
  for (HGLOBAL h : {pict, dup}) {
    STGMEDIUM m{};
    m.tymed = TYMED_MFPICT;
    m.hMetaFilePict = h;
    ReleaseStgMedium(&m);
    EXPECT_EQ(m.tymed, 0u);
  }
}

TEST(OleFormat, UserTypeAndRegisteredFormatInTheStorage) {
  IStorage* s = NewStorage();
  // The format number is assigned at run time, so the value read back is compared with cf and not
  // with a constant.
  UINT cf = RegisterClipboardFormatA("Halvo Test Format");
  ASSERT_EQ(WriteFmtUserTypeStg(s, CLIPFORMAT(cf), "Test Type"), S_OK);
  CLIPFORMAT back = 0;
  char* type = nullptr;
  ASSERT_EQ(ReadFmtUserTypeStg(s, &back, &type), S_OK);
  EXPECT_EQ(back, cf);
  EXPECT_STREQ(type, "Test Type");
  // ReadFmtUserTypeStg allocates the name with the task allocator, and the caller has to free it
  // there.
  CoTaskMemFree(type);
  s->Release();
}

}  // namespace

namespace {

// The cache enumerator is a snapshot of the nodes in their order, with the
// flags each was cached with; Skip, Reset and Clone walk it.
TEST(OleStandIn, CacheNodesEnumerateInOrder) {
  IOleObject* o = nullptr;
  const CLSID clsid = {0x55, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  ASSERT_EQ(OleCreateStandInObject(clsid, nullptr, &o), S_OK);
  IOleCache* cache = nullptr;
  ASSERT_EQ(o->QueryInterface(IID_IOleCache, reinterpret_cast<void**>(&cache)), S_OK);
  DWORD c1 = 0, c2 = 0, c3 = 0;
  FORMATETC f1{CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
  FORMATETC f2{CF_DIB, nullptr, DVASPECT_ICON, -1, TYMED_HGLOBAL};
  FORMATETC f3{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  ASSERT_EQ(cache->Cache(&f1, ADVF_PRIMEFIRST, &c1), S_OK);
  ASSERT_EQ(cache->Cache(&f2, ADVF_NODATA, &c2), S_OK);
  ASSERT_EQ(cache->Cache(&f3, 0, &c3), S_OK);
  // Removing the third node before enumerating leaves two, so the request for three below delivers
  // 2 and returns S_FALSE.
  ASSERT_EQ(cache->Uncache(c3), S_OK);
  IEnumSTATDATA* e = nullptr;
  ASSERT_EQ(cache->EnumCache(&e), S_OK);
  STATDATA d[3] = {};
  ULONG got = 0;
  EXPECT_EQ(e->Next(3, d, &got), S_FALSE);
  ASSERT_EQ(got, 2u);
  EXPECT_EQ(d[0].formatetc.cfFormat, CF_METAFILEPICT);
  EXPECT_EQ(d[0].advf, DWORD(ADVF_PRIMEFIRST));
  EXPECT_EQ(d[0].dwConnection, c1);
  EXPECT_EQ(d[1].formatetc.dwAspect, DWORD(DVASPECT_ICON));
  EXPECT_EQ(d[1].advf, DWORD(ADVF_NODATA));
  EXPECT_EQ(d[1].dwConnection, c2);
  EXPECT_EQ(e->Reset(), S_OK);
  // The enumerator had run to its end, so Reset and Skip(1) put it at the second node. The clone
  // takes over that position, which is why its first item is c2.
  EXPECT_EQ(e->Skip(1), S_OK);
  IEnumSTATDATA* copy = nullptr;
  ASSERT_EQ(e->Clone(&copy), S_OK);
  EXPECT_EQ(copy->Next(1, d, nullptr), S_OK);
  EXPECT_EQ(d[0].dwConnection, c2);
  // The clone has already delivered the last node, so nothing is left to skip and the short skip
  // is reported as S_FALSE.
  EXPECT_EQ(copy->Skip(1), S_FALSE);
  EXPECT_EQ(copy->Release(), 0u);
  EXPECT_EQ(e->Release(), 0u);
  cache->Release();
  EXPECT_EQ(o->Release(), 0u);
}

TEST(OleStorage, ConvertBitIsKeptInTheStorage) {
  ILockBytes* lb = nullptr;
  ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, &lb), S_OK);
  IStorage* s = nullptr;
  ASSERT_EQ(StgCreateDocfileOnILockBytes(lb, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &s), S_OK);
  // S_FALSE means that the bit is clear, yet it counts as a success code. Callers must compare
  // with S_OK, since SUCCEEDED would be true either way.
  EXPECT_EQ(GetConvertStg(s), S_FALSE);
  EXPECT_EQ(SetConvertStg(s, TRUE), S_OK);
  EXPECT_EQ(GetConvertStg(s), S_OK);
  ASSERT_EQ(s->Commit(STGC_DEFAULT), S_OK);
  s->Release();
  // It survives the lock bytes.
  ASSERT_EQ(StgOpenStorageOnILockBytes(lb, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &s), S_OK);
  EXPECT_EQ(GetConvertStg(s), S_OK);
  EXPECT_EQ(SetConvertStg(s, FALSE), S_OK);
  EXPECT_EQ(GetConvertStg(s), S_FALSE);
  s->Release();
  lb->Release();
  EXPECT_EQ(GetConvertStg(nullptr), E_INVALIDARG);
}

TEST(OleTaskMemory, TheTaskAllocatorKnowsItsBlocks) {
  IMalloc* m = nullptr;
  ASSERT_EQ(CoGetMalloc(MEMCTX_TASK, &m), S_OK);
  void* a = m->Alloc(24);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(m->GetSize(a), 24u);
  std::memset(a, 0x5A, 24);
  // Growing may move the block, so the old pointer is replaced. The first 24 bytes must be carried
  // over, and byte 23 is the last of them.
  a = CoTaskMemRealloc(a, 4096);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(m->GetSize(a), 4096u);
  EXPECT_EQ(static_cast<uint8_t*>(a)[23], 0x5A);
  m->Free(a);
  // A request for zero bytes still yields a real block of size 0, which has to be freed like any
  // other.
  void* b = CoTaskMemAlloc(0);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(m->GetSize(b), 0u);
  CoTaskMemFree(b);
  void* c = m->Realloc(nullptr, 8);  // a new block
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(m->GetSize(c), 8u);
  m->Free(c);
  EXPECT_EQ(CoGetMalloc(MEMCTX_TASK, nullptr), E_INVALIDARG);
}

}  // namespace
