// The DXF import: geometry collection, object building, the import run and
// the command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/edit/edithooks.h"
#include "engine/defaultoutline.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/resources.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/profile.h"
#include "platform/resource/libloader.h"
#include "render/prim.h"
#include "scene/dxfbuild.h"
#include "scene/dxfgeom.h"
#include "scene/dxfhooks.h"
#include "scene/dxfimport.h"
#include "tests/engine/scene_fixtures.h"
#include "tests/scene/dxf/dxffixture.h"
#include "tests/support/testsupport.h"

using dxffx::DxfText;
using dxffx::P;
using scenefx::Name;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

namespace {

std::vector<std::string> gMessages;
int gUndoResets = 0;
int gMarks = 0;
std::vector<int32_t> gBroadcasts;

// The engine call reports success as 0 and the hook as 1, so the result is turned round. It is
// installed only when the edit module left the hook empty.
int32_t StandInRebuild(SceneObject* o) { return EngMakeDefaultExtrusion(o) == 0 ? 1 : 0; }
void RecordMessage(ConstStr255Param text) { gMessages.push_back(Name(text)); }
int32_t RecordBroadcast(int32_t event, void*) {
  gBroadcasts.push_back(event);
  return 0;
}

// Reads the text from the resource module that SetUp selected, so expectations follow the resource
// file instead of repeating its wording. It works only after that selection.
std::string Text(int32_t number) {
  Str255 s;
  TbGetString(number, s);
  return Name(s);
}

class DxfImport : public scenefx::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The module is set before any import runs, because object names and messages are read from
    // its resources. The previous one is kept for TearDown.
    saved_ = TbGetResourceModule();
    module_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(module_, nullptr);
    TbSetResourceModule(module_);
    EditInstallSceneHooks();
    if (gEngSceneHooks.rebuildMesh == nullptr) gEngSceneHooks.rebuildMesh = StandInRebuild;
    // Set after EditInstallSceneHooks, so that the recorder is the hook in force whatever the
    // installer put there.
    gEngSceneHooks.broadcast = RecordBroadcast;
    // Starting from empty hooks means a test has no options dialog, chooser or debug command
    // unless it installs one itself.
    gDxfHooks = DxfHooks{};
    gDxfHooks.messageBox = RecordMessage;
    gDxfHooks.undoReset = [] { ++gUndoResets; };
    gDxfHooks.markModified = [] { ++gMarks; };
    gMessages.clear();
    gBroadcasts.clear();
    gUndoResets = gMarks = 0;
  }
  void TearDown() override {
    DxfFreeHostTable(table_);
    gDxfHooks = DxfHooks{};
    // These flags are global and a cancelling test sets them; left standing, they could cancel the
    // imports of a later test.
    gDxfDebugFlags.open = 0;
    gDxfDebugFlags.closeRequest = 0;
    TbSetResourceModule(saved_);
    if (module_) FreeLibrary(module_);
    SceneTest::TearDown();
  }

  // Imports the text; the result chain stays in table_->result.
  int32_t Import(const std::string& text, const DxfOptions* options = nullptr) {
    std::string path = dir_.file("in.dxf");
    WriteFileBytes(path, text);
    return ImportPath(path, options);
  }
  int32_t ImportPath(const std::string& path, const DxfOptions* options = nullptr) {
    // The dialog hook is a plain function pointer and cannot capture, so the options travel
    // through this static. The hook stays installed for the rest of the test: a later import
    // without options still gets the last ones given.
    static DxfOptions chosen;
    if (options) {
      chosen = *options;
      gDxfHooks.optionsDialog = [](DxfOptions* o) -> int32_t {
        *o = chosen;
        // Zero means the dialog was accepted; the cancel test returns 1.
        return 0;
      };
    }
    // Each import gets a fresh table, so neither a result nor a replaced callback carries over. On
    // the first import table_ is still null here. A test that wants to keep a result must call
    // Result before importing again.
    DxfFreeHostTable(table_);
    table_ = DxfBuildHostTable();
    EXPECT_EQ(DxfSetRequestPath(table_, path.c_str()), kDxfOk);
    return DxfImportFile(table_);
  }
  // Keeps the result for the scene's clean-up.
  SceneObject* Result() {
    SceneObject* r = table_->result;
    // Ownership moves from the table to the scene. With the pointer cleared, freeing the table
    // later cannot reach objects that the scene deletes.
    table_->result = nullptr;
    for (SceneObject* o = r; o;) {
      // The next pointer is read before the links are cleared, since appending sets them anew.
      // Objects are appended in chain order, so the returned head can still be walked through
      // next.
      SceneObject* next = o->next;
      o->next = o->back = nullptr;
      EngAppendTopLevel(o);
      o = next;
    }
    return r;
  }
  // Starts from the defaults and switches off fitting, the common parent, grouping by layer and
  // layer surfaces. Tests then see a flat chain of objects in the file's own units.
  static DxfOptions Raw() {
    DxfOptions o;
    DxfDefaultOptions(&o);
    o.fitSwitch = 0;
    o.oneParent = 0;
    o.groupByLayer = 0;
    o.layerSurfaces = 0;
    return o;
  }

  ScratchDir dir_;
  DxfHostTable* table_ = nullptr;
  HMODULE saved_ = nullptr;
  HMODULE module_ = nullptr;
};

// Wraps the body in a lone ENTITIES section. No layer table is written, so the layers are known
// only from the entities that name them.
std::string Entities(const DxfText& body) {
  DxfText t;
  return t.str() + "0\nSECTION\n2\nENTITIES\n" + body.str() + "0\nENDSEC\n0\nEOF\n";
}

int CountChain(const SceneObject* o) {
  int n = 0;
  for (; o; o = o->next) ++n;
  return n;
}

// World positions of an object's mesh vertices (no scale, no parent).
std::vector<Vec3> WorldVertices(const SceneObject* o) {
  std::vector<Vec3> out;
  const Mesh* m = o->objectMesh;
  for (uint16_t i = 0; i < m->vertexCount; ++i) {
    out.push_back(Vec3{m->positions[i].x + o->transform.position.x, m->positions[i].y + o->transform.position.y,
                       m->positions[i].z + o->transform.position.z});
  }
  return out;
}

