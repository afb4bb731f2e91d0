// The scene stream: round trips, version gates, stored sizes and damaged
// streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/keys.h"
#include "engine/light.h"
#include "engine/outline.h"
#include "engine/surface.h"
#include "mac/files.h"
#include "mac/memory.h"
#include "platform/base/byteorder.h"
#include "render/prim.h"
#include "render/surfeval.h"
#include "render/surfevalchan.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/rendersetup.h"
#include "scene/stream.h"
#include "scene/surfsection.h"
#include "scene/tlsection.h"
#include "mac/resources.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "tests/engine/scene_fixtures.h"
#include "tests/scene/stream/fixture.h"

using namespace streamtest;

namespace {

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA(testsupport::ResourceFile());
    TbSetResourceModule(module_);
    ScnSetBackdropPath(nullptr);
    ScnSetEnvironmentPath(nullptr);
    BuildScene(&doc_);
    ClearDoc(&read_);
  }
  void TearDown() override {
    FreeDoc(&doc_);
    FreeDoc(&read_);
    TbSetResourceModule(nullptr);
    if (module_) FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
  std::string Write(SceneDocRecord* d) {
    int32_t e = -1;
    std::string s = WriteStream(d, dir_.file("out.scn"), &e);
    EXPECT_EQ(e, 0);
    return s;
  }
  testsupport::ScratchDir dir_;
  SceneDocRecord doc_;
  SceneDocRecord read_;
};

// Offsets in a stream with the extended header.
constexpr size_t kTableAt = 4 + 164 + 260 + 260 + 4;  // the size table's first entry

int32_t CountList(ScnBookmark* b) {
  int32_t n = 0;
  for (; b; b = b->next) ++n;
  return n;
}

TEST_F(StreamTest, WriteReadWriteGivesTheSameBytes) {
  ScnSetBackdropPath("/pictures/back.bmp");
  std::string first = Write(&doc_);
  ASSERT_GT(first.size(), kTableAt + 92);
  ASSERT_EQ(ReadAndLink(first, dir_.file("in.scn"), &read_), 0);
  std::string second = Write(&read_);
  ASSERT_EQ(first.size(), second.size());
  size_t diff = 0;
  while (diff < first.size() && first[diff] == second[diff]) ++diff;
  EXPECT_EQ(diff, first.size()) << "first difference at byte " << diff;
  EXPECT_STREQ(ScnGetBackdropPath(), "/pictures/back.bmp");
  EXPECT_EQ(ScnGetEnvironmentPath(), nullptr);
}

TEST_F(StreamTest, ReadSceneComesBackLinked) {
  std::string bytes = Write(&doc_);
  ASSERT_EQ(ReadAndLink(bytes, dir_.file("in.scn"), &read_), 0);
  SceneObject* sphere = read_.sceneRoot;
  ASSERT_NE(sphere, nullptr);
  EXPECT_EQ(sphere->type, kObjSphere);
  EXPECT_EQ(sphere->surface, read_.surfaces);  // "Red", the first surface
  ASSERT_NE(sphere->firstChild, nullptr);
  SceneObject* mesh = sphere->firstChild;
  EXPECT_EQ(mesh->back, sphere);
  ASSERT_NE(mesh->objectMesh, nullptr);
  EXPECT_EQ(mesh->objectMesh->faces[0].edgeCount, 5);
  EXPECT_EQ(EngFaceEdges(&mesh->objectMesh->faces[0])[4], 4);
  EXPECT_EQ(mesh->surface, kEngInheritSurface);

  SceneObject* light = sphere->next;
  ASSERT_NE(light, nullptr);
  ASSERT_EQ(light->type, kObjLight);
  LightBlock* lb = (LightBlock*)EngGetAttachment(light, kAttachLight);
  ASSERT_NE(lb, nullptr);
  EXPECT_EQ(lb->owner, light);
  EXPECT_EQ(read_.lights, lb);
  EXPECT_FLOAT_EQ(lb->intensity, 0.75f);

  SceneObject* camera = light->next;
  ASSERT_NE(camera, nullptr);
  View3D* v = (View3D*)EngGetAttachment(camera, kAttachCamera);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v, read_.views->next);
  EXPECT_EQ(v->camera, camera);
  EXPECT_FLOAT_EQ(v->display.lens, 35.0f);

  SceneObject* text = camera->next;
  ASSERT_NE(text, nullptr);
  Outline ol = (Outline)EngGetAttachment(text, kAttachOutline);
  EXPECT_EQ(ol, read_.outlines);
  AnimKey tk = text->keys;
  ASSERT_NE(tk, nullptr);
  ASSERT_NE((*tk)->typeData.text, nullptr);
  EXPECT_STREQ((*tk)->typeData.text, "Hello");
  EXPECT_EQ((*tk)->typeData.outline, ol);
  ASSERT_NE((*tk)->next, nullptr);
  EXPECT_EQ((*(*tk)->next)->typeData.text, nullptr);
  EXPECT_EQ((*(*tk)->next)->prev, tk);

  AnimKey k = sphere->keys;
  ASSERT_NE(k, nullptr);
  Surface second = (*read_.surfaces)->next;
  EXPECT_EQ((*(*k)->next)->surface, second);
  EXPECT_EQ((*(*(*k)->next)->next)->surface, kEngInheritSurface);

  EXPECT_EQ(read_.environment.backdrop, second);
  EXPECT_EQ(read_.environment.reflection, (*second)->next);
  EXPECT_EQ(read_.environment.placement, kBackdropStretched);
  EXPECT_EQ(read_.environment.fogOn, 1);
  EXPECT_FLOAT_EQ(read_.environment.fogRange, 40.0f);
  EXPECT_FLOAT_EQ(read_.environment.background.blue, 0.5f);
  EXPECT_EQ(std::memcmp(read_.shopBlock, doc_.shopBlock, kShopBlockSize), 0);
  EXPECT_EQ(CountList((ScnBookmark*)read_.bookmarks), 2);

  ASSERT_EQ(read_.timelineCount, 2);
  EXPECT_EQ(read_.timelineEntries[0].object, sphere);
  EXPECT_EQ(read_.timelineEntries[0].collapsed, 1u);
  EXPECT_EQ(read_.timelineEntries[1].object, text);
  EXPECT_EQ(read_.timelineEntries[1].hidden, 1u);

  // The layered surface has its channels back, linked and with callbacks.
  Surface layered = (*second)->next;
  MapChannel c = (MapChannel)(*layered)->layers;
  ASSERT_NE(c, nullptr);
  ASSERT_NE((*c)->next, nullptr);
  EXPECT_EQ((*(*c)->next)->prev, c);
  EXPECT_EQ((*c)->projection, RndGetMapProjection((*c)->projectionKind));
}

