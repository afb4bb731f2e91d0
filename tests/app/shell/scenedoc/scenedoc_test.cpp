// The scene document: a save renders the movie and adds the "SCNE" chunk,
// a read gives a pending record, failures leave the previous file, the
// native header refuses counts the chunk cannot hold, Save As naming,
// "modified" mirrored from the engine, and closing.
#include "app/shell/scenedoc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mac/appstate.h"
#include "mac/files.h"
#include "platform/kernel/fileapi.h"
#include "platform/comdlg/commdlg.h"
#include "platform/mfc/cmdui.h"
#include "platform/mfc/memfile.h"
#include "scene/chunkstore.h"
#include "scene/dochooks.h"
#include "scene/docmenu.h"
#include "scene/document.h"
#include "tests/scene/render/fixture.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

// Reports the document sends through gSceneDocHooks.message, as message id and path, in the order
// they came. SetUp empties the list, and the loops over damaged files empty it again for each
// file, so a size of 1 means exactly one report.
std::vector<std::pair<UINT, std::string>> gMessages;
// The document the fixture's movie-name hook writes to. The hook captures nothing, so it reaches
// the document through this global and does nothing while it is null.
CSceneDoc* gMovieDoc = nullptr;
MovRenderSettings gSettings;

// Installed as gRenderHooks.fetchRenderSettings: the renderer gets a copy of gSettings, so a test
// changes a render by changing that global before it saves.
int32_t Fetch(MovRenderSettings* out) {
  *out = gSettings;
  return 1;
}

// The native data as the writer lays it out, for building damaged copies.
std::string Native(uint8_t tagCount, const std::string& tag, uint32_t fileWord, const std::string& countAndName,
                   uint32_t items) {
  // The count byte is given apart from the tag so that the two can disagree: a count of 5 before
  // the four letters "SCNE" is one of the damaged cases.
  std::string s(1, (char)tagCount);
  s += tag;
  const double one = 1.0;
  s.append((const char*)&one, 8);
  // Low byte first: 0x12345678 is laid down as 78 56 34 12.
  for (int i = 0; i < 4; ++i) s += (char)(fileWord >> (8 * i));
  // Taken raw, count prefix included, so a caller can claim a longer name than the bytes that
  // follow.
  s += countAndName;
  // The item count is the header's last field. What a caller appends after it stands where the
  // scene stream begins.
  for (int i = 0; i < 4; ++i) s += (char)(items >> (8 * i));
  return s;
}

// True when the shell can run python3 on an empty program. The check of the movie by script is
// left out where this fails, instead of failing the test.
bool HavePython() { return std::system("python3 -c pass >/dev/null 2>&1") == 0; }