bool HasVertex(const std::vector<Vec3>& vs, float x, float y, float z) {
  for (const Vec3& v : vs) {
    // The tolerance is needed for turned blocks: a rotation by 90 degrees in floating point leaves
    // tiny remainders where the exact coordinate is 0.
    if (std::fabs(v.x - x) < 1e-4f && std::fabs(v.y - y) < 1e-4f && std::fabs(v.z - z) < 1e-4f) return true;
  }
  return false;
}

// --- Faces and the edge tree ----------------------------------------------------

class DxfLayerRecord : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DxfInitLayer(&layer_, "L"), kDxfOk); }
  void TearDown() override { DxfFreeLayer(&layer_); }
  // Faces and edges are reached through handles, and the block behind a handle may move when it
  // grows. The pointer is therefore fetched anew for each use and should not be kept across an
  // add. Entries are numbered from 1.
  DxfFace* Face(int32_t i) { return &reinterpret_cast<DxfFace*>(*layer_.faces)[i]; }
  DxfEdge* Edge(int32_t i) { return &reinterpret_cast<DxfEdge*>(*layer_.edges)[i]; }
  // Index 0 means no child and counts as height 0, which gives an entry without children the
  // height 1.
  int32_t Height(int32_t i) { return i ? Edge(i)->height : 0; }
  DxfLayer layer_;
};

TEST_F(DxfLayerRecord, FourCornersGiveTwoTrianglesSharingTheDiagonal) {
  // As stored after the reader's reversal: P4, P3, P2, P1.
  Vec3 c[4] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
  ASSERT_EQ(DxfAddPolygon(&layer_, c, 4), kDxfOk);
  EXPECT_EQ(layer_.faceCount, 2);
  // Two triangles have six sides, but the diagonal is found again for the second one and not
  // added: 6 - 1 = 5.
  EXPECT_EQ(layer_.edgeCount, 5);
  EXPECT_EQ(Face(1)->cornerCount, 3);
  EXPECT_EQ(Face(2)->cornerCount, 3);
  // The diagonal from P2 (1, 0) to P4 (0, 1) is the third edge of the first
  // face and holds both faces.
  int32_t diagonal = Face(1)->edges[2];
  int32_t n = 0;
  const int32_t* faces = DxfEdgeFaces(&layer_, diagonal, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(faces[0], 1);
  EXPECT_EQ(faces[1], 2);
  EXPECT_EQ(Edge(diagonal)->a[0], 0.0f);  // ends ordered, smaller first
  EXPECT_EQ(Edge(diagonal)->b[0], 1.0f);
  EXPECT_EQ(layer_.boundsMin[0], 0.0f);
  EXPECT_EQ(layer_.boundsMax[1], 1.0f);
}

TEST_F(DxfLayerRecord, CoincidentCornersLeaveAFaceWithoutCorners) {
  Vec3 same[3] = {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}};
  ASSERT_EQ(DxfAddFace(&layer_, same, 3), kDxfOk);
  // The degenerate face still takes a number, with no corners and no edges. Later face numbers
  // therefore match the order of the calls. Adding an edge directly with two equal ends is an
  // error instead.
  EXPECT_EQ(layer_.faceCount, 1);
  EXPECT_EQ(Face(1)->cornerCount, 0);
  EXPECT_EQ(layer_.edgeCount, 0);
  float p[3] = {1, 2, 3};
  EXPECT_EQ(DxfAddEdge(&layer_, p, p, 1, nullptr), kDxfFormatError);
}

TEST_F(DxfLayerRecord, SortedInputStaysBalancedWithArrivalOrderIndices) {
  // Edges arriving in sorted order would make a plain search tree a list.
  const int32_t n = 3000;
  for (int32_t i = 0; i < n; ++i) {
    float a[3] = {(float)i, 0, 0}, b[3] = {(float)i, 1, 0};
    int32_t index = 0;
    ASSERT_EQ(DxfAddEdge(&layer_, a, b, i + 1, &index), kDxfOk);
    // The index handed out follows arrival and starts at 1, whatever rebalancing does. Faces store
    // these indices, so turning the tree must not renumber entries.
    ASSERT_EQ(index, i + 1);
  }
  // Again in reverse: every edge is found, none added, the face appended.
  for (int32_t i = n - 1; i >= 0; --i) {
    // The ends are swapped as well as the order of arrival, which shows that an edge is found
    // whichever way round a face runs along it.
    float a[3] = {(float)i, 1, 0}, b[3] = {(float)i, 0, 0};
    int32_t index = 0;
    ASSERT_EQ(DxfAddEdge(&layer_, a, b, 7, &index), kDxfOk);
    ASSERT_EQ(index, i + 1);
  }
  EXPECT_EQ(layer_.edgeCount, n);
  // Entry 0 is not an edge. Its lower link holds the top of the tree.
  int32_t root = Edge(0)->lower;
  // A balanced tree of 3000 entries is at most 1.44 log2(n) high, about 17.
  EXPECT_LE(Height(root), 17);
  for (int32_t i = 1; i <= n; ++i) {
    ASSERT_LE(std::abs(Height(Edge(i)->lower) - Height(Edge(i)->higher)), 1) << i;
    int32_t count = 0;
    const int32_t* faces = DxfEdgeFaces(&layer_, i, &count);
    ASSERT_EQ(count, 2);
    // The first pass stored face i and the second face 7, in that order. Edge 7 got face 7 both
    // times and still counts two, so a repeated face number is not merged.
    EXPECT_EQ(faces[0], i);
    EXPECT_EQ(faces[1], 7);
  }
}