// Mesh objects come back with the box mesh of their mesh's bounds, exactly
// as a box built for those bounds, whether the mesh type's set-up (the
// renderer's, installed at start-up) builds it or the link does.
TEST_F(StreamTest, ReadMeshObjectsHaveTheBoxOfTheirMesh) {
  struct KeepHooks {
    EngSceneHooks saved = gEngSceneHooks;
    ~KeepHooks() { gEngSceneHooks = saved; }
  } keep;
  SceneDocRecord faces;
  BuildFaceChain(&faces, 5);
  std::string bytes = Write(&faces);
  FreeDoc(&faces);
  for (bool typeHooks : {false, true}) {
    SCOPED_TRACE(typeHooks ? "type set-up installed" : "no type set-up");
    if (typeHooks) RndInstallTypeHooks();
    FreeDoc(&read_);
    ClearDoc(&read_);
    ASSERT_EQ(ReadAndLink(bytes, dir_.file("in.scn"), &read_), 0);
    ASSERT_NE(read_.sceneRoot, nullptr);
    int meshes = 0;
    for (SceneObject* o = read_.sceneRoot->firstChild; o; o = o->next, ++meshes) {
      ASSERT_EQ(o->type, kObjMesh);
      EXPECT_EQ(scenefx::BoxMeshDiffers(o), "");
    }
    EXPECT_EQ(meshes, 5);
  }
}