// Gives each test a scene that counts the frames drawn from it, an engine record made current over
// that scene, and a CSceneDoc that saves it. The hooks are globals, so SetUp puts them in a known
// state before a test adds its own.
class SceneDocTest : public ::testing::Test {
 protected:
  // The hooks and render settings go in before the document exists, and the record is listed and
  // made current before the document is made, because saving works on the engine's current record.
  void SetUp() override {
    scene_ = new rendertest::Scene();
    TbInitObjectRegistry();
    gMessages.clear();
    gSceneDocHooks = SceneDocHooks{};
    gSceneDocHooks.message = [](UINT id, const char* path) { gMessages.emplace_back(id, path); };
    gSettings = MovRenderSettings{};
    gSettings.width = 8;
    gSettings.height = 4;
    gSettings.framesPerSecond = 10;
    gSettings.end1 = 5.0f;
    // A range of 0 to 0.2 s at 10 frames a second gives three frames, at 0, 0.1 and 0.2 s. Tests
    // that count drawn frames rely on this.
    gSettings.end2 = 0.2f;
    gSettings.qualityCode = 5;
    gSettings.flagB = 1;
    gSettings.outputKind = 4;
    gSettings.outputScale = 1.0f;
    gSettings.mode = 3;
    gSettings.depth = 24;
    gRenderHooks.fetchRenderSettings = Fetch;
    MovSetRangeMode(3);
    MovSetStartTime(0.0f);
    MovSetEndTime(0.2f);
    gMovieHooks.setDocumentMovieName = [](const char* path) {
      if (gMovieDoc) gMovieDoc->SetMovieName(path);
    };
    // The engine's current document over the fixture's scene.
    Str255 name;
    // A Str255 carries its length in byte 0 and has no terminator: 5, then the five letters.
    name[0] = 5;
    std::memcpy(name + 1, "Scene", 5);
    record_ = DocNewRecord(name);
    ASSERT_NE(record_, nullptr);
    DocListAdd(record_);
    DocSetCurrent(record_);
    // The 0 clears the bit; the frame-closing test passes 1 to set bits. With a current record in
    // place the engine must not stay in its no-document mode.
    TbSetModeFlags(MODE_NO_DOCUMENT, 0);
    doc_ = new CSceneDoc();
    gMovieDoc = doc_;
  }
  // Takes things down in the reverse order of ownership: the document first, then the record, then
  // the scene whose objects the record pointed to.
  void TearDown() override {
    // Cleared before the delete, so a late movie-name notice cannot reach a freed document.
    gMovieDoc = nullptr;
    delete doc_;
    // The record's scene fields hold the fixture's objects: the fixture
    // frees those.
    if (DocIndexOf(record_) != 0xFFFF) {
      // 0xFFFF means the record is not in the list, and then it is not disposed of here. A listed
      // record leaves the list first, so the list never holds a disposed one.
      DocListRemove(record_);
      SceneDocRecord& r = **record_;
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
    TbFreeObjectRegistry();
    delete scene_;
  }
  // The payload of the file's "SCNE" chunk, without the chunk's own tag and length. Empty when the
  // chunk cannot be read, so callers that need it must check or parse it.
  std::string Chunk(const std::string& path) {
    CMemFile memory;
    if (!AviReadChunk(&memory, path.c_str(), kSceneChunkTag)) return "";
    std::string bytes(memory.GetLength(), '\0');
    memory.Read(bytes.data(), (UINT)bytes.size());
    return bytes;
  }
  // The file's bytes before its "SCNE" chunk (the movie's own part).
  std::string MoviePart(const std::string& path) {
    std::string bytes = ReadFileBytes(path);
    const std::string chunk = Chunk(path);
    // The payload is found by its content, and the 8 bytes before it are the chunk's tag and
    // length: a payload at 5000 leaves the first 4992 bytes. With no chunk the search gives 0 or
    // npos, and the whole file comes back.
    const size_t pos = bytes.find(chunk);
    return pos == std::string::npos || pos < 8 ? bytes : bytes.substr(0, pos - 8);
  }
  rendertest::Scene* scene_ = nullptr;
  // The engine's current record. Tests compare DocGetCurrent() with it to show that an open or a
  // refused close left the open scene in place.
  SceneDoc record_ = nullptr;
  CSceneDoc* doc_ = nullptr;
  ScratchDir dir_;
};

TEST_F(SceneDocTest, SavedFileIsAMovieWithTheSceneChunkAndReadsBack) {
  const std::string path = dir_.file("scene.k3d");
  // Four different bytes, so a word written or read in the wrong byte order would not compare
  // equal.
  doc_->SetFileWord(0x12345678u);
  DocMarkModified();
  ASSERT_TRUE(doc_->SaveMovieFile(path.c_str()));
  EXPECT_TRUE(gMessages.empty());
  EXPECT_EQ(scene_->drawn.size(), 3u);  // 0, 0.1 and 0.2 s at 10 frames a second
  EXPECT_FALSE(doc_->IsModified());
  EXPECT_EQ(DocIsModified(record_), 0);
  EXPECT_EQ(std::string(doc_->GetPathName()), path);
  // The movie rendered for the document is the saved file, not the
  // temporary one it was written as.
  EXPECT_EQ(std::string(doc_->GetMovieName()), path);
  // The save works in a file beside the target, named with ".save~" added. It must be gone
  // afterwards, whether the save succeeds or fails.
  EXPECT_EQ(GetFileAttributesA((path + ".save~").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(AviHasChunk(path.c_str(), kSceneChunkTag), 1);
  if (HavePython()) {
    const std::string cmd = "python3 " KINRA_SOURCE_DIR "/tests/tools/avicheck.py " + path + " --frames 3 >/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  SceneNativeHeader header;
  const std::string chunk = Chunk(path);
  ASSERT_EQ(SceneParseNative((const uint8_t*)chunk.data(), chunk.size(), &header), 0);
  EXPECT_EQ(header.fileWord, 0x12345678u);
  EXPECT_EQ(header.movieName, path);
  EXPECT_LT(header.headerBytes, chunk.size());  // the scene stream follows

  // A second document does the reading, so the values checked below can only have come from the
  // file. The scene it reads waits as a pending record and does not become the engine's current
  // one.
  CSceneDoc other;
  ASSERT_TRUE(other.OnOpenDocument(path.c_str()));
  EXPECT_EQ(other.GetFileWord(), 0x12345678u);
  EXPECT_EQ(std::string(other.GetMovieName()), path);
  SceneDoc read = other.GetPendingRecord();
  ASSERT_NE(read, nullptr);
  ASSERT_NE(DocGetSceneRoot(read), nullptr);
  EXPECT_EQ(DocGetSceneRoot(read)->type, 1);
  EXPECT_FALSE(TbTestModeFlags(MODE_LOADING));
  // Reading touched neither the open scene's flag nor its record.
  EXPECT_EQ(DocGetCurrent(), record_);
}

// The document is never given a file word, so both files must hold 0: writing a file neither makes
// up a word nor changes the one kept.
TEST_F(SceneDocTest, NewDocumentWrittenTwiceGivesTheSameFileWord) {
  const std::string a = dir_.file("a.k3d"), b = dir_.file("b.k3d");
  ASSERT_TRUE(doc_->SaveMovieFile(a.c_str()));
  ASSERT_TRUE(doc_->SaveMovieFile(b.c_str()));
  SceneNativeHeader ha, hb;
  const std::string ca = Chunk(a), cb = Chunk(b);
  ASSERT_EQ(SceneParseNative((const uint8_t*)ca.data(), ca.size(), &ha), 0);
  ASSERT_EQ(SceneParseNative((const uint8_t*)cb.data(), cb.size(), &hb), 0);
  EXPECT_EQ(ha.fileWord, 0u);
  EXPECT_EQ(hb.fileWord, 0u);
}

TEST_F(SceneDocTest, KeepMovieReplacesOnlyTheChunk) {
  const std::string path = dir_.file("keep.k3d");
  ASSERT_TRUE(doc_->SaveMovieFile(path.c_str()));
  const std::string movie = MoviePart(path);
  const size_t drawn = scene_->drawn.size();
  // Save with the options dialog's box 1156 left checked.
  gSceneDocHooks.renderOptionWord = [] { return 2; };
  // Answers 1 and leaves the options as they were filled in, like a user who accepts the dialog
  // unchanged.
  gSceneDocHooks.saveOptions = [](SceneSaveOptions* o) {
    EXPECT_EQ(o->keepMovie, 1);  // checked when it opens
    return 1;
  };
  // Changes something that lives only in the chunk, so the file can show a new chunk beside an
  // untouched movie.
  doc_->SetFileWord(7);
  ASSERT_TRUE(doc_->OnFileSave());
  EXPECT_EQ(scene_->drawn.size(), drawn);  // nothing rendered
  EXPECT_EQ(MoviePart(path), movie);
  SceneNativeHeader header;
  const std::string chunk = Chunk(path);
  ASSERT_EQ(SceneParseNative((const uint8_t*)chunk.data(), chunk.size(), &header), 0);
  EXPECT_EQ(header.fileWord, 7u);
  EXPECT_FALSE(doc_->GetSkipRender());  // consumed by the save
  // The next save renders again.
  ASSERT_TRUE(doc_->SaveMovieFile(path.c_str()));
  EXPECT_GT(scene_->drawn.size(), drawn);
}

// Each row is one answer to the save options dialog, with the option word it should set and
// whether frames should be drawn. The cancelled row has every option at 1 and still renders, which
// shows that a cancel drops the answers but not the save.
TEST_F(SceneDocTest, SaveOptionsSetTheOptionWordTheRenderLeaves) {
  struct Case {
    SceneSaveOptions answer;
    int32_t ok;
    int32_t optionAfter;  // -1: not set
    bool rendered;
  } cases[] = {
      {{0, 1, 0}, 1, 0, true},
      {{0, 0, 1}, 1, 2, true},
      {{0, 1, 1}, 1, 2, true},  // 1162 wins
      {{0, 0, 0}, 1, -1, true},
      {{1, 1, 1}, 0, -1, true},  // cancelled: nothing taken
  };
  // Static, so that the hooks below can use them without capturing anything.
  static SceneSaveOptions answer;
  static int32_t ok, option;
  gSceneDocHooks.renderOptionWord = [] { return 2; };
  gSceneDocHooks.setRenderOptionWord = [](int32_t v) { option = v; };
  gSceneDocHooks.saveOptions = [](SceneSaveOptions* o) {
    *o = answer;
    return ok;
  };
  const std::string path = dir_.file("options.k3d");
  // Gives the document its path and a finished movie. In the loop, then, a rise in the drawn count
  // can only come from a new render.
  ASSERT_TRUE(doc_->SaveMovieFile(path.c_str()));
  for (const Case& c : cases) {
    answer = c.answer;
    ok = c.ok;
    // A value the hook is not expected to pass, so -1 afterwards means that it was not called.
    option = -1;
    const size_t drawn = scene_->drawn.size();
    ASSERT_TRUE(doc_->OnFileSave());
    EXPECT_EQ(option, c.optionAfter);
    EXPECT_EQ(scene_->drawn.size() > drawn, c.rendered);
  }
}

// A render stopped with Esc counts as a save and not as a failure: no message, the scene chunk is
// still added, and the file opens.
TEST_F(SceneDocTest, EscDuringTheRenderStillWritesTheChunk) {
  const std::string path = dir_.file("esc.k3d");
  scene_->escAfter = 1;
  ASSERT_TRUE(doc_->SaveMovieFile(path.c_str()));
  EXPECT_TRUE(gMessages.empty());
  EXPECT_EQ(AviHasChunk(path.c_str(), kSceneChunkTag), 1);
  CSceneDoc other;
  EXPECT_TRUE(other.OnOpenDocument(path.c_str()));
}

TEST_F(SceneDocTest, FailedRenderLeavesThePreviousFile) {
  const std::string path = dir_.file("old.k3d");
  ASSERT_TRUE(doc_->SaveMovieFile(path.c_str()));
  const std::string before = ReadFileBytes(path);
  DocMarkModified();
  // Frames count from 0 over the scene's life. The first save drew 0, 1 and 2, so this render
  // draws from 3 on and failAt is 4, which makes it fail after one good frame.
  scene_->failAt = (int32_t)scene_->drawn.size() + 1;  // the second frame of this render
  EXPECT_FALSE(doc_->SaveMovieFile(path.c_str()));
  ASSERT_EQ(gMessages.size(), 1u);
  // Any message id in the save-failure range will do, since the test is about the old file
  // surviving and not about the wording.
  EXPECT_GE(gMessages[0].first, (UINT)kMsgFileReadOnly);
  EXPECT_LE(gMessages[0].first, (UINT)kMsgMovieNoFile);
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(GetFileAttributesA((path + ".save~").c_str()), INVALID_FILE_ATTRIBUTES);
  // A failed save must leave the scene modified, or the user could close it without being asked
  // and lose the changes.
  EXPECT_TRUE(doc_->IsModified());
}

TEST_F(SceneDocTest, FailedFinalWriteKeepsTheSceneModified) {
  // The target is a folder with a file in it: the movie and its chunk are
  // written beside it, but nothing can replace it.
  const std::string path = dir_.file("folder.k3d");
  ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
  // The file inside makes the folder non-empty, so it cannot be replaced, and it shows afterwards
  // that the folder's contents were left alone.
  WriteFileBytes(path + "/inside", "x");
  DocMarkModified();
  EXPECT_FALSE(doc_->SaveMovieFile(path.c_str()));
  ASSERT_EQ(gMessages.size(), 1u);
  EXPECT_EQ(gMessages[0].first, (UINT)kMsgMovieFailed) << "a folder is no full disk";
  EXPECT_EQ(DocIsModified(record_), 1);  // the stream's write had cleared it
  EXPECT_EQ(GetFileAttributesA((path + ".save~").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadFileBytes(path + "/inside"), "x");
  // The document takes the new name only once the file is in place, so after this failure it still
  // has none.
  EXPECT_TRUE(doc_->GetPathName().IsEmpty());
}

TEST_F(SceneDocTest, KeepingAMovieThatIsNotThereRendersOne) {
  const std::string path = dir_.file("new.k3d");
  // Asks to keep the movie of a file that does not exist yet. The three frames counted below show
  // that the request gives way to a full render.
  doc_->SetSkipRender(TRUE);
  ASSERT_TRUE(doc_->SaveMovieFile(path.c_str()));
  EXPECT_EQ(scene_->drawn.size(), 3u);
  EXPECT_EQ(AviHasChunk(path.c_str(), kSceneChunkTag), 1);
}

TEST_F(SceneDocTest, FailedSaveAsKeepsTheChosenFile) {
  const std::string path = dir_.file("chosen.k3d");
  WriteFileBytes(path, "the user's own file");
  static std::string chosen;
  chosen = path;
  gSceneDocHooks.promptFileName = [](CString& name, UINT, DWORD) {
    name = chosen.c_str();
    return 1;
  };
  // Fails on the very first frame, before any movie could be complete.
  scene_->failAt = 0;
  // A null path makes DoSave ask the prompt hook for a name; TRUE means the document would take
  // that name if the save worked.
  EXPECT_FALSE(doc_->DoSave(nullptr, TRUE));
  EXPECT_EQ(ReadFileBytes(path), "the user's own file");
  EXPECT_TRUE(doc_->GetPathName().IsEmpty());
}

TEST_F(SceneDocTest, SaveCopyKeepsTheDocumentsName) {
  static std::string chosen;
  chosen = dir_.file("copy.k3d");
  gSceneDocHooks.promptFileName = [](CString& name, UINT, DWORD) {
    name = chosen.c_str();
    return 1;
  };
  doc_->SetTitle("Mine");
  // FALSE writes a copy: the file is complete, but the document keeps its empty path and its
  // title. The second save, with TRUE, takes over both.
  ASSERT_TRUE(doc_->DoSave(nullptr, FALSE));
  EXPECT_EQ(AviHasChunk(chosen.c_str(), kSceneChunkTag), 1);
  EXPECT_TRUE(doc_->GetPathName().IsEmpty());
  EXPECT_EQ(std::string(doc_->GetTitle()), "Mine");
  // The prompt hook reads this variable when it is called, so the second save gets the new name
  // without a new hook.
  chosen = dir_.file("as.k3d");
  ASSERT_TRUE(doc_->DoSave(nullptr, TRUE));
  EXPECT_EQ(std::string(doc_->GetPathName()), chosen);
  EXPECT_EQ(std::string(doc_->GetTitle()), "as.k3d");
}

TEST_F(SceneDocTest, SaveAsOffersTheProgramsNameAndTitle) {
  static std::string offered;
  static UINT title;
  static DWORD flags;
  gSceneDocHooks.promptFileName = [](CString& name, UINT t, DWORD f) {
    offered = (LPCSTR)name;
    title = t;
    flags = f;
    // 0 stands for a cancelled dialog: DoSave then returns FALSE, and the hook has only recorded
    // what it was offered.
    return 0;
  };
  // The offered name is the title cut before a character that does not belong in a file name, with
  // the extension added: "Ab#cdefghijklm" is cut at the '#' to "Ab" and becomes "Ab.k3d".
  struct Case {
    const char* title;
    BOOL replace;
    const char* offered;
    UINT dialogTitle;
  } cases[] = {
      {"Abcdefgh ijklm", TRUE, "Abcdefgh.k3d", kTxtSaveAsTitle},
      {"Ab#cdefghijklm", TRUE, "Ab.k3d", kTxtSaveAsTitle},
      {"a%b", TRUE, "a.k3d", kTxtSaveAsTitle},
      {"Short", FALSE, "", kTxtSaveCopyTitle},  // a copy offers the (empty) path
  };
  for (const Case& c : cases) {
    doc_->SetTitle(c.title);
    EXPECT_FALSE(doc_->DoSave(nullptr, c.replace)) << c.title;  // cancelled
    EXPECT_EQ(offered, c.offered) << c.title;
    EXPECT_EQ(title, c.dialogTitle) << c.title;
    EXPECT_EQ(flags, (DWORD)(OFN_HIDEREADONLY | OFN_PATHMUSTEXIST));
  }
  EXPECT_EQ(SceneProposedName("x/y;z", ".k3d"), "x.k3d");
  EXPECT_EQ(SceneProposedName("a\\b", ".k3d"), "a.k3d");
  EXPECT_EQ(SceneProposedName("", ".k3d"), ".k3d");
}

TEST_F(SceneDocTest, DamagedFilesFailTheOpenWithNoPendingRecord) {
  const std::string good = dir_.file("good.k3d");
  ASSERT_TRUE(doc_->SaveMovieFile(good.c_str()));
  const std::string chunk = Chunk(good);
  ASSERT_FALSE(chunk.empty());
  SceneNativeHeader h;
  ASSERT_EQ(SceneParseNative((const uint8_t*)chunk.data(), chunk.size(), &h), 0);
  // The good scene stream on its own, put behind damaged headers so that the header is the only
  // thing wrong in those cases.
  const std::string stream = chunk.substr((size_t)h.headerBytes);
  // A single count byte holds lengths below 255, because FF opens the longer forms. The saved path
  // is expected to fit.
  const std::string name = std::string(1, (char)h.movieName.size()) + h.movieName;
  // The two name cases use the long count forms: FF FF FF then F0 FF FF 7F claims 0x7FFFFFF0
  // bytes, and FF then F0 FF claims 65520, with only the four item bytes behind them. The short
  // tag promises four letters and has two.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"tag count", Native(5, "SCNE", 0, name, 0) + stream},
      {"tag", Native(4, "SCNF", 0, name, 0) + stream},
      {"short tag", std::string("\x04SC", 3)},
      {"name past the end", Native(4, "SCNE", 0, std::string("\xFF\xFF\xFF\xF0\xFF\xFF\x7F", 7), 0)},
      {"16-bit name past the end", Native(4, "SCNE", 0, std::string("\xFF\xF0\xFF", 3), 0)},
      {"items", Native(4, "SCNE", 0, name, 1) + stream},
      {"no scene stream", Native(4, "SCNE", 0, name, 0)},
      {"half a scene stream", Native(4, "SCNE", 0, name, 0) + stream.substr(0, stream.size() / 2)},
  };
  static int invalidated;
  gSceneDocHooks.invalidateMainFrame = [] { ++invalidated; };
  for (const Case& c : cases) {
    const std::string path = dir_.file("bad.k3d");
    // The bytes are written bare, with no movie around them. Such a file is read from its first
    // byte, so the damaged header is what the open meets.
    WriteFileBytes(path, c.bytes);
    gMessages.clear();
    invalidated = 0;
    // A new document for each case, so a pending record could not be left over from the case
    // before.
    CSceneDoc other;
    EXPECT_FALSE(other.OnOpenDocument(path.c_str())) << c.what;
    EXPECT_EQ(other.GetPendingRecord(), nullptr) << c.what;
    ASSERT_EQ(gMessages.size(), 1u) << c.what;
    EXPECT_EQ(gMessages[0].first, (UINT)kMsgNotASceneFile) << c.what;
    EXPECT_EQ(gMessages[0].second, path) << c.what;
    EXPECT_FALSE(TbTestModeFlags(MODE_LOADING)) << c.what;
    EXPECT_EQ(invalidated, 1) << c.what;  // the frame redrawn after the report
    EXPECT_EQ(DocGetCurrent(), record_);
  }
  // A wrong tag inside a real scene file.
  std::string bytes = ReadFileBytes(good);
  // Finds the payload inside the movie file by its first 32 bytes. Its first byte is the tag
  // count, so at + 1 is the 'S' of the inner tag, which becomes "XCNE"; the chunk's own tag stays
  // good and the chunk is still found.
  const size_t at = bytes.find(chunk.substr(0, 32));
  ASSERT_NE(at, std::string::npos);
  bytes[at + 1] = 'X';
  const std::string path = dir_.file("badtag.k3d");
  WriteFileBytes(path, bytes);
  gMessages.clear();
  CSceneDoc other;
  EXPECT_FALSE(other.OnOpenDocument(path.c_str()));
  ASSERT_EQ(gMessages.size(), 1u);
  EXPECT_EQ(gMessages[0].first, (UINT)kMsgNotASceneFile);
}

TEST_F(SceneDocTest, NativeDataWithoutTheMovieLoadsFromItsFirstByte) {
  const std::string good = dir_.file("good.k3d");
  doc_->SetFileWord(99);
  ASSERT_TRUE(doc_->SaveMovieFile(good.c_str()));
  const std::string bare = dir_.file("bare.bin");
  WriteFileBytes(bare, Chunk(good));
  CSceneDoc other;
  ASSERT_TRUE(other.OnOpenDocument(bare.c_str()));
  EXPECT_EQ(other.GetFileWord(), 99u);
  EXPECT_NE(other.GetPendingRecord(), nullptr);
  // Taken over by its view, the record is no longer the document's.
  SceneDoc taken = other.TakePendingRecord();
  EXPECT_EQ(other.GetPendingRecord(), nullptr);
  // Whoever takes the pending record owns it. The document has let go of it, so the test must
  // dispose of it.
  DocDispose(taken);
}

TEST_F(SceneDocTest, NativeHeaderCountedStringForms) {
  // The three count forms, each low byte first: one byte (3); FF and 16 bits (00 01 is 256); FF,
  // FF FF and 32 bits (02 00 00 00 is 2). The last shows that a long form may hold a small length.
  struct Case {
    std::string count;
    size_t length;
  } cases[] = {
      {std::string("\x03", 1), 3},
      {std::string("\xFF\x00\x01", 3), 256},
      {std::string("\xFF\xFF\xFF\x02\x00\x00\x00", 7), 2},
  };
  for (const Case& c : cases) {
    const std::string bytes = Native(4, "SCNE", 5, c.count + std::string(c.length, 'n'), 0);
    SceneNativeHeader h;
    ASSERT_EQ(SceneParseNative((const uint8_t*)bytes.data(), bytes.size(), &h), 0) << c.length;
    EXPECT_EQ(h.movieName, std::string(c.length, 'n'));
    EXPECT_EQ(h.fileWord, 5u);
    // With nothing appended after the item count, the header must use up exactly all the bytes.
    EXPECT_EQ(h.headerBytes, bytes.size());
    // One byte short anywhere is refused.
    EXPECT_EQ(SceneParseNative((const uint8_t*)bytes.data(), bytes.size() - 1, &h), (int32_t)kMsgNotASceneFile);
  }
  // 0xFFFE is never a 16-bit count.
  const std::string marker = Native(4, "SCNE", 0, std::string("\xFF\xFE\xFF", 3) + std::string(70000, 'x'), 0);
  // The 70000 bytes of name are more than the 65534 that FE FF would claim, so the refusal comes
  // from the marker itself and not from a name running past the end.
  SceneNativeHeader h;
  EXPECT_EQ(SceneParseNative((const uint8_t*)marker.data(), marker.size(), &h), (int32_t)kMsgNotASceneFile);
}

TEST_F(SceneDocTest, ModifiedIsTheEngineRecordsFlag) {
  // Catches what the update handler does to the menu item; -1 means that Enable was not called.
  struct Recorder : CCmdUI {
    int enabled = -1;
    void Enable(BOOL on) override { enabled = on ? 1 : 0; }
  };
  DocClearModified();
  EXPECT_FALSE(doc_->IsModified());
  Recorder ui;
  ui.m_nID = kCmdFileSave;
  doc_->OnUpdateFileSave(&ui);
  EXPECT_EQ(ui.enabled, 0);
  DocMarkModified();
  EXPECT_TRUE(doc_->IsModified());
  doc_->OnUpdateFileSave(&ui);
  EXPECT_EQ(ui.enabled, 1);
  // The setter writes through to the engine's record in both directions, so the document and the
  // engine cannot disagree about unsaved changes.
  doc_->SetModifiedFlag(FALSE);
  EXPECT_EQ(DocIsModified(record_), 0);
  doc_->SetModifiedFlag(TRUE);
  EXPECT_EQ(DocIsModified(record_), 1);
  // Update the container (57609) marks the scene modified.
  DocClearModified();
  EXPECT_TRUE(doc_->RunCommand(kCmdUpdateContainer));
  EXPECT_EQ(DocIsModified(record_), 1);
  // A command id the document does not handle is reported as not run.
  EXPECT_FALSE(doc_->RunCommand(12345));
}

TEST_F(SceneDocTest, FrameDoesNotCloseWhileAViewDrawsOrARenderRuns) {
  struct Case {
    uint32_t bits;
    BOOL closes;
  } cases[] = {{0, TRUE}, {MODE_RENDER_JOB, FALSE}, {MODE_VIEW_DRAWING, FALSE}, {MODE_RENDERING, TRUE}};
  for (const Case& c : cases) {
    // Starts each case from cleared flags, so only the bits of that row are set. MODE_RENDERING
    // alone does not hold the frame open; the render job and view drawing bits do.
    TbInitModeFlags();
    TbSetModeFlags(c.bits, 1);
    EXPECT_EQ(doc_->CanCloseFrame(nullptr), c.closes) << c.bits;
  }
  // The flags are global, so they are cleared again before the next test.
  TbInitModeFlags();
}

TEST_F(SceneDocTest, CancelledCloseKeepsTheScene) {
  // A modified scene asks; with no answer given the question is cancelled.
  DocMarkModified();
  doc_->OnCloseDocument();
  // OnCloseDocument returns no result, so LastCloseDone tells whether the scene was really closed.
  EXPECT_FALSE(doc_->LastCloseDone());
  EXPECT_FALSE(doc_->IsClosed());
  EXPECT_EQ(DocGetCurrent(), record_);
  EXPECT_FALSE(TbTestModeFlags(MODE_LOADING));
  EXPECT_FALSE(doc_->CloseScene(TRUE));
  EXPECT_EQ(DocGetCurrent(), record_);
}

TEST_F(SceneDocTest, EngineNoticesReachTheActiveDocument) {
  // Connecting replaces global hooks. SetUp does not reset gDocHooks, so its old value is kept
  // here and put back at the end.
  const DocHooks savedDoc = gDocHooks;
  SceneDocConnectHooks();
  // From here the notices go to the active document and not to gMovieDoc, which is why the second
  // movie name below has no effect although gMovieDoc is still set.
  SceneDocSetActive(doc_);
  gMovieHooks.setDocumentMovieName("/movies/a.avi");
  EXPECT_EQ(std::string(doc_->GetMovieName()), "/movies/a.avi");
  DocClearModified();
  // Clears the flag in the CDocument base as well, so finding it set below proves that the
  // engine's mark travelled back to the document.
  doc_->MirrorModified(FALSE);
  gRenderHooks.markModified();
  EXPECT_EQ(DocIsModified(record_), 1);
  EXPECT_TRUE(doc_->CDocument::IsModified());  // the mark came back as a mirror
  // Without an active document the notices do nothing.
  SceneDocSetActive(nullptr);
  gMovieHooks.setDocumentMovieName("/movies/b.avi");
  EXPECT_EQ(std::string(doc_->GetMovieName()), "/movies/a.avi");
  DocMarkModified();
  gDocHooks = savedDoc;
}

// Needs no scene or record, so it runs without the fixture. The count is compared with its value
// beforehand, since other locks may already be held, and the inner block ends the document's life
// before the last check.
TEST(SceneDocLock, TheApplicationStaysWhileADocumentExists) {
  const LONG before = AfxOleLockCount();
  {
    CSceneDoc doc;
    EXPECT_EQ(AfxOleLockCount(), before + 1);
    EXPECT_FALSE(doc.IsCompoundFile());
    EXPECT_TRUE(doc.IsAutomationEnabled());
  }
  EXPECT_EQ(AfxOleLockCount(), before);
}

}  // namespace