// The edge tree is node for node the one a recursive insertion that
// rebalances every entry on the way back up builds (the form it had), for
// sorted, reversed, random and repeating edges: same top, children and
// heights at every entry.
namespace reference {
// Uses the same conventions as the tree under test, so indices compare directly: 0 is no child, a
// new entry has height 1, and element 0 of the vector is only a placeholder.
struct Node {
  float a[3], b[3];
  int32_t lower = 0, higher = 0, height = 1;
};
// Orders by the first end and then by the second, each by x, y and z. The test inserts no
// duplicates, so two different entries never compare equal.
int Compare(const Node& x, const Node& y) {
  for (int k = 0; k < 3; ++k)
    if (x.a[k] != y.a[k]) return x.a[k] < y.a[k] ? -1 : 1;
  for (int k = 0; k < 3; ++k)
    if (x.b[k] != y.b[k]) return x.b[k] < y.b[k] ? -1 : 1;
  return 0;
}
int32_t H(const std::vector<Node>& t, int32_t i) { return i ? t[i].height : 0; }
// Correct only when both children already have their right heights, so callers work from the
// bottom up.
void Fix(std::vector<Node>& t, int32_t i) { t[i].height = std::max(H(t, t[i].lower), H(t, t[i].higher)) + 1; }
// Lifts the lower child above i and returns it as the new top. Entry i is fixed first because it
// is now a child of l. With 3 over 2 over 1, entry 2 ends up above 1 and 3.
int32_t Right(std::vector<Node>& t, int32_t i) {
  int32_t l = t[i].lower;
  t[i].lower = t[l].higher;
  t[l].higher = i;
  Fix(t, i);
  Fix(t, l);
  return l;
}
int32_t Left(std::vector<Node>& t, int32_t i) {
  int32_t h = t[i].higher;
  t[i].higher = t[h].lower;
  t[h].lower = i;
  Fix(t, i);
  Fix(t, h);
  return h;
}
int32_t Balance(std::vector<Node>& t, int32_t i) {
  Fix(t, i);
  const int32_t diff = H(t, t[i].lower) - H(t, t[i].higher);
  if (diff > 1) {
    // If the inner grandchild is the higher one, a single turn would only move the imbalance to
    // the other side. Inserting 3, 1, 2 shows it: Left first puts 2 above 1, then Right puts 2
    // above 1 and 3.
    if (H(t, t[t[i].lower].lower) < H(t, t[t[i].lower].higher)) t[i].lower = Left(t, t[i].lower);
    return Right(t, i);
  }
  if (diff < -1) {
    if (H(t, t[t[i].higher].higher) < H(t, t[t[i].higher].lower)) t[i].higher = Right(t, t[i].higher);
    return Left(t, i);
  }
  return i;
}
// Returns the top of the subtree, which a rotation may have changed, so the caller must store the
// result in the link it came from.
int32_t Insert(std::vector<Node>& t, int32_t top, int32_t entry) {
  if (top == 0) return entry;
  if (Compare(t[entry], t[top]) < 0) t[top].lower = Insert(t, t[top].lower, entry);
  else t[top].higher = Insert(t, t[top].higher, entry);
  return Balance(t, top);
}
}  // namespace reference

TEST(DxfEdgeTree, NodeForNodeTheRecursiveInsertionsTree) {
  struct Case {
    const char* name;
    float (*x)(int i);
  } cases[] = {
      {"sorted", [](int i) { return (float)i; }},
      {"reversed", [](int i) { return (float)(5000 - i); }},
      {"random", [](int i) { return (float)((i * 7919 + 13) % 4999); }},
      {"repeating", [](int i) { return (float)(i % 97); }},
      {"zigzag", [](int i) { return (float)(i % 2 ? i : -i); }},
  };
  for (const Case& c : cases) {
    DxfLayer layer;
    ASSERT_EQ(DxfInitLayer(&layer, "L"), kDxfOk);
    std::vector<reference::Node> tree(1);
    int32_t top = 0;
    for (int i = 0; i < 5000; ++i) {
      const float x = c.x(i);
      // The y values vary with i modulo 3 and 5, so edges may share x and still differ. In the
      // repeating case x has period 97, so a whole edge returns after 97 * 15 = 1455 steps. The
      // first end always has the smaller x, so the reference can copy the ends unswapped.
      float a[3] = {x, (float)(i % 3), 0}, b[3] = {x + 1, (float)(i % 5), 1};
      const int32_t before = layer.edgeCount;
      int32_t index = 0;
      ASSERT_EQ(DxfAddEdge(&layer, a, b, i + 1, &index), kDxfOk);
      // Skipping edges that were found keeps the reference's numbering in step with the layer's,
      // on which the comparison entry by entry depends.
      if (layer.edgeCount == before) continue;  // found, not added
      reference::Node n;
      std::copy(a, a + 3, n.a);
      std::copy(b, b + 3, n.b);
      tree.push_back(n);
      top = reference::Insert(tree, top, (int32_t)tree.size() - 1);
    }
    const DxfEdge* e = reinterpret_cast<const DxfEdge*>(*layer.edges);
    ASSERT_EQ(layer.edgeCount, (int32_t)tree.size() - 1) << c.name;
    EXPECT_EQ(e[0].lower, top) << c.name;
    for (int32_t i = 1; i <= layer.edgeCount; ++i) {
      ASSERT_EQ(e[i].lower, tree[i].lower) << c.name << " entry " << i;
      ASSERT_EQ(e[i].higher, tree[i].higher) << c.name << " entry " << i;
      ASSERT_EQ(e[i].height, tree[i].height) << c.name << " entry " << i;
    }
    DxfFreeLayer(&layer);
  }
}

TEST_F(DxfLayerRecord, AThirdFaceMovesTheListIntoAHandle) {
  float a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  // The same two ends nine times give a single edge, number 1, with a growing face list. The index
  // pointer may be null when the caller does not need the number.
  for (int32_t f = 1; f <= 9; ++f) ASSERT_EQ(DxfAddEdge(&layer_, a, b, f * 10, nullptr), kDxfOk);
  int32_t count = 0;
  const int32_t* faces = DxfEdgeFaces(&layer_, 1, &count);
  ASSERT_EQ(count, 9);
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(faces[i], (i + 1) * 10);
}

