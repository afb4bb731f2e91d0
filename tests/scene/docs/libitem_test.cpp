#include "scene/libitem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/keys.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/files.h"
#include "platform/base/byteorder.h"
#include "scene/dochooks.h"
#include "scene/document.h"
#include "scene/stream.h"
#include "scene/undo.h"
#include "tests/scene/docs/docfixture.h"

namespace {

void SetName(SceneObject* o, const char* name) {
  o->name[0] = (unsigned char)std::strlen(name);
  std::memcpy(o->name + 1, name, o->name[0]);
}

Str255 gText;
ConstStr255Param P(const char* s) {
  gText[0] = (unsigned char)std::strlen(s);
  std::memcpy(gText + 1, s, gText[0]);
  return gText;
}

class LibItemTest : public doctest::ResourcedTest {
 protected:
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
  void TearDown() override {
    while (DocGetCurrent()) DocCloseCurrent();
    TbFreeObjectRegistry();
    TbSetModeFlags(MODE_NO_DOCUMENT, 0);
    ResourcedTest::TearDown();
  }
  // A cube after the light, keyed with the scene's first surface.
  SceneObject* AddProp(const char* name) {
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
  ASSERT_GT(bytes.size(), kAfterHeader + 16);
  const char* b = bytes.data();
  EXPECT_EQ(LoadLE32(b), 92u);                               // short form: no extended header
  EXPECT_EQ(LoadLE32(b + 4 + 4 * kSzObjectCount), 1u);       // the light alone
  EXPECT_EQ(LoadLE32(b + 4 + 4 * kSzBookmarkCount), 0u);
  EXPECT_EQ(LoadLE32(b + 4 + 4 * kSzViewCount), 0u);
  EXPECT_EQ(LoadLE32(b + kAfterHeader), 1u);      // no surfaces
  EXPECT_EQ(LoadLE32(b + kAfterHeader + 4), 0u);  // extension word
  EXPECT_EQ(LoadLE32(b + kAfterHeader + 8), 1u);  // no outlines
  EXPECT_EQ(LoadLE32(b + kAfterHeader + 12), 0u);
  // The extended header stays on for scenes.
  EXPECT_EQ(ScnGetExtendedHeader(), 1);
}

TEST_F(LibItemTest, PropItemCarriesItsSurfaceAndNotItsSiblings) {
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
  EXPECT_EQ(LoadLE32(b + section), 20u);
  EXPECT_EQ(LoadLE32(b + section + 12), 1u) << "one surface: the cube's";
  // Scene surfaces are numbered back in order afterwards.
  int32_t n = 0;
  for (Surface s = EngGetSurfaceList(); s; s = (*s)->next) EXPECT_EQ((*s)->refNumber, n++);
}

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

TEST_F(LibItemTest, FailedWriteKeepsTheOldFile) {
  testsupport::WriteFileBytes(path_, "old item");
  SceneObject* text = EngNewObject(kObjExtrude);  // outline objects are refused for now
  SetName(text, "Shape");
  EngAppendTopLevel(text);
  EXPECT_NE(LibWriteItem(&location_, doc_, kLibProp, P("Shape")), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(path_), "old item");
}

TEST_F(LibItemTest, AskItemFileUsesTheStandardChooserWhateverTheFlags) {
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
    TbSetEnvFlags(0x280, 0);
    TbSetEnvFlags(flags, 1);
    FileSpec chosen = {};
    EXPECT_EQ(LibAskItemFile(1, &type, &chosen), 0) << flags;
    EXPECT_EQ(chosen.folderId, 0);
    EXPECT_EQ(chosen.name[1], 'x');
  }
  TbSetEnvFlags(0x280, 0);
  EXPECT_EQ(asked, 4);
  DocSetHooks(nullptr);
  FileSpec chosen = {};
  EXPECT_EQ(LibAskItemFile(1, &type, &chosen), kLibCancelled);
}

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

}  // namespace