// The stored surface numbers of objects and keys reach the right records
// whether the tree is linked as it was read or was changed in between: its
// chain turned round, or an object moved under another.
TEST_F(StreamTest, StoredNumbersFollowTheirRecordsThroughAChangedTree) {
  SceneDocRecord faces;
  BuildFaceChain(&faces, 7);
  std::string bytes = Write(&faces);
  FreeDoc(&faces);
  struct Case {
    const char* name;
    void (*change)(SceneObject* parent);
  } cases[] = {
      {"as read", [](SceneObject*) {}},
      {"chain turned round",
       [](SceneObject* parent) {
         SceneObject* turned = nullptr;
         for (SceneObject* o = parent->firstChild; o;) {
           SceneObject* next = o->next;
           o->next = turned;
           if (turned) turned->back = o;
           turned = o;
           o = next;
         }
         parent->firstChild = turned;
         turned->back = parent;
       }},
      {"first moved under the last",
       [](SceneObject* parent) {
         SceneObject* first = parent->firstChild;
         SceneObject* last = first;
         while (last->next) last = last->next;
         parent->firstChild = first->next;
         first->next->back = parent;
         first->next = nullptr;
         last->firstChild = first;
         first->back = last;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeDoc(&read_);
    ASSERT_EQ(ReadStream(bytes, dir_.file("in.scn"), &read_), 0);
    ASSERT_NE(read_.sceneRoot, nullptr);
    c.change(read_.sceneRoot);
    ASSERT_EQ(ScnLinkDocument(&read_), 0);
    const Surface grey = read_.surfaces, blue = (*grey)->next;
    int seen = 0;
    std::vector<SceneObject*> todo = {read_.sceneRoot->firstChild};
    while (!todo.empty()) {
      SceneObject* o = todo.back();
      todo.pop_back();
      for (; o; o = o->next) {
        if (o->firstChild) todo.push_back(o->firstChild);
        const int number = std::atoi((const char*)o->name + 6);  // "Face n"
        const Surface want = number % 3 == 0 ? blue : grey;
        EXPECT_EQ(o->surface, want) << "face " << number;
        ASSERT_NE(o->keys, nullptr);
        EXPECT_EQ((*o->keys)->surface, want) << "key of face " << number;
        ++seen;
      }
    }
    EXPECT_EQ(seen, 7);
  }
}

TEST_F(StreamTest, SizeTableCountsAndTimeLineEntryNumbers) {
  std::string s = Write(&doc_);
  const uint8_t* t = (const uint8_t*)s.data() + kTableAt;
  EXPECT_EQ(LoadLE32(s.data()), (uint32_t)kScnHeaderMagic);
  EXPECT_EQ(LoadLE32(s.data() + kTableAt - 4), 92u);
  const uint32_t expect[23] = {260, 16, 56, 100, 2, 228, 2, 1, 252, 5, 236, 188,
                               0,   12, 188, 44, 12, 4, 20, 4, 12, 4, 4};
  for (int i = 0; i < 23; ++i) EXPECT_EQ(LoadLE32(t + 4 * i), expect[i]) << "entry " << i;
  // The last section: count 2, then the entries with object numbers.
  const size_t tl = s.size() - 4 - 2 * 36;
  EXPECT_EQ(LoadLE32(s.data() + tl), 2u);
  EXPECT_EQ(LoadLE32(s.data() + tl + 4), (uint32_t)doc_.sceneRoot->number);
  EXPECT_EQ((uint8_t)s[tl + 4 + 16], 1);  // span
}

TEST_F(StreamTest, ShortHeaderKeepsTheRememberedPaths) {
  ScnSetExtendedHeader(0);
  std::string s = Write(&doc_);
  ScnSetExtendedHeader(1);
  EXPECT_EQ(LoadLE32(s.data()), 92u);
  ScnSetBackdropPath("/kept.bmp");
  ASSERT_EQ(ReadAndLink(s, dir_.file("in.scn"), &read_), 0);
  EXPECT_STREQ(ScnGetBackdropPath(), "/kept.bmp");
  EXPECT_NE(read_.sceneRoot, nullptr);
}

TEST_F(StreamTest, NewerVersionDeclinedGivesNothing) {
  std::string s = Write(&doc_);
  StoreLE32(&s[kTableAt], 261);
  HeadlessClearMessageBoxes();
  HeadlessQueueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(ReadStream(s, dir_.file("in.scn"), &read_), 0x60000);
  EXPECT_EQ(read_.sceneRoot, nullptr);
  EXPECT_EQ(read_.surfaces, nullptr);
  EXPECT_EQ(read_.views, nullptr);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  Str255 text;
  TbGetString(170, text);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, std::string((const char*)text + 1, text[0]));
  // OK reads the stream with the sizes it gives.
  HeadlessClearMessageBoxes();
  HeadlessQueueMessageBoxAnswer(IDOK);
  EXPECT_EQ(ReadAndLink(s, dir_.file("in.scn"), &read_), 0);
  EXPECT_NE(read_.sceneRoot, nullptr);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
}

TEST_F(StreamTest, EveryTruncationIsAnError) {
  std::string s = Write(&doc_);
  for (size_t n = 0; n < s.size(); n += (n < kTableAt + 100 ? 13 : 29)) {
    int32_t e = ReadStream(s.substr(0, n), dir_.file("cut.scn"), &read_);
    EXPECT_NE(e, 0) << "length " << n;
    EXPECT_EQ(read_.sceneRoot, nullptr);
    EXPECT_EQ(read_.surfaces, nullptr);
    FreeDoc(&read_);
  }
}

// With KINRA_SCNSTREAM_SEEDS naming a folder, writes the fuzz target's seed
// inputs there: a selector byte (even: scene stream, odd: surfaces section)
// and our own streams.
TEST_F(StreamTest, SeedGenerator) {
  const char* dir = getenv("KINRA_SCNSTREAM_SEEDS");
  if (!dir) GTEST_SKIP() << "no seed folder given";
  const std::string full = Write(&doc_);
  testsupport::WriteFileBytes(std::string(dir) + "/scene", std::string(1, '\0') + full);
  ScnSetExtendedHeader(0);
  SceneDocRecord empty;
  ClearDoc(&empty);
  testsupport::WriteFileBytes(std::string(dir) + "/empty-short",
                              std::string(1, '\0') + Write(&empty));
  ScnSetExtendedHeader(1);
  FreeDoc(&empty);
  std::string old = full;
  StoreLE32(&old[kTableAt], 252);
  testsupport::WriteFileBytes(std::string(dir) + "/version252", std::string(1, '\0') + old);
  // The surfaces section alone: it starts right after the header.
  const size_t at = kTableAt + 92 + 4;
  const size_t length = 24 + 3 * 620 + 4 + 2 * 256;
  testsupport::WriteFileBytes(std::string(dir) + "/surfaces", std::string(1, '\1') + full.substr(at, length));
}

TEST_F(StreamTest, SavingWithoutAStreamReplacesTheFileInOneStep) {
  const std::string stream = Write(&doc_);
  const std::string target = dir_.file("Scene.k3d");
  testsupport::WriteFileBytes(target, "the old file");
  TbFileSpecSetPath(&doc_.file, target.c_str());
  EXPECT_EQ(ScnWriteScene(&doc_, nullptr), 0);
  const std::string saved = testsupport::ReadFileBytes(target);
  EXPECT_TRUE(saved == stream);
  // No temporary file is left behind.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 2);  // the target and out.scn
  // A caller's stream is the caller's: committing it does nothing.
  FileRec* f = OpenBytes("", dir_.file("mine"));
  EXPECT_EQ(ScnCommitTempFile(f, &doc_.file), 0);
  EXPECT_EQ(ScnWriteLong(f, 7), 0);
  FSClose(f);
}

TEST_F(StreamTest, LongerStoredViewRecordsAreCut) {
  std::string s = Write(&doc_);
  // Header, surfaces (three, one layered with two channels), ambient, movie
  // settings and the two bookmarks come before the views.
  const size_t views = kTableAt + 92 + 4 + (24 + 3 * 620 + 4 + 2 * 256) + 20 + 60 + 2 * 104;
  ASSERT_EQ((uint8_t)s[views + 6], 5);  // "Front": the name's length
  StoreLE32(&s[kTableAt + 4 * kSzView], 300);
  s.insert(views + 228 + 232, std::string(72, '\x5a'));
  s.insert(views + 228, std::string(72, '\x5a'));
  ASSERT_EQ(ReadAndLink(s, dir_.file("in.scn"), &read_), 0);
  ASSERT_NE(read_.views, nullptr);
  ASSERT_NE(read_.views->next, nullptr);
  EXPECT_EQ(read_.views->name[0], 5);
  EXPECT_EQ(read_.views->next->name[0], 8);  // "Camera 1", read at the right place
  EXPECT_NE(read_.sceneRoot, nullptr);
}

TEST_F(StreamTest, FaceBlockLengthMustMatchItsFaces) {
  std::string s = Write(&doc_);
  const size_t name = s.find("Pentagon");
  ASSERT_NE(name, std::string::npos);
  const size_t mesh = name - 33 + 252;
  const size_t lengthAt = mesh + 40 + 5 * 12 + 5 * 4;
  ASSERT_EQ(LoadLE32(s.data() + lengthAt), 20u + 4 * 5);  // one face of five edges
  for (uint32_t wrong : {20u + 4 * 5 - 4, 20u + 4 * 5 + 4, 0u}) {
    std::string bad = s;
    StoreLE32(&bad[lengthAt], wrong);
    EXPECT_EQ(ReadStream(bad, dir_.file("bad.scn"), &read_), kScnOutOfRange) << wrong;
    EXPECT_EQ(read_.sceneRoot, nullptr);
  }
  // An edge naming a vertex the mesh does not have.
  std::string bad = s;
  StoreLE16(&bad[mesh + 40 + 5 * 12], 9);
  EXPECT_EQ(ReadStream(bad, dir_.file("bad.scn"), &read_), kScnOutOfRange);
}

TEST_F(StreamTest, BitFlipsGiveAStatusNotACrash) {
  const std::string s = Write(&doc_);
  uint32_t seed = 12345;
  for (int i = 0; i < 300; ++i) {
    std::string bad = s;
    for (int j = 0; j < 3; ++j) {
      seed = seed * 1664525u + 1013904223u;
      const size_t at = (seed >> 8) % bad.size();
      bad[at] = (char)(bad[at] ^ (1 << (seed & 7)));
    }
    // A flipped version above 260 asks; the default answer reads on.
    if (ReadAndLink(bad, dir_.file("flip.scn"), &read_) == 0) FreeDoc(&read_);
    EXPECT_EQ(read_.sceneRoot, nullptr);
  }
  HeadlessClearMessageBoxes();
}

uint64_t Fnv1a64(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The saved bytes of fixed scenes, pinned: a faster writer must store the
// same bytes, and a faster reader must read them into a scene that saves
// as it did (a face object read back gets its smooth flags and the hidden
// parent its primitive's set-up, so the second save is pinned on its own).
// The fixture's scene of one of everything is not pinned here: after some
// other tests its stream holds words that vary from run to run.
struct GoldenCase {
  const char* name;
  int faces;
  size_t size;
  uint64_t hash;
  size_t againSize;
  uint64_t againHash;
};

// The render block the extended header stores, as the program starts with
// it (reads of other tests' streams replace it).
ViewRenderBlock StartBlock() {
  ViewRenderBlock b;
  RsGetCurrentBlock(&b);
  return b;
}
const ViewRenderBlock kStartBlock = StartBlock();

TEST_F(StreamTest, SavedBytesMatchTheirGoldenHash) {
  RsSetCurrentBlock(&kStartBlock);
  ScnSetExtendedHeader(1);
  const GoldenCase cases[] = {
      {"one face", 1, 3484, 0x29967ad22cfd49dcull, 3484, 1600430349000828913ull},
      {"2,500 separate faces", 2500, 1522876, 0x9933c96489037cebull, 1522876, 3651195500912220350ull},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    SceneDocRecord doc;
    BuildFaceChain(&doc, c.faces);
    std::string bytes = Write(&doc);
    EXPECT_EQ(bytes.size(), c.size);
    EXPECT_EQ(Fnv1a64(bytes), c.hash) << std::hex << Fnv1a64(bytes);
    SceneDocRecord back;
    ASSERT_EQ(ReadAndLink(bytes, dir_.file("golden.scn"), &back), 0);
    std::string again = Write(&back);
    EXPECT_EQ(again.size(), c.againSize);
    EXPECT_EQ(Fnv1a64(again), c.againHash) << std::hex << Fnv1a64(again);
    FreeDoc(&back);
    FreeDoc(&doc);
  }
}

// A scene read from inside a larger file leaves the file right after the
// stream, however far the reading went ahead; a big scene (many blocks of
// reading ahead) as well as a small one.
TEST_F(StreamTest, ReadingLeavesTheFileRightAfterTheStream) {
  struct Case {
    const char* name;
    int faces;
    std::string before;
  };
  const Case cases[] = {{"small, at the start", 0, ""}, {"small, after a head", 0, "HEAD"},
                        {"big, after a head", 1500, "HEAD1234"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneDocRecord doc;
    if (c.faces) BuildFaceChain(&doc, c.faces);
    else BuildScene(&doc);
    const std::string bytes = Write(&doc);
    FreeDoc(&doc);
    FileRec* f = OpenBytes(c.before + bytes + "TAIL", dir_.file("inside.scn"));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(SetFPos(f, kPBFromStart, (int32_t)c.before.size()), noErr);
    SceneDocRecord in;
    ClearDoc(&in);
    in.file.volume = (intptr_t)f;
    EXPECT_EQ(ScnReadScene(&in), 0);
    in.file.volume = 0;
    EXPECT_EQ(TbFileTell(f), (int32_t)(c.before.size() + bytes.size()));
    char tail[5] = {};
    int32_t n = 4;
    EXPECT_EQ(FSRead(f, &n, tail), noErr);
    EXPECT_STREQ(tail, "TAIL");
    FSClose(f);
    EXPECT_EQ(ScnLinkDocument(&in), 0);
    FreeDoc(&in);
  }
}

// A write the file refuses is reported, also when the refused bytes were
// gathered first and went out only at the end.
TEST_F(StreamTest, ARefusedWriteIsAnError) {
  SceneDocRecord doc;
  BuildFaceChain(&doc, 20);
  const std::string path = dir_.file("readonly.scn");
  testsupport::WriteFileBytes(path, "");
  Str255 name;
  name[0] = (unsigned char)path.size();
  std::memcpy(name + 1, path.data(), path.size());
  FileRec* f = nullptr;
  ASSERT_EQ(HOpen(name, 0, &f, CFile::modeRead | CFile::typeBinary), noErr);
  EXPECT_NE(ScnWriteScene(&doc, f), 0);
  FSClose(f);
  FreeDoc(&doc);
}

TEST_F(StreamTest, CameraWithoutItsViewFailsToLink) {
  std::string s = Write(&doc_);
  ASSERT_EQ(ReadStream(s, dir_.file("in.scn"), &read_), 0);
  read_.views->next->listIndex = 7;  // the camera's view is gone
  EXPECT_NE(ScnLinkDocument(&read_), 0);
  ScnDisposeDocContent(&read_);
  EXPECT_EQ(read_.sceneRoot, nullptr);
}

TEST_F(StreamTest, EmptySceneWritesNoObjects) {
  SceneDocRecord empty;
  ClearDoc(&empty);
  std::string s = Write(&empty);
  EXPECT_EQ(LoadLE32(s.data() + kTableAt + 4 * kSzObjectCount), 0u);
  ASSERT_EQ(ReadAndLink(s, dir_.file("in.scn"), &read_), 0);
  EXPECT_EQ(read_.sceneRoot, nullptr);
  // The empty surface list wrote a header; the reader gave the default list.
  EXPECT_NE(read_.surfaces, nullptr);
  FreeDoc(&empty);
}

// Streams of older versions: the same bytes with the version word changed
// read as those versions; the gated sections are passed by.
struct GateCase {
  int32_t version;
  bool fogColour, shopBlock, fog, backdrop, timeLine, lightKept, flagsKept;
};

TEST_F(StreamTest, VersionGates) {
  // The patched streams keep the current layout, which older readers take
  // differently for outlines (a shorter block head before 251) and camera
  // view numbers (records widened before 104): the scene for this test
  // holds neither cameras nor outline objects.
  SceneObject* light = doc_.sceneRoot->next;
  SceneObject* rest = light->next;
  light->next = nullptr;
  rest->back = nullptr;
  ScnDisposeObjectTree(rest);
  doc_.timelineCount = 1;
  doc_.sceneRoot->flagsB = 0x03;
  std::string base = Write(&doc_);
  // Before 104 the head's words behind the transform stand 24 bytes
  // earlier, where this layout keeps the transform's position: with x at 0
  // and no keys such a reader finds no keys and the same relatives.
  for (SceneObject* o = doc_.sceneRoot; o; o = o->next) {
    EngFreeKeyList(&o->keys);
    o->transform.position.x = 0;
  }
  doc_.sceneRoot->firstChild->transform.position.x = 0;
  std::string baseOld = Write(&doc_);
  const GateCase cases[] = {
      {102, false, false, false, false, false, false, false},
      {103, false, false, false, false, false, false, false},
      {104, false, false, false, false, false, false, false},
      {105, false, false, false, false, false, false, false},
      {106, true, false, false, false, false, false, false},
      {108, true, true, false, false, false, false, false},
      {110, true, true, false, false, false, false, true},
      {112, true, true, false, false, false, true, true},
      {113, true, true, true, false, false, true, true},
      {250, true, true, true, true, false, true, true},
      {252, true, true, true, true, true, true, true},
      {253, true, true, true, true, true, true, true},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.version);
    std::string s = c.version < 104 ? baseOld : base;
    StoreLE32(&s[kTableAt], (uint32_t)c.version);
    int32_t st = ReadAndLink(s, dir_.file("old.scn"), &read_);
    ASSERT_EQ(st, 0) << c.version;
    EXPECT_EQ(read_.environment.background.blue == 0.5f, c.fogColour);
    EXPECT_EQ(read_.shopBlock[100] == 0x5A && read_.shopBlock[0] == 0x36, c.shopBlock);
    if (!c.shopBlock) {
      // Older streams get the default options: 0x12, 24, zero after byte 8.
      uint8_t defaults[kShopBlockSize];
      ShopInitOptionsBlock(defaults);
      EXPECT_EQ(std::memcmp(read_.shopBlock, defaults, kShopBlockSize), 0);
    }
    EXPECT_EQ(read_.environment.fogOn == 1, c.fog);
    EXPECT_EQ(read_.environment.backdrop != nullptr, c.backdrop);
    EXPECT_EQ(read_.timelineCount == 1, c.timeLine);
    EXPECT_EQ(read_.sceneRoot->flagsB == 0x03, c.flagsKept);
    SceneObject* light = read_.sceneRoot->next;
    LightBlock* lb = (LightBlock*)EngGetAttachment(light, kAttachLight);
    ASSERT_NE(lb, nullptr);
    EXPECT_EQ(lb->intensity == 0.75f, c.lightKept);
    if (!c.lightKept) {
      EXPECT_FLOAT_EQ(lb->intensity, 1.0f);
      EXPECT_EQ(lb->editorSwitch, 1);
    }
    // Below 260 the light's keys take the block's intensity.
    if (c.version >= 104) EXPECT_FLOAT_EQ((*light->keys)->typeData.lightValues[3], lb->intensity);
    FreeDoc(&read_);
  }
}

TEST(StreamWiden, OldTransformGetsUnitScaleAndMovesTheTail) {
  uint8_t old[40 + 48 + 8];
  for (int i = 0; i < 40; ++i) old[i] = (uint8_t)i;
  for (int i = 0; i < 12; ++i) StoreLEFloat(old + 40 + 4 * i, (float)(i + 1));
  for (int i = 0; i < 8; ++i) old[88 + i] = (uint8_t)(0xA0 + i);
  uint8_t wide[sizeof old + 24];
  ScnWidenTransform(old, sizeof old, wide, 40);
  EXPECT_EQ(std::memcmp(wide, old, 40), 0);
  const float expect[18] = {1, 2, 3, 4, 5, 6, 1, 1, 1, 7, 8, 9, 1, 1, 1, 10, 11, 12};
  for (int i = 0; i < 18; ++i) EXPECT_EQ(LoadLEFloat(wide + 40 + 4 * i), expect[i]) << i;
  EXPECT_EQ(std::memcmp(wide + 112, old + 88, 8), 0);
}

class FramingTest : public ::testing::Test {
 protected:
  testsupport::ScratchDir dir_;
};

TEST_F(FramingTest, StoredSizesLargerAndSmaller) {
  // A 300-byte record read as 228: the surplus 72 bytes are skipped.
  std::string bytes(300, '\x11');
  bytes += std::string("\x05\x00\x00\x00", 4);
  FileRec* f = OpenBytes(bytes, dir_.file("f"));
  uint8_t buf[228];
  EXPECT_EQ(ScnReadBlock(f, 300, 228, buf), 0);
  EXPECT_EQ(buf[227], 0x11);
  int32_t next = 0;
  EXPECT_EQ(ScnReadLong(f, &next), 0);
  EXPECT_EQ(next, 5);
  FSClose(f);
  // A 212-byte record read as 252: the tail is zero.
  f = OpenBytes(std::string(212, '\x22'), dir_.file("g"));
  uint8_t rec[252];
  std::memset(rec, 0x77, sizeof rec);
  EXPECT_EQ(ScnReadBlock(f, 212, 252, rec), 0);
  EXPECT_EQ(rec[211], 0x22);
  EXPECT_EQ(rec[212], 0);
  EXPECT_EQ(rec[251], 0);
  FSClose(f);
}

TEST_F(FramingTest, ShortReadsAndSkipsPastTheEnd) {
  FileRec* f = OpenBytes(std::string("\x08\x00\x00\x00" "abc", 7), dir_.file("f"));
  EXPECT_EQ(ScnSkipExtension(f), kScnEndOfStream);  // 8 bytes announced, 3 left
  FSClose(f);
  f = OpenBytes("abc", dir_.file("g"));
  uint8_t b[4];
  EXPECT_EQ(ScnReadBlock(f, 4, 4, b), kScnEndOfStream);
  FSClose(f);
  f = OpenBytes(std::string("\xff\xff\xff\xff", 4), dir_.file("h"));
  EXPECT_EQ(ScnSkipExtension(f), kScnOutOfRange);  // a negative extension
  FSClose(f);
}

TEST(StreamOutlines, NumberEqualToTheCountIsRefused) {
  Outline a = nullptr, b = nullptr;
  ASSERT_EQ(EngNewOutline(&a), 0);
  ASSERT_EQ(EngNewOutline(&b), 0);
  (*a)->next = b;
  (*b)->prev = a;
  (*a)->index = 0;
  (*b)->index = 2;  // = the count
  EXPECT_EQ(ScnBuildOutlineTable(a), kScnOutOfRange);
  (*b)->index = 1;
  EXPECT_EQ(ScnBuildOutlineTable(a), 0);
  EXPECT_EQ(ScnOutlineAt(1), b);
  EXPECT_EQ(ScnOutlineAt(5), a);  // outside: the first
  ScnFreeOutlineTable();
  EXPECT_EQ(ScnOutlineAt(0), nullptr);
  (*a)->next = nullptr;
  (*b)->prev = nullptr;
  EngDisposeOutline(a);
  EngDisposeOutline(b);
}

TEST_F(FramingTest, TimeLineEntriesNamingNothingAreDropped) {
  std::string s(4 + 3 * 36, '\0');
  StoreLE32(&s[0], 3);
  const uint32_t numbers[3] = {2, 9, 0};
  for (int i = 0; i < 3; ++i) {
    StoreLE32(&s[4 + 36 * i], numbers[i]);
    StoreLE32(&s[4 + 36 * i + 4], 1);
    s[4 + 36 * i + 12] = 0x55;  // reserved: cleared on reading
  }
  SceneObject objs[2] = {};
  SceneObject* list[2] = {&objs[0], &objs[1]};
  FileRec* f = OpenBytes(s, dir_.file("t"));
  TlObjectEntry* out = nullptr;
  int32_t count = -1;
  EXPECT_EQ(TlReadSection(f, nullptr, list, 2, &out, &count), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(out[0].object, &objs[1]);
  EXPECT_EQ(out[0].collapsed, 1u);
  EXPECT_EQ(out[0].reserved12, 0u);
  EXPECT_EQ(out[0].span, 1);
  TlFreeEntries(out);
  FSClose(f);
  // A count the stream cannot hold sizes nothing.
  StoreLE32(&s[0], 0x7FFFFFFF);
  f = OpenBytes(s, dir_.file("u"));
  EXPECT_EQ(TlReadSection(f, nullptr, list, 2, &out, &count), kScnEndOfStream);
  EXPECT_EQ(out, nullptr);
  FSClose(f);
}

}  // namespace

// What a save writes comes from the scene alone: memory that earlier scenes
// used and freed (a read, linked and disposed) never reaches the file, so
// the same scene gives the same bytes however much went before it.
TEST_F(StreamTest, SavingTheSameSceneAfterAnotherWasReadGivesTheSameBytes) {
  struct Case {
    const char* name;
    int otherFaces;  // the scene read in between: 0 for one of everything
    bool rebuild;    // the saved scene built anew after that read
  };
  const Case cases[] = {{"the same record", 0, false},
                        {"built anew after one of everything", 0, true},
                        {"built anew after a big scene", 1500, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string first = Write(&doc_);
    SceneDocRecord other;
    if (c.otherFaces) BuildFaceChain(&other, c.otherFaces);
    else BuildScene(&other);
    const std::string otherBytes = Write(&other);
    FreeDoc(&other);
    SceneDocRecord in;
    ASSERT_EQ(ReadAndLink(otherBytes, dir_.file("other.scn"), &in), 0);
    FreeDoc(&in);
    if (c.rebuild) {
      FreeDoc(&doc_);
      BuildScene(&doc_);
    }
    const std::string second = Write(&doc_);
    ASSERT_EQ(first.size(), second.size());
    size_t diff = 0;
    while (diff < first.size() && first[diff] == second[diff]) ++diff;
    EXPECT_EQ(diff, first.size()) << "first difference at byte " << diff;
  }
}

// A new scene as File New makes it (default surfaces and its default light)
// saves the same bytes as the one before it, also with another scene read,
// linked and freed in between.
TEST_F(StreamTest, NewScenesSaveTheSameBytesWithAReadBetween) {
  std::string saved[2];
  for (std::string& bytes : saved) {
    SceneDoc doc = DocNewRecord((ConstStr255Param) "\x08Untitled");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(DocInitNewRecord(doc), 0);
    ASSERT_NE((*doc)->lights, nullptr);
    bytes = Write(*doc);
    DocDispose(doc);
    SceneDocRecord other;
    BuildScene(&other);
    const std::string otherBytes = Write(&other);
    FreeDoc(&other);
    SceneDocRecord in;
    ASSERT_EQ(ReadAndLink(otherBytes, dir_.file("other.scn"), &in), 0);
    FreeDoc(&in);
  }
  ASSERT_EQ(saved[0].size(), saved[1].size());
  EXPECT_TRUE(saved[0] == saved[1]);
}

// No eight bytes of a saved file read as an address of this process's heap.
// Before the scene is built, blocks of many sizes are filled with their own
// addresses and freed, so that any record taking bytes it never set, or a
// link it should not store, shows an address.  Words are compared with those
// addresses at a 256 MB grain: no count, float or text of the scene comes
// near them.
TEST_F(StreamTest, ASavedSceneHoldsNoHeapAddress) {
  FreeDoc(&doc_);
  std::vector<uintptr_t> addresses;
  std::vector<Ptr> blocks;
  for (int round = 0; round < 16; ++round) {
    for (int32_t size : {16, 24, 40, 64, 100, 128, 188, 236, 252, 512, 1024}) {
      Ptr p = nullptr;
      ASSERT_EQ(NewPtr(size, &p), noErr);
      for (int32_t at = 0; at + 8 <= size; at += 8) std::memcpy(p + at, &p, sizeof p);
      blocks.push_back(p);
      addresses.push_back((uintptr_t)p >> 28);
    }
  }
  for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) DisposePtr(*b);
  BuildScene(&doc_);
  const std::string bytes = Write(&doc_);
  for (size_t at = 0; at + 8 <= bytes.size(); ++at) {
    uint64_t w = 0;
    std::memcpy(&w, bytes.data() + at, 8);
    if (std::find(addresses.begin(), addresses.end(), w >> 28) != addresses.end()) {
      ADD_FAILURE() << "a heap address at byte " << at << ": 0x" << std::hex << w;
      break;
    }
  }
}