TEST_F(DxfLayerRecord, PolygonMeshCellsAndRowSearch) {
  DxfEntity e;
  std::memset(&e, 0, sizeof e);
  DxfVertex v[6];
  std::memset(v, 0, sizeof v);
  // M = 2 rows of N = 3.
  for (int i = 0; i < 6; ++i) {
    // Vertices run row by row: 0 to 2 have y = 0 and x = 0, 1, 2, and 3 to 5 repeat those x values
    // at y = 1.
    v[i].point[0] = (float)(i % 3);
    v[i].point[1] = (float)(i / 3);
  }
  e.vertices = v;
  e.vertexCount = 6;
  e.isMesh = 1;
  e.meshM = 2;
  e.meshN = 3;
  ASSERT_EQ(DxfAddPolygonMesh(&e, &layer_), kDxfOk);
  // Two rows of three vertices enclose (2 - 1) * (3 - 1) = 2 cells, and each four-cornered cell is
  // split into two triangles.
  EXPECT_EQ(layer_.faceCount, 4);
  // Without usable counts and no vertex repeating the first: rows not found.
  e.meshM = e.meshN = 0;
  EXPECT_EQ(DxfAddPolygonMesh(&e, &layer_), kDxfFormatError);
}

// --- Colours and names ------------------------------------------------------------

TEST(DxfColours, IndexTable) {
  struct Case {
    int index;
    int r, g, b;
  } cases[] = {{0, 255, 255, 255}, {1, 255, 0, 0},     {7, 255, 255, 255}, {8, 0, 0, 0},     {9, 0, 0, 255},
               {10, 255, 0, 0},    {11, 255, 127, 127}, {12, 166, 0, 0},   {13, 166, 83, 83}, {14, 127, 0, 0},
               {16, 76, 0, 0},     {18, 38, 0, 0},      {19, 38, 19, 19},  {20, 255, 63, 0},  {21, 255, 159, 127},
               {46, 76, 57, 0},    {47, 76, 67, 38},    {214, 127, 0, 127}, {249, 38, 19, 23}, {250, 50, 50, 50},
               {255, 221, 221, 221}};
  for (const Case& c : cases) {
    uint8_t rgb[3];
    DxfAciRgb(c.index, rgb);
    EXPECT_EQ(rgb[0], c.r) << c.index;
    EXPECT_EQ(rgb[1], c.g) << c.index;
    EXPECT_EQ(rgb[2], c.b) << c.index;
    // The table holds the components widened to 16 bits. Multiplying by 257 maps 0 to 0 and 255 to
    // 65535 exactly.
    EXPECT_EQ(DxfAciColours()[c.index * 3], c.r * 257) << c.index;
  }
  FloatColor f;
  ASSERT_EQ(DxfColorIndex(21, &f), kDxfOk);
  EXPECT_FLOAT_EQ(f.green, 159.0f / 255.0f);
  EXPECT_EQ(DxfColorIndex(256, &f), kDxfFormatError);
  EXPECT_EQ(DxfColorIndex(-1, &f), kDxfFormatError);  // 65535 as an unsigned number
}

TEST(DxfNames, NumberKeptWithinThirtyOneCharacters) {
  struct Case {
    std::string owner;
    int number;
    std::string want;
  } cases[] = {
      {"0", 1, "01"},
      {"WALLS", 12, "WALLS12"},
      {std::string(40, 'x'), 7, std::string(30, 'x') + "7"},
      {std::string(29, 'y'), 123, std::string(28, 'y') + "123"},
      {"", 5, "5"},
  };
  for (const Case& c : cases) {
    // The name is a Pascal string, a length byte and up to 31 characters. The owner is cut and the
    // number kept whole: 40 letters and 7 give 30 letters and one digit, 29 letters and 123 give
    // 28 and three.
    unsigned char name[32];
    DxfObjectName(c.owner.c_str(), c.number, name);
    EXPECT_EQ(Name(name), c.want);
    EXPECT_LE(name[0], 31);
  }
}

// --- Building ----------------------------------------------------------------------

TEST_F(DxfImport, OneFaceGivesObject01FittedIntoSixUnits) {
  DxfText body;
  body.Face("0", {0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0});
  ASSERT_EQ(Import(Entities(body)), 1);
  SceneObject* o = Result();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->next, nullptr);
  EXPECT_EQ(o->firstChild, nullptr);  // no parent over a lone object
  EXPECT_EQ(o->type, kObjMesh);
  EXPECT_EQ(Name(o->name), "01");
  const Mesh* m = o->objectMesh;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m, o->displayMesh);
  EXPECT_EQ(m->vertexCount, 4);
  // Four sides and the diagonal between the two triangles.
  EXPECT_EQ(m->edgeCount, 5);
  ASSERT_EQ(m->faceCount, 2);
  EXPECT_TRUE(m->faces[0].flags & kFaceSmooth);
  EXPECT_TRUE(m->faces[1].flags & kFaceSmooth);
  EXPECT_EQ(EngMeshCheck(m), kEngOK);
  EXPECT_TRUE(o->flagsA & kObjTwoSided);
  // Largest extent 2 scaled to 6, centred at the origin.
  EXPECT_NEAR(o->transform.scale.x, 3.0f, 1e-5f);
  EXPECT_NEAR(o->transform.position.x, 0.0f, 1e-5f);
  EXPECT_NEAR(o->transform.position.y, 0.0f, 1e-5f);
  ASSERT_NE(o->boxMesh, nullptr);
  Box3 box;
  EngMeshBounds(o->boxMesh, &box);
  // The box mesh is in the object's own unscaled units, 2 wide here, and the object's scale of 3
  // makes it 6. Scaling the box as well would count the factor twice.
  EXPECT_NEAR((box.xMax - box.xMin) * o->transform.scale.x, 6.0f, 1e-4f);
  EXPECT_NE(o->keys, nullptr);
  EXPECT_TRUE(gMessages.empty());
}

