/*
 * Builds the scene fixture that library tests run in, and the small byte strings they use as item
 * files. SetUp points the configuration at the scratch folder before making a document current,
 * and TearDown closes the documents before undoing the rest in much the reverse order. The object
 * helpers work on whichever scene is current, so opening a second scene changes what they see.
 */
#include "tests/app/dialogs/libraries/libscene.h"

#include <cstdlib>
#include <cstring>

#include "engine/keys.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/shellhooks.h"
#include "scene/dochooks.h"
#include "scene/document.h"
#include "scene/undo.h"
#include "suite/runtime/config.h"

namespace {
Str255 gPas;

void Le32(std::string& out, uint32_t v) {
  // Low byte first: 80 becomes 50 00 00 00 in hex.
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}
std::string Chunk(const char* tag, const std::string& payload) {
  std::string out(tag, 4);
  Le32(out, uint32_t(payload.size()));
  out += payload;
  // The pad byte keeps chunks at even lengths but is not in the size field: a 3-byte payload
  // stores 3 and takes 12 bytes.
  if (payload.size() & 1) out += '\0';
  return out;
}
}  // namespace

ConstStr255Param Pas(const char* text) {
  // The length must fit one byte, so text may have at most 255 characters.
  gPas[0] = (unsigned char)std::strlen(text);
  std::memcpy(gPas + 1, text, gPas[0]);
  return gPas;
}

void LibSceneTest::SetUp() {
  LibDialogTest::SetUp();
  config_ = dir_.file("config");
  setenv("KINRA3D_CONFIG", config_.c_str(), 1);
  CfgResetForTests();
  CfgEnsureDefaults();
  TbShellHooks shell = {};
  shell.sceneFrameWindow = [] { return (HWND)(intptr_t)1; };
  TbSetShellHooks(&shell);
  DocSetHooks(nullptr);
  TbInitObjectRegistry();
  SceneDoc doc = DocNewRecord(Pas("Scene"));
  ASSERT_EQ(DocInitNewRecord(doc), 0);
  DocListAdd(doc);
  DocMakeCurrent(doc);
}

void LibSceneTest::TearDown() {
  while (DocGetCurrent()) DocCloseCurrent();
  TbFreeObjectRegistry();
  TbSetModeFlags(MODE_NO_DOCUMENT, 0);
  UndoReset();
  DocSetHooks(nullptr);
  TbSetShellHooks(nullptr);
  unsetenv("KINRA3D_CONFIG");
  CfgResetForTests();
  LibDialogTest::TearDown();
}

SceneObject* LibSceneTest::AddObject(int type, const char* name, SceneObject* parent) {
  SceneObject* o = EngNewObject(type);
  o->name[0] = (unsigned char)std::strlen(name);
  std::memcpy(o->name + 1, name, o->name[0]);
  o->surface = EngGetSurfaceList();
  if (parent) EngAddChild(parent, o);
  else EngAppendTopLevel(o);
  // Comes last, once the name, surface and place in the tree are set.
  EngSetKeyNow(o);
  return o;
}

void LibSceneTest::OpenSecondScene() {
  SceneDoc other = DocNewRecord(Pas("Other"));
  ASSERT_EQ(DocInitNewRecord(other), 0);
  DocListAdd(other);
  DocMakeCurrent(other);
}

// Lengths are compared first, so memcmp runs only on names of equal length.
int LibSceneTest::CountNamed(int type, const char* name) {
  int n = 0;
  const size_t length = std::strlen(name);
  for (SceneObject* o = EngGetSceneRoot(); o; o = o->next)
    n += o->type == type && o->name[0] == length && std::memcmp(o->name + 1, name, length) == 0;
  return n;
}

std::string AviBytes(const char* tag, const std::string& payload) {
  std::string header = "hdrl" + Chunk("avih", std::string(56, '\0'));
  std::string body = "AVI " + Chunk("LIST", header);
  if (tag) body += Chunk(tag, payload);
  std::string out = "RIFF";
  // The size leaves out the tag and itself: without an extra chunk it is 4 + 8 + 68 = 80, in an
  // 88-byte result.
  Le32(out, uint32_t(body.size()));
  return out + body;
}