// Every mesh object of an import holds the box mesh of its mesh's bounds,
// exactly as a box built for those bounds, whether the mesh type's set-up
// (the renderer's, installed at start-up) builds it or the import does.
TEST_F(DxfImport, EveryMeshObjectHasTheBoxOfItsMesh) {
  DxfText body;
  body.Face("A", {0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0});
  body.Face("A", {5, 5, 1}, {6, 5, 1}, {5, 7, 3}, {5, 7, 3});
  body.Face("B", {-4, 0, 0}, {-3, 0, 0}, {-4, 1, 0}, {-4, 1, 0});
  // The round without the type set-up has to come first, since nothing in the loop takes the
  // set-up away again.
  for (bool typeHooks : {false, true}) {
    SCOPED_TRACE(typeHooks ? "type set-up installed" : "no type set-up");
    if (typeHooks) RndInstallTypeHooks();
    ASSERT_EQ(Import(Entities(body)), 1);
    SceneObject* top = Result();
    int meshes = 0;
    // A std::function is used because the lambda calls itself. It follows siblings by next and
    // children by recursion, so it finds the meshes however the import grouped them.
    std::function<void(SceneObject*)> walk = [&](SceneObject* first) {
      for (SceneObject* c = first; c; c = c->next) {
        if (c->type == kObjMesh) {
          ++meshes;
          EXPECT_EQ(scenefx::BoxMeshDiffers(c), "");
        }
        walk(c->firstChild);
      }
    };
    walk(top);
    // The two faces of A do not touch and give two objects, and B gives the third. The added
    // parent is not of the mesh type and is not counted.
    EXPECT_EQ(meshes, 3);
    // Frees the objects that Result gave to the scene, so the second round starts from an empty
    // one.
    EngDeleteScene();
  }
}

// A cube of six 3DFACEs far from the origin, imported with the default
// options (fit on): wherever its parts end up in the hierarchy, the whole
// cube in world space is 6 units wide on each axis and centred at the
// origin, where the new scene's views look.
TEST_F(DxfImport, FitPlacesAWholeFaceCubeCentredAtTheOriginSixUnitsWide) {
  DxfText body;
  // With the fit on, an edge of 2 should come out as 6 and the offset of 100 should vanish, so any
  // part left unscaled or uncentred shows in the bounds.
  const double o = 100, e = 2;  // the corner and the edge
  const P p000{o, o, o}, p100{o + e, o, o}, p110{o + e, o + e, o}, p010{o, o + e, o};
  const P p001{o, o, o + e}, p101{o + e, o, o + e}, p111{o + e, o + e, o + e}, p011{o, o + e, o + e};
  body.Face("0", p000, p100, p110, p010);
  body.Face("0", p001, p101, p111, p011);
  body.Face("0", p000, p100, p101, p001);
  body.Face("0", p010, p110, p111, p011);
  body.Face("0", p000, p010, p011, p001);
  body.Face("0", p100, p110, p111, p101);
  ASSERT_EQ(Import(Entities(body)), 1);
  SceneObject* top = Result();
  ASSERT_NE(top, nullptr);
  float mn[3] = {1e30f, 1e30f, 1e30f}, mx[3] = {-1e30f, -1e30f, -1e30f};
  int meshes = 0;
  // World places without rotations (the import turns nothing): each
  // level's position, and a mesh's box scaled by its own scale.
  std::function<void(SceneObject*, Vec3)> walk = [&](SceneObject* first, Vec3 at) {
    for (SceneObject* c = first; c; c = c->next) {
      const Vec3 here{at.x + c->transform.position.x, at.y + c->transform.position.y,
                      at.z + c->transform.position.z};
      if (c->boxMesh && c->objectMesh) {
        ++meshes;
        Box3 box;
        EngMeshBounds(c->boxMesh, &box);
        const float lo[3] = {box.xMin, box.yMin, box.zMin}, hi[3] = {box.xMax, box.yMax, box.zMax};
        const float scale[3] = {c->transform.scale.x, c->transform.scale.y, c->transform.scale.z};
        const float base[3] = {here.x, here.y, here.z};
        for (int k = 0; k < 3; ++k) {
          // An object's scale applies to its own box only, while positions add up along the path
          // from the top. A box from -1 to 1 with scale 3 at place 0 reaches from -3 to 3.
          mn[k] = std::min(mn[k], base[k] + scale[k] * lo[k]);
          mx[k] = std::max(mx[k], base[k] + scale[k] * hi[k]);
        }
      }
      walk(c->firstChild, here);
    }
  };
  walk(top, Vec3{0, 0, 0});
  ASSERT_GT(meshes, 0);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(mx[k] - mn[k], 6.0f, 1e-3f);
    EXPECT_NEAR((mx[k] + mn[k]) / 2, 0.0f, 1e-3f);
  }
}

TEST_F(DxfImport, SeparateFacesGroupUnderTheLayersFirstAndAHiddenParent) {
  DxfText body;
  body.Triangle("WALL", {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  body.Triangle("WALL", {5, 0, 0}, {6, 0, 0}, {5, 1, 0});
  ASSERT_EQ(Import(Entities(body)), 1);
  SceneObject* parent = Result();
  ASSERT_NE(parent, nullptr);
  // The default options are in force here: separate faces become separate objects, later ones of a
  // layer hang under its first, and one hidden parent holds the layers' first objects.
  EXPECT_EQ(parent->next, nullptr);
  EXPECT_EQ(parent->type, kObjExtrude);
  EXPECT_EQ(Name(parent->name), Text(297));
  EXPECT_EQ(parent->shown, 0);
  EXPECT_FALSE(parent->flagsA & kObjPickable);
  EXPECT_FLOAT_EQ(parent->transform.size.x, 0.5f);
  SceneObject* first = parent->firstChild;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Name(first->name), "WALL1");
  EXPECT_EQ(first->next, nullptr);
  ASSERT_NE(first->firstChild, nullptr);
  EXPECT_EQ(Name(first->firstChild->name), "WALL2");
  // A child in the group carries the inherit marker instead of a surface of its own.
  EXPECT_EQ(first->firstChild->surface, kEngInheritSurface);
  EXPECT_EQ(first->firstChild->back, first);
  EXPECT_EQ(first->back, parent);
  // The second object sits 5 units to the right of the first, before scaling.
  EXPECT_NEAR(first->firstChild->transform.position.x, 5.0f, 1e-5f);
  EXPECT_EQ(scenefx::CheckTree(EngGetSceneRoot()), "");
}

TEST_F(DxfImport, PolygonMeshAndPolylinesFromTheFile) {
  DxfText body;
  std::vector<P> grid;
  for (int i = 0; i < 6; ++i) grid.push_back({(double)(i % 3), (double)(i / 3), 0});
  // Flag 16 marks a polygon mesh, here with M = 2 and N = 3, and its vertices carry 64. The grid
  // is the same as in the layer test above, so four faces are expected.
  body.Polyline("MESH", 16, grid, 2, 3, true, 64);
  // A 3D polyline of five vertices, without the optional group 66.
  body.Polyline("LINE", 8, {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}}, 0, 0, false, 32);
  DxfOptions raw = Raw();
  ASSERT_EQ(Import(Entities(body), &raw), 1);
  SceneObject* chain = Result();
  ASSERT_EQ(CountChain(chain), 2);
  // Made from the last to the first: the polyline's object comes first.
  SceneObject* line = chain;
  SceneObject* mesh = chain->next;
  EXPECT_EQ(Name(mesh->name), "MESH1");
  EXPECT_EQ(mesh->objectMesh->faceCount, 4);
  EXPECT_EQ(Name(line->name), "LINE1");
  ASSERT_EQ(line->objectMesh->faceCount, 1);
  // Polyline vertices are not split into triangles. Five vertices give a single face of five
  // edges, so the outline is closed even though the file does not repeat the first point.
  EXPECT_EQ(line->objectMesh->faces[0].edgeCount, 5);
  EXPECT_FALSE(line->objectMesh->faces[0].flags & kFaceSmooth);
  EXPECT_EQ(EngMeshCheck(line->objectMesh), kEngOK);
}

TEST_F(DxfImport, InsertTurnsAndScalesTheBlockAndEachInsertionIsItsOwnPart) {
  DxfText t;
  t.Section("BLOCKS").Block("B", {0, 0, 0});
  t.Triangle("ignored", {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  t.EndBlock().EndSection();
  t.Section("ENTITIES");
  t.Insert("0", "B", {0, 0, 0}, {2, 2, 2}, 90);
  t.Insert("0", "B", {10, 0, 0}, {1, 1, 1}, 0);
  t.Insert("0", "NOWHERE", {0, 0, 0}, {1, 1, 1}, 0);  // an undefined block adds nothing
  t.EndSection().Eof();
  DxfOptions raw = Raw();
  ASSERT_EQ(Import(t.str(), &raw), 1);
  SceneObject* chain = Result();
  ASSERT_EQ(CountChain(chain), 2);
  SceneObject* turned = chain->next;  // object 1, made first
  SceneObject* moved = chain;
  // The name comes from the block, not from the triangle's layer "ignored" nor from the
  // insertion's layer "0".
  EXPECT_EQ(Name(turned->name), "B1");
  EXPECT_EQ(Name(moved->name), "B1");  // numbered within its own insertion
  std::vector<Vec3> a = WorldVertices(turned);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_TRUE(HasVertex(a, 0, 0, 0));
  EXPECT_TRUE(HasVertex(a, 0, 2, 0));   // (1, 0) doubled and turned
  EXPECT_TRUE(HasVertex(a, -2, 0, 0));  // (0, 1) doubled and turned
  std::vector<Vec3> b = WorldVertices(moved);
  EXPECT_TRUE(HasVertex(b, 10, 0, 0));
  EXPECT_TRUE(HasVertex(b, 11, 0, 0));
  EXPECT_TRUE(HasVertex(b, 10, 1, 0));
}

TEST_F(DxfImport, OnePerLayerKeepsSeparateFaceGroupsInOneObject) {
  DxfText body;
  body.Triangle("A", {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  body.Triangle("A", {5, 0, 0}, {6, 0, 0}, {5, 1, 0});
  DxfOptions o = Raw();
  o.onePerLayer = 1;
  ASSERT_EQ(Import(Entities(body), &o), 1);
  SceneObject* chain = Result();
  ASSERT_EQ(CountChain(chain), 1);
  // The triangles share no edge, so by default they would become two objects. Merged, they still
  // share no vertex either, which leaves 2 * 3 = 6.
  EXPECT_EQ(chain->objectMesh->faceCount, 2);
  EXPECT_EQ(chain->objectMesh->vertexCount, 6);
}

TEST_F(DxfImport, RightAngleIsNotSmoothInModeTwoButIsInModeZero) {
  DxfText body;
  // The two triangles share the edge from (0, 0, 0) to (1, 0, 0), one lying in the plane z = 0 and
  // the other in y = 0. They form one object with a right angle at that edge.
  body.Triangle("F", {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  body.Triangle("F", {0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  struct Case {
    int mode;
    bool smooth;
  } cases[] = {{2, false}, {0, true}, {1, false}};
  for (const Case& c : cases) {
    DxfOptions o = Raw();
    o.smoothingMode = c.mode;
    ASSERT_EQ(Import(Entities(body), &o), 1);
    SceneObject* chain = Result();
    ASSERT_EQ(CountChain(chain), 1);
    const Mesh* m = chain->objectMesh;
    ASSERT_EQ(m->faceCount, 2);
    EXPECT_EQ((m->faces[0].flags & kFaceSmooth) != 0, c.smooth) << c.mode;
    EXPECT_EQ((m->faces[1].flags & kFaceSmooth) != 0, c.smooth) << c.mode;
  }
}

TEST_F(DxfImport, LayerColoursGiveSurfacesAndUnusableIndicesGiveNone) {
  DxfText t;
  // A negative index marks a layer that is off, with the colour in its absolute value. 256 lies
  // outside the usable range of 0 to 255.
  t.Layers({{"RED", 1}, {"OFF", -21}, {"BYLAYER", 256}});
  t.Section("ENTITIES");
  t.Triangle("RED", {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  t.Triangle("OFF", {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  t.Triangle("BYLAYER", {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  t.Face("NEW", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, 256);  // by layer on a layer with no colour
  t.EndSection().Eof();
  DxfOptions o = Raw();
  o.layerSurfaces = 1;
  ASSERT_EQ(Import(t.str(), &o), 1) << (gMessages.empty() ? "" : gMessages[0]);
  SceneObject* chain = Result();
  ASSERT_EQ(CountChain(chain), 4);
  // Objects are made from the last to the first, so the chain runs opposite to the file: NEW,
  // BYLAYER, OFF, RED.
  SceneObject* newLayer = chain;
  SceneObject* byLayer = chain->next;
  SceneObject* off = byLayer->next;
  SceneObject* red = off->next;
  ASSERT_NE(red->surface, nullptr);
  EXPECT_EQ(Name((*red->surface)->name), "RED" + Text(296));
  FloatColor c;
  EngGetSurfaceColor(red->surface, &c);
  EXPECT_FLOAT_EQ(c.red, 1.0f);
  EXPECT_FLOAT_EQ(c.green, 0.0f);
  EngGetSurfaceColor(off->surface, &c);  // a layer that is off keeps its colour, 21
  EXPECT_FLOAT_EQ(c.green, 159.0f / 255.0f);
  // Without a usable colour no layer surface is made, and the object gets the engine's surface for
  // new objects.
  EXPECT_EQ(byLayer->surface, EngNewObjectSurface());
  EXPECT_EQ(newLayer->surface, EngNewObjectSurface());
}

TEST_F(DxfImport, LaterReleaseGroupsAndPolyfaceMeshesAreSkipped) {
  DxfText t(true);
  t.Layers({{"0", 7}});
  t.Section("ENTITIES");
  t.Face("0", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
  t.Polyline("0", 64, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 3, 1, false, 128);  // polyface: nothing
  t.Entity("LINE", "0").G(10, 0.0).G(20, 0.0).G(30, 0.0).G(11, 1.0).G(21, 1.0).G(31, 1.0);
  t.EndSection().Eof();
  ASSERT_EQ(Import(t.str()), 1);
  SceneObject* chain = Result();
  ASSERT_EQ(CountChain(chain), 1);
  // Only the 3DFACE produces geometry, two triangles. The polyface polyline and the LINE entity
  // must be read past without upsetting the groups that follow.
  EXPECT_EQ(chain->objectMesh->faceCount, 2);
}

TEST_F(DxfImport, FailuresReportTheirListItemAndLeaveNothing) {
  DxfText coincident;
  coincident.Face("0", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1});
  DxfText blocksOnly;
  blocksOnly.Section("BLOCKS").Block("B", {0, 0, 0});
  blocksOnly.Triangle("0", {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  blocksOnly.EndBlock().EndSection().Eof();
  DxfText notABlock;
  notABlock.Section("BLOCKS");
  // An entity straight inside BLOCKS, with no BLOCK opened before it.
  notABlock.Triangle("0", {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  notABlock.EndSection().Eof();
  std::string truncated = Entities(DxfText().Face("0", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}));
  // Half the text certainly lacks the closing ENDSEC and EOF, so the reader runs out of input
  // inside the ENTITIES section.
  truncated.resize(truncated.size() / 2);
  DxfText noRows;
  // The counts of 0 are not written to the file at all, and no vertex repeats the first, so the
  // row length can be neither read nor searched for.
  noRows.Polyline("0", 16, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0, 0);
  // Cut off inside a section the importer skips: not a complete file.
  const std::string cutInHeader = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n";
  struct Case {
    const char* what;
    std::string text;
    int item;  // of list 920
  } cases[] = {
      {"coincident corners", Entities(coincident), 1},
      {"blocks only", blocksOnly.str(), 2},
      {"not a block in BLOCKS", notABlock.str(), 3},
      {"truncated", truncated, 3},
      {"cut inside a skipped section", cutInHeader, 3},
      {"mesh rows not found", Entities(noRows), 3},
      {"empty file", "", 3},
  };
  for (const Case& c : cases) {
    gMessages.clear();
    EXPECT_EQ(Import(c.text), 0) << c.what;
    EXPECT_EQ(table_->result, nullptr) << c.what;
    Str255 want;
    GetIndString(want, 920, (int16_t)c.item);
    // Exactly one message for each failure: an error passed up through several levels must not be
    // reported twice.
    ASSERT_EQ(gMessages.size(), 1u) << c.what;
    EXPECT_EQ(gMessages[0], Name(want)) << c.what;
  }
  gMessages.clear();
  EXPECT_EQ(ImportPath(dir_.file("missing.dxf")), 0);
  ASSERT_EQ(gMessages.size(), 1u);
}

TEST_F(DxfImport, AFailedObjectAllocationFreesWhatWasMade) {
  DxfText body;
  for (int i = 0; i < 4; ++i) body.Triangle("A", {i * 5.0, 0, 0}, {i * 5.0 + 1, 0, 0}, {i * 5.0, 1, 0});
  std::string path = dir_.file("in.dxf");
  WriteFileBytes(path, Entities(body));
  // The table is built by hand because ImportPath makes its own, which would lose the replaced
  // allocator.
  table_ = DxfBuildHostTable();
  ASSERT_EQ(DxfSetRequestPath(table_, path.c_str()), kDxfOk);
  static int made;
  made = 0;
  // The first two objects succeed and the third request returns null, while the four separate
  // triangles need at least four. The import then has two objects to free. The counter is static
  // because the callback cannot capture.
  table_->newObject = [](int16_t type) -> SceneObject* { return ++made > 2 ? nullptr : EngNewObject(type); };
  EXPECT_EQ(DxfImportFile(table_), 0);
  EXPECT_EQ(table_->result, nullptr);
  ASSERT_EQ(gMessages.size(), 1u);  // leaks would fail the sanitised build
}

TEST_F(DxfImport, CancelsGiveNoMessage) {
  DxfText body;
  body.Face("0", {0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0});
  // The debug dialog's Cancel: the close request is set once it opens.
  gDxfHooks.debugCommand = [](int32_t command) -> int32_t {
    // The command with number 1 is the one that opens the dialog. Setting the request here makes
    // the cancel come from the progress checks during the import.
    if (command == 1) gDxfDebugFlags.closeRequest = 1;
    return 1;
  };
  EXPECT_EQ(Import(Entities(body)), 0);
  EXPECT_TRUE(gMessages.empty());
  EXPECT_EQ(table_->result, nullptr);
  gDxfHooks.debugCommand = nullptr;
  // A result other than 0 from the options dialog is a cancel, and it ends the import as quietly
  // as the debug dialog's does.
  gDxfHooks.optionsDialog = [](DxfOptions*) -> int32_t { return 1; };
  EXPECT_EQ(Import(Entities(body)), 0);
  EXPECT_TRUE(gMessages.empty());
}

TEST_F(DxfImport, PathLongerThanTheRequestKeepsWorking) {
  // The directory name alone is longer than the 65 characters that the request's short path field
  // ends up with.
  std::string sub = dir_.path() + "/" + std::string(80, 'd');
  ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  std::string path = sub + "/face.dxf";
  WriteFileBytes(path, Entities(DxfText().Face("0", {0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0})));
  ASSERT_EQ(ImportPath(path), 1);
  // The short field is a Pascal string whose length byte stops at 65. The import still succeeds
  // because the complete path is kept beside it in fullPath.
  EXPECT_EQ(table_->request.path[0], 65);
  EXPECT_EQ(std::string(table_->request.fullPath), path);
  EXPECT_EQ(table_->request.kind, 1);
  EXPECT_EQ(table_->request.word1, 1);
  // Called only to hand the objects to the scene, which then cleans them up.
  Result();
}

TEST(DxfHostProgress, CancelNeedsTheOpenDialogAndItsCloseRequest) {
  struct Case {
    int32_t open, close, check, want;
  } cases[] = {{1, 1, 1, 1}, {1, 1, 0, 0}, {0, 1, 1, 0}, {1, 0, 1, 0}};
  // The result is 1 only if the dialog is open, a close was requested and the caller asked for the
  // check. Each of the other rows leaves out one of the three.
  for (const Case& c : cases) {
    gDxfDebugFlags.open = c.open;
    gDxfDebugFlags.closeRequest = c.close;
    EXPECT_EQ(DxfHostProgressStep(1, c.check), c.want);
    EXPECT_EQ(DxfHostProgressPosition(5, c.check), c.want);
  }
  // This test has no fixture to clean up after it, and set flags would reach the imports of later
  // tests.
  gDxfDebugFlags.open = 0;
  gDxfDebugFlags.closeRequest = 0;
  DxfHostEndProgress();
}

// --- The command -------------------------------------------------------------------

TEST_F(DxfImport, CommandAddsTheChainToTheSceneAndMarksTheDocument) {
  std::string path = dir_.file("two.dxf");
  DxfText body;
  body.Triangle("A", {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  body.Triangle("B", {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  WriteFileBytes(path, Entities(body));
  // The request carries the path, so the command does not need a chooser, and the fixture has
  // installed none.
  DxfCommandRequest request{0, 1, path.c_str()};
  DxfImportCommand(&request);
  SceneObject* root = EngGetSceneRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Name(root->name), Text(297));
  EXPECT_EQ(root->next, nullptr);
  // The default options put the first object of each layer, A and B, under the one hidden parent,
  // which becomes the only top-level object.
  EXPECT_EQ(CountChain(root->firstChild), 2);
  EXPECT_EQ(gUndoResets, 1);
  EXPECT_EQ(gMarks, 1);
  ASSERT_FALSE(gBroadcasts.empty());
  EXPECT_EQ(gBroadcasts.back(), 0);
  EXPECT_EQ(scenefx::CheckTree(root), "");
  // A failed import still resets undo and marks the document.
  WriteFileBytes(path, "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
  DxfImportCommand(&request);
  EXPECT_EQ(gUndoResets, 2);
  EXPECT_EQ(gMarks, 2);
  EXPECT_EQ(gMessages.size(), 1u);
}

// Sets an environment variable for the guard's lifetime. Only the pointer to the name is kept, so
// the name must outlive the guard; a string literal does.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    // The value is copied because setenv may invalidate the text getenv returned. had_ keeps an
    // unset variable apart from an empty one, so that the destructor can unset it again.
    if (had_) old_ = old;
    setenv(name, value, 1);
  }
  ~EnvGuard() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

// The chooser hook cannot capture, so the path it returns and the arguments it was given pass
// through these globals.
std::string gChosen;
std::string gOfferedFolder;
std::vector<std::string> gFilters;

TEST_F(DxfImport, CommandAsksForTheFileAndRemembersItsFolder) {
  ScratchDir config;
  // Profile settings go to the scratch directory and not to the user's own. The guard is declared
  // after config and so is destroyed first, restoring the variable before the directory object
  // goes.
  EnvGuard env("KINRA3D_CONFIG", config.path().c_str());
  // Cancelling the chooser ends the command without marking the document.
  DxfImportCommand(nullptr);
  EXPECT_EQ(gMarks, 0);
  EXPECT_EQ(gUndoResets, 0);

  gChosen = dir_.file("chosen.dxf");
  WriteFileBytes(gChosen, Entities(DxfText().Face("0", {0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0})));
  gDxfHooks.chooseFile = [](ConstStr255Param, const char* filters, const char* folder, char* path,
                            size_t room) -> int32_t {
    gOfferedFolder = folder;
    gFilters.clear();
    // The filters lie one after another, each ended by a zero byte, and an empty string ends the
    // list. Adding the length plus 1 steps over the terminator to the next one.
    for (const char* f = filters; *f; f += std::strlen(f) + 1) gFilters.push_back(f);
    std::snprintf(path, room, "%s", gChosen.c_str());
    return 1;
  };
  DxfCommandRequest cleared{0, 0, nullptr};
  DxfImportCommand(&cleared);
  // Nothing has been remembered yet in the fresh configuration, so the chooser is offered the
  // current directory.
  EXPECT_EQ(gOfferedFolder, ".");
  ASSERT_EQ(gFilters.size(), 4u);
  EXPECT_EQ(gFilters[1], "*.dxf");
  ASSERT_NE(EngGetSceneRoot(), nullptr);
  EXPECT_EQ(Name(EngGetSceneRoot()->name), "01");
  EXPECT_EQ(gMarks, 1);
  char folder[512];
  GetProfileStringA("DXFDir", "DefDir", "", folder, sizeof folder);
  // The folder is stored with its trailing slash and without the file name. The next command must
  // offer exactly this text, which the last check confirms.
  EXPECT_EQ(std::string(folder), dir_.path() + "/");
  // A null request leads to the chooser just as the request without a path did, now with the
  // remembered folder.
  DxfImportCommand(nullptr);
  EXPECT_EQ(gOfferedFolder, dir_.path() + "/");
}

}  // namespace
